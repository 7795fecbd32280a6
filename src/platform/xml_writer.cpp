/*
 * Writes an XML document in document order without keeping a tree. The constructor writes the
 * declaration and the root start tag, add() and set_attribute() append to out_, and finish()
 * closes whatever is still open. Three pieces of state tie the calls together: the open_ stack up
 * to depth_, start_tag_open_, and pending_text_. A new element's text waits in pending_text_ until
 * its start tag is ended, so attributes can still follow it. Before each step, _make_room reserves
 * capacity and, with a sink, hands out_ on once it holds SINK_PIECE bytes.
 */
#include "platform/xml_writer.h"

#include "platform/xml_error.h"

#include <algorithm>

namespace tabulon {

namespace {

// Follows the XML 1.0 character range: tab, line feed, carriage return and everything from 0x20
// up, except surrogates, U+FFFE, U+FFFF and anything beyond U+10FFFF; 0x0B, for example, is
// refused.
bool allowed_in_xml(char32_t code_point)
{
    if (code_point < 0x20) {
        return code_point == 0x09 || code_point == 0x0A || code_point == 0x0D;
    }
    if (code_point >= 0xD800 && code_point <= 0xDFFF) {
        return false;
    }
    return code_point != 0xFFFE && code_point != 0xFFFF && code_point <= 0x10FFFF;
}

// Cuts the text at 60 UTF-16 units and replaces control characters and surrogate units with
// U+FFFD, so the error message never carries the forbidden character itself or a pair split by the
// cut.
QString shortened_for_message(const QString& text)
{
    constexpr qsizetype LIMIT = 60;
    QString shown = text.size() > LIMIT ? text.left(LIMIT) + QStringLiteral("…") : text;
    for (QChar& ch : shown) {
        if (ch.unicode() < 0x20 || ch.isSurrogate()) {
            ch = QChar(0xFFFD);
        }
    }
    return shown;
}

// Escaping as libxml2 writes a UTF-8 document: in texts the markup characters and the carriage
// return, in attribute values also the quote and the white space that a parser would normalise.
const char* text_entity(char ch)
{
    switch (ch) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '\r': return "&#13;";
    default: return nullptr;
    }
}

const char* attribute_entity(char ch)
{
    switch (ch) {
    case '"': return "&quot;";
    case '\n': return "&#10;";
    case '\t': return "&#9;";
    default: return text_entity(ch);
    }
}

// Works on UTF-8 bytes, which is sound because every escaped character is ASCII and no multi-byte
// sequence contains an ASCII byte. Unescaped runs go out in one append each: "a<b" gives "a",
// "&lt;", "b".
void put_escaped(QByteArray& out, const QByteArray& text, const char* (*entity_of)(char))
{
    const char* run = text.constData();
    const char* const end = run + text.size();
    for (const char* cur = run; cur != end; ++cur) {
        if (const char* entity = entity_of(*cur)) {
            out.append(run, cur - run);
            out.append(entity);
            run = cur + 1;
        }
    }
    out.append(run, end - run);
}

// A namespace name is written as libxml2 writes it: unescaped, in double quotes unless it holds
// one, then in single quotes, and only when it holds both with the double quotes escaped.
void put_quoted_uri(QByteArray& out, const QByteArray& uri)
{
    if (!uri.contains('"') || uri.contains('\'')) {
        out.append('"');
        for (const char ch : uri) {
            if (ch == '"') {
                out.append("&quot;");
            } else {
                out.append(ch);
            }
        }
        out.append('"');
    } else {
        out.append('\'');
        out.append(uri);
        out.append('\'');
    }
}

// Bounds for the bytes an element adds: its tags, indentation and the end tags it closes take
// less than MARKUP_ROOM, a UTF-16 unit becomes at most three bytes of UTF-8, and an escaped
// byte at most five ("&amp;").
constexpr qsizetype MARKUP_ROOM = 4096;
constexpr qsizetype UTF8_PER_UNIT = 3;
constexpr qsizetype ESCAPED_PER_BYTE = 5;
// What a sink is handed at least at a time (the last piece may be shorter).
constexpr qsizetype SINK_PIECE = 64 * 1024;

// "cbc:ID" gives "cbc". A name without a colon gives an empty prefix, which matches only a
// declared default namespace.
std::string_view prefix_of(std::string_view qualified)
{
    const auto colon = qualified.find(':');
    return colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
}

}  // namespace

