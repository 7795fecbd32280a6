#include "platform/xml_writer.h"

#include "platform/xml_error.h"

#include <cstring>



namespace tabulon {

namespace {

const xmlChar* xml_chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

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


// The document is written in two passes over the tree: the first counts its bytes, the second
// writes them into an array of exactly that size, so that it is never grown nor copied.
class CountingSink
{
public:
    void put(const char*, size_t length) { size_ += length; }
    void put(const char* text) { size_ += std::strlen(text); }
    void put(char) { ++size_; }
    void fill(size_t count, char) { size_ += count; }
    size_t size() const { return size_; }

private:
    size_t size_ = 0;
};

class BufferSink
{
public:
    explicit BufferSink(char* start) : position_(start) {}
    void put(const char* data, size_t length)
    {
        std::memcpy(position_, data, length);
        position_ += length;
    }
    void put(const char* text) { put(text, std::strlen(text)); }
    void put(char ch) { *position_++ = ch; }
    void fill(size_t count, char ch)
    {
        std::memset(position_, ch, count);
        position_ += count;
    }

private:
    char* position_;
};

const char* as_chars(const xmlChar* text)
{
    return reinterpret_cast<const char*>(text);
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

template <typename Sink>
void put_escaped(Sink& out, const xmlChar* text, const char* (*entity_of)(char))
{
    const char* run = as_chars(text);
    for (const char* cur = run; *cur != '\0'; ++cur) {
        if (const char* entity = entity_of(*cur)) {
            out.put(run, static_cast<size_t>(cur - run));
            out.put(entity);
            run = cur + 1;
        }
    }
    out.put(run);
}

// A namespace name is written as libxml2 writes it: unescaped, in double quotes unless it holds
// one, then in single quotes, and only when it holds both with the double quotes escaped.
template <typename Sink>
void put_quoted_uri(Sink& out, const xmlChar* href)
{
    const std::string_view uri(as_chars(href));
    if (uri.find('"') == std::string_view::npos || uri.find('\'') != std::string_view::npos) {
        out.put('"');
        for (const char ch : uri) {
            if (ch == '"') {
                out.put("&quot;");
            } else {
                out.put(ch);
            }
        }
        out.put('"');
    } else {
        out.put('\'');
        out.put(uri.data(), uri.size());
        out.put('\'');
    }
}

template <typename Sink>
void put_name(Sink& out, const xmlNs* ns, const xmlChar* name)
{
    if (ns != nullptr && ns->prefix != nullptr) {
        out.put(as_chars(ns->prefix));
        out.put(':');
    }
    out.put(as_chars(name));
}

bool holds_text(const xmlNode* node)
{
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (child->type == XML_TEXT_NODE) {
            return true;
        }
    }
    return false;
}

// The house form, written from the tree directly: libxml2's own writer is several times slower
// for the same bytes, as it passes every piece through its output buffers and encoders. An
// element that holds text is written on one line with everything inside it, as libxml2 does.
template <typename Sink>
void write_node(Sink& out, const xmlNode* node, size_t depth, bool indented)
{
    if (node->type == XML_TEXT_NODE) {
        put_escaped(out, node->content, text_entity);
        return;
    }
    const size_t indent = indented ? 2 * depth : 0;
    out.fill(indent, ' ');
    out.put('<');
    put_name(out, node->ns, node->name);
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        out.put(" xmlns");
        if (ns->prefix != nullptr) {
            out.put(':');
            out.put(as_chars(ns->prefix));
        }
        out.put('=');
        put_quoted_uri(out, ns->href);
    }
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        out.put(' ');
        put_name(out, attribute->ns, attribute->name);
        out.put("=\"");
        for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
            put_escaped(out, part->content, attribute_entity);
        }
        out.put('"');
    }
    out.put('>');
    const bool children_indented = indented && !holds_text(node);
    if (children_indented && node->children != nullptr) {
        out.put('\n');
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        write_node(out, child, depth + 1, children_indented);
    }
    if (children_indented && node->children != nullptr) {
        out.fill(indent, ' ');
    }
    out.put("</");
    put_name(out, node->ns, node->name);
    out.put('>');
    if (indented) {
        out.put('\n');
    }
}

template <typename Sink>
void write_document(Sink& out, const xmlNode* root)
{
    // The declaration by hand, for its single quotes.
    out.put("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n");
    write_node(out, root, 0, true);
}

}  // namespace

