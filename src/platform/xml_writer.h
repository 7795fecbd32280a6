#pragma once

#include <libxml/tree.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace tabulon {

// Builds one XML document with libxml2 and writes it in the house form of the e-invoices:
//
//   <?xml version='1.0' encoding='UTF-8' standalone='yes'?>
//   <root ...>
//     <a:child>text</a:child>
//     <a:empty></a:empty>
//   </root>
//
// two spaces per level, each element on its own line, texts on their element's line, non-ASCII
// as raw UTF-8, a final line break. Elements are named "prefix:local" (or "local" for the
// default namespace); every prefix must be declared when the writer is made.
//
// Every text and attribute value is checked against the characters XML 1.0 allows; a text that
// holds another character raises XmlError instead of being dropped or altered silently.
class XmlWriter
{
public:
    // prefix (empty for the default namespace) and namespace URI, declared on the root in order.
    using Namespaces = QList<std::pair<QByteArray, QByteArray>>;

    XmlWriter(const QByteArray& root_name, const Namespaces& namespaces);
    ~XmlWriter();
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    xmlNodePtr root() const { return root_; }

    // A child element without text (an aggregate).
    xmlNodePtr add(xmlNodePtr parent, const char* name);
    // A child element holding `text`; an empty text gives a start and an end tag.
    xmlNodePtr add(xmlNodePtr parent, const char* name, const QString& text);
    // An attribute; `name` may carry a declared prefix ("xsi:schemaLocation").
    void set_attribute(xmlNodePtr node, const char* name, const QString& value);

    // The whole document in the form above.
    QByteArray serialise() const;

    // Raises XmlError when `text` holds a character that XML 1.0 does not allow (control
    // characters other than tab, line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate).
    static void check_text(const QString& text);

private:
    xmlNsPtr _namespace_of(std::string_view prefix) const;
    xmlNodePtr _new_child(xmlNodePtr parent, const char* name);

    xmlDocPtr doc_ = nullptr;
    xmlNodePtr root_ = nullptr;
    std::map<std::string, xmlNsPtr, std::less<>> namespaces_;
};

}  // namespace tabulon
