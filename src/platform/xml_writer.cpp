#include "platform/xml_writer.h"

#include "platform/xml_error.h"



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


// Escaping as libxml2 writes a UTF-8 document: in texts the markup characters and the carriage
// return, in attribute values also the quote and the white space that a parser would normalise.
void append_escaped_text(std::string& out, const xmlChar* text)
{
    const char* run = reinterpret_cast<const char*>(text);
    for (const char* cur = run;; ++cur) {
        const char* entity = nullptr;
        switch (*cur) {
        case '\0': out.append(run, static_cast<size_t>(cur - run)); return;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '\r': entity = "&#13;"; break;
        default: continue;
        }
        out.append(run, static_cast<size_t>(cur - run)).append(entity);
        run = cur + 1;
    }
}

void append_escaped_attribute(std::string& out, const xmlChar* value)
{
    const char* run = reinterpret_cast<const char*>(value);
    for (const char* cur = run;; ++cur) {
        const char* entity = nullptr;
        switch (*cur) {
        case '\0': out.append(run, static_cast<size_t>(cur - run)); return;
        case '<': entity = "&lt;"; break;
        case '>': entity = "&gt;"; break;
        case '&': entity = "&amp;"; break;
        case '"': entity = "&quot;"; break;
        case '\n': entity = "&#10;"; break;
        case '\r': entity = "&#13;"; break;
        case '\t': entity = "&#9;"; break;
        default: continue;
        }
        out.append(run, static_cast<size_t>(cur - run)).append(entity);
        run = cur + 1;
    }
}

// A namespace name is written as libxml2 writes it: unescaped, in double quotes unless it holds
// one, then in single quotes, and only when it holds both with the double quotes escaped.
void append_quoted_uri(std::string& out, const xmlChar* href)
{
    const std::string_view uri(reinterpret_cast<const char*>(href));
    if (uri.find('"') == std::string_view::npos) {
        out.append(1, '"').append(uri).append(1, '"');
    } else if (uri.find('\'') == std::string_view::npos) {
        out.append(1, '\'').append(uri).append(1, '\'');
    } else {
        out.append(1, '"');
        for (const char ch : uri) {
            if (ch == '"') {
                out.append("&quot;");
            } else {
                out.append(1, ch);
            }
        }
        out.append(1, '"');
    }
}

void append_name(std::string& out, const xmlNs* ns, const xmlChar* name)
{
    if (ns != nullptr && ns->prefix != nullptr) {
        out.append(reinterpret_cast<const char*>(ns->prefix)).append(1, ':');
    }
    out.append(reinterpret_cast<const char*>(name));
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
void write_node(std::string& out, const xmlNode* node, int depth, bool indented)
{
    if (node->type == XML_TEXT_NODE) {
        append_escaped_text(out, node->content);
        return;
    }
    const size_t indent = indented ? 2 * static_cast<size_t>(depth) : 0;
    out.append(indent, ' ').append(1, '<');
    append_name(out, node->ns, node->name);
    for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
        out.append(" xmlns");
        if (ns->prefix != nullptr) {
            out.append(1, ':').append(reinterpret_cast<const char*>(ns->prefix));
        }
        out.append(1, '=');
        append_quoted_uri(out, ns->href);
    }
    for (const xmlAttr* attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        out.append(1, ' ');
        append_name(out, attribute->ns, attribute->name);
        out.append("=\"");
        for (const xmlNode* part = attribute->children; part != nullptr; part = part->next) {
            append_escaped_attribute(out, part->content);
        }
        out.append(1, '"');
    }
    out.append(1, '>');
    const bool children_indented = indented && !holds_text(node);
    if (children_indented && node->children != nullptr) {
        out.append(1, '\n');
    }
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        write_node(out, child, depth + 1, children_indented);
    }
    if (children_indented && node->children != nullptr) {
        out.append(indent, ' ');
    }
    out.append("</");
    append_name(out, node->ns, node->name);
    out.append(1, '>');
    if (indented) {
        out.append(1, '\n');
    }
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
    // Start and end tag, their indentation and line break.
    expected_size_ += 2 * static_cast<qsizetype>(qualified.size()) + 32;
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
        expected_size_ += utf8.size();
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
    expected_size_ += static_cast<qsizetype>(qualified.size()) + utf8.size() + 4;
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
    // Built in a standard string, whose appends are inlined, and copied once at the end.
    std::string out("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n");
    out.reserve(out.size() + static_cast<size_t>(expected_size_));
    write_node(out, root_, 0, true);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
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