// The root always gets id 0, which is what root() returns; ids from next_id_ start at 1. The
// root's start tag stays open so that attributes can still go to it.
XmlWriter::XmlWriter(const QByteArray& root_name, const Namespaces& namespaces, Sink sink)
    : sink_(std::move(sink))
{
    for (const auto& [prefix, uri] : namespaces) {
        // Collected before _check_name, so the root's own prefix must be among these.
        prefixes_.push_back(prefix);
    }
    _check_name(root_name.toStdString());
    // The declaration by hand, for its single quotes.
    out_.append("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n<");
    out_.append(root_name);
    for (const auto& [prefix, uri] : namespaces) {
        out_.append(" xmlns");
        if (!prefix.isEmpty()) {
            out_.append(':');
            out_.append(prefix);
        }
        out_.append('=');
        put_quoted_uri(out_, uri);
    }
    open_.push_back(Open{0, root_name.toStdString(), true, false, false});
    depth_ = 1;
    start_tag_open_ = true;
}

void XmlWriter::_check_name(std::string_view qualified) const
{
    const std::string_view prefix = prefix_of(qualified);
    for (const QByteArray& declared : prefixes_) {
        if (std::string_view(declared.constData(), static_cast<std::size_t>(declared.size())) == prefix) {
            return;
        }
    }
    throw XmlError("Unbekanntes XML-Präfix: " + std::string(prefix));
}

// Ids only grow and are never reused, so the search from the innermost element outwards fails
// exactly for a parent that is already closed. Example: root(0) > a(1) > b(2) are open and add(a,
// …) is called; level becomes 2, b is closed, and a is returned as the innermost element.
XmlWriter::Open& XmlWriter::_reopen(Element parent, const char* name)
{
    std::size_t level = depth_;
    while (level > 0 && open_[level - 1].id != parent.id) {
        --level;
    }
    if (level == 0) {
        throw XmlError(std::string("XML-Element folgt einem bereits geschlossenen Element: ") + name);
    }
    while (depth_ > level) {
        _close_innermost();
    }
    // Needed when parent was already innermost: its start tag may still be open, and its pending
    // text must come before the new child.
    _end_start_tag();
    return open_[depth_ - 1];
}

// Pieces reach the sink only here and in finish(), so every piece except the last holds at least
// SINK_PIECE bytes. Example: capacity 100, size 90, bytes 4096 gives reserve(max(200, 4186)) =
// 4186.
void XmlWriter::_make_room(qsizetype bytes)
{
    if (sink_ && out_.size() >= SINK_PIECE) {
        sink_(std::string_view(out_.constData(), static_cast<std::size_t>(out_.size())));
        // Keeps the capacity for the next piece.
        out_.resize(0);
    }
    if (out_.capacity() - out_.size() < bytes) {
        out_.reserve(std::max(2 * out_.capacity(), out_.size() + bytes));
    }
}

XmlWriter::Element XmlWriter::_open(Element parent, const char* name, const QString& text)
{
    // Both checks run before _reopen, so a rejected text or name closes no element and writes
    // nothing.
    check_text(text);
    _check_name(name);
    // Covers the parent's pending text, which _reopen writes now, and the new text at its worst
    // case: 10 UTF-16 units reserve 5·3·10 = 150 bytes above MARKUP_ROOM.
    _make_room(MARKUP_ROOM + ESCAPED_PER_BYTE * (pending_text_.size() + UTF8_PER_UNIT * text.size()));
    Open& outer = _reopen(parent, name);
    // Children of an element that holds text follow inline, so that no white space is added to its
    // content.
    const bool indented = outer.indented && !outer.holds_text;
    // The first child breaks the line after its parent's start tag; the indent is two blanks per
    // open level, e.g. 2 below the root.
    if (indented && !outer.has_children) {
        out_.append('\n');
    }
    outer.has_children = true;
    if (indented) {
        out_.append(static_cast<qsizetype>(2 * depth_), ' ');
    }
    out_.append('<');
    out_.append(name);
    // Entries beyond depth_ are reused, so open_ grows only at a new maximum depth.
    if (open_.size() == depth_) {
        open_.emplace_back();
    }
    Open& inner = open_[depth_];
    inner.id = next_id_++;
    inner.name.assign(name);
    inner.indented = indented;
    // An empty text counts as no text, so such an element is written as a start tag and an end tag
    // on one line.
    inner.holds_text = !text.isEmpty();
    inner.has_children = false;
    ++depth_;
    // Held back so that set_attribute can still append to the start tag; _end_start_tag writes it
    // escaped.
    pending_text_ = text.toUtf8();
    start_tag_open_ = true;
    return Element{inner.id};
}