XmlWriter::XmlWriter(const QByteArray& root_name, const Namespaces& namespaces)
{
    doc_ = xmlNewDoc(xml_chars("1.0"));
    if (doc_ == nullptr) {
        throw XmlError("XML-Dokument konnte nicht angelegt werden.");
    }
    // Element and attribute names are kept once per document instead of once per node: a long
    // invoice repeats the same few dozen names on every line.
    doc_->dict = xmlDictCreate();
    if (doc_->dict == nullptr) {
        xmlFreeDoc(doc_);
        throw XmlError("XML-Dokument konnte nicht angelegt werden.");
    }
    root_ = xmlNewDocNode(doc_, nullptr, xml_chars(root_name.constData()), nullptr);
    if (root_ == nullptr) {
        xmlFreeDoc(doc_);
        throw XmlError("XML-Wurzelelement konnte nicht angelegt werden.");
    }
    xmlDocSetRootElement(doc_, root_);
    for (const auto& [prefix, uri] : namespaces) {
        xmlNsPtr ns = xmlNewNs(root_, xml_chars(uri.constData()),
                               prefix.isEmpty() ? nullptr : xml_chars(prefix.constData()));
        if (ns == nullptr) {
            xmlFreeDoc(doc_);
            throw XmlError("XML-Namensraum konnte nicht angelegt werden.");
        }
        namespaces_[prefix.toStdString()] = ns;
    }
    const std::string name = root_name.toStdString();
    const auto colon = name.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : name.substr(0, colon);
    if (colon != std::string::npos) {
        xmlNodeSetName(root_, xml_chars(name.substr(colon + 1).c_str()));
    }
    if (namespaces_.count(prefix) != 0) {
        xmlSetNs(root_, namespaces_.at(prefix));
    }
}

XmlWriter::~XmlWriter()
{
    xmlFreeDoc(doc_);
}

xmlNsPtr XmlWriter::_namespace_of(std::string_view prefix) const
{
    const auto found = namespaces_.find(prefix);
    if (found == namespaces_.end()) {
        throw XmlError("Unbekanntes XML-Präfix: " + std::string(prefix));
    }
    return found->second;
}

xmlNodePtr XmlWriter::_new_child(xmlNodePtr parent, const char* name)
{
    const std::string_view qualified(name);
    const auto colon = qualified.find(':');
    const std::string_view prefix = colon == std::string_view::npos ? std::string_view() : qualified.substr(0, colon);
    // The local name is the tail of `name`, so it ends where `name` does.
    const char* local = colon == std::string_view::npos ? name : name + colon + 1;
    xmlNodePtr node = xmlNewChild(parent, _namespace_of(prefix), xml_chars(local), nullptr);
    if (node == nullptr) {
        throw XmlError("XML-Element konnte nicht angelegt werden: " + std::string(qualified));
    }
    return node;
}

xmlNodePtr XmlWriter::add(xmlNodePtr parent, const char* name)
{
    return _new_child(parent, name);
}

xmlNodePtr XmlWriter::add(xmlNodePtr parent, const char* name, const QString& text)
{
    check_text(text);
    xmlNodePtr node = _new_child(parent, name);
    if (!text.isEmpty()) {
        const QByteArray utf8 = text.toUtf8();
        xmlNodePtr text_node = xmlNewDocTextLen(doc_, reinterpret_cast<const xmlChar*>(utf8.constData()),
                                                static_cast<int>(utf8.size()));
        if (text_node == nullptr || xmlAddChild(node, text_node) == nullptr) {
            xmlFreeNode(text_node);
            throw XmlError(std::string("XML-Text konnte nicht angelegt werden: ") + name);
        }
    }
    return node;
}

void XmlWriter::set_attribute(xmlNodePtr node, const char* name, const QString& value)
{
    check_text(value);
    const std::string qualified(name);
    const auto colon = qualified.find(':');
    const QByteArray utf8 = value.toUtf8();
    xmlAttrPtr attribute = nullptr;
    if (colon == std::string::npos) {
        attribute = xmlSetProp(node, xml_chars(name), reinterpret_cast<const xmlChar*>(utf8.constData()));
    } else {
        attribute = xmlSetNsProp(node, _namespace_of(qualified.substr(0, colon)),
                                 xml_chars(qualified.substr(colon + 1).c_str()),
                                 reinterpret_cast<const xmlChar*>(utf8.constData()));
    }
    if (attribute == nullptr) {
        throw XmlError("XML-Attribut konnte nicht gesetzt werden: " + qualified);
    }
}

QByteArray XmlWriter::serialise() const
{
    CountingSink counter;
    write_document(counter, root_);
    QByteArray out(static_cast<qsizetype>(counter.size()), Qt::Uninitialized);
    BufferSink sink(out.data());
    write_document(sink, root_);
    return out;
}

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