void XmlWriter::_end_start_tag()
{
    if (!start_tag_open_) {
        return;
    }
    out_.append('>');
    put_escaped(out_, pending_text_, text_entity);
    pending_text_.clear();
    start_tag_open_ = false;
}

// Only an element whose children stand on their own lines gets an indented end tag; otherwise the
// end tag follows its text directly, as in "  <a:child>text</a:child>" plus a line break.
void XmlWriter::_close_innermost()
{
    _end_start_tag();
    const Open& element = open_[depth_ - 1];
    if (element.indented && !element.holds_text && element.has_children) {
        out_.append(static_cast<qsizetype>(2 * (depth_ - 1)), ' ');
    }
    out_.append("</");
    out_.append(element.name.data(), static_cast<qsizetype>(element.name.size()));
    out_.append('>');
    if (element.indented) {
        out_.append('\n');
    }
    --depth_;
}

XmlWriter::Element XmlWriter::add(Element parent, const char* name)
{
    return _open(parent, name, QString());
}

XmlWriter::Element XmlWriter::add(Element parent, const char* name, const QString& text)
{
    return _open(parent, name, text);
}

// Only prefixed names are checked, so unprefixed attributes need no declared default namespace.
// The element must be the innermost one with its start tag still open, that is, the one added last
// with nothing added to it yet.
void XmlWriter::set_attribute(Element element, const char* name, const QString& value)
{
    check_text(value);
    _make_room(MARKUP_ROOM + ESCAPED_PER_BYTE * UTF8_PER_UNIT * value.size());
    if (std::string_view(name).find(':') != std::string_view::npos) {
        _check_name(name);
    }
    if (!start_tag_open_ || open_[depth_ - 1].id != element.id) {
        throw XmlError(std::string("XML-Attribut kommt nach dem Inhalt seines Elements: ") + name);
    }
    out_.append(' ');
    out_.append(name);
    out_.append("=\"");
    put_escaped(out_, value.toUtf8(), attribute_entity);
    out_.append('"');
}

// Afterwards depth_ is 0, so a later add finds no open parent and raises XmlError.
QByteArray XmlWriter::finish()
{
    _make_room(MARKUP_ROOM + ESCAPED_PER_BYTE * pending_text_.size());
    while (depth_ > 0) {
        _close_innermost();
    }
    if (sink_) {
        sink_(std::string_view(out_.constData(), static_cast<std::size_t>(out_.size())));
        out_ = QByteArray();
        return {};
    }
    // Growing by doubling leaves up to half of the array unused.
    out_.squeeze();
    return std::move(out_);
}

// A valid surrogate pair is joined into one code point; a lone surrogate keeps its value in the
// D800–DFFF range and is refused. The code point is shown in at least four hex digits, e.g. U+0001
// or U+1F600.
void XmlWriter::check_text(const QString& text)
{
    const auto* data = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t code_point = data[i].unicode();
        if (QChar::isHighSurrogate(code_point) && i + 1 < size && data[i + 1].isLowSurrogate()) {
            code_point = QChar::surrogateToUcs4(data[i], data[i + 1]);
            ++i;
        }
        if (!allowed_in_xml(code_point)) {
            throw XmlError(QStringLiteral("Der Text \u201E%1\u201C enthält das Zeichen U+%2, das in XML nicht "
                                          "erlaubt ist.")
                               .arg(shortened_for_message(text),
                                    QStringLiteral("%1").arg(static_cast<uint>(code_point), 4, 16, QLatin1Char('0'))
                                        .toUpper())
                               .toStdString());
        }
    }
}

}  // namespace tabulon
