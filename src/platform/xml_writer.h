#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tabulon {

// Writes one XML document straight into its bytes, in the house form of the e-invoices:
//
//   <?xml version='1.0' encoding='UTF-8' standalone='yes'?>
//   <root ...>
//     <a:child>text</a:child>
//     <a:empty></a:empty>
//   </root>
//
// two spaces per level, each element on its own line, texts on their element's line, non-ASCII
// as raw UTF-8, a final line break: the bytes libxml2 writes for the same tree. Elements are
// named "prefix:local" (or "local" for the default namespace); every prefix must be declared
// when the writer is made.
//
// No tree is kept: a long invoice would need several times its text for the nodes alone. So
// elements are added in document order: adding a child to an element closes every element opened
// inside it before, and an element once closed takes nothing more. Attributes go to the element
// added last, before anything is added to it.
//
// With a sink, the bytes go out in pieces as they are written, and only a piece is held at a
// time: a long invoice's XML can be compressed or written away without ever being whole.
//
// Every text and attribute value is checked against the characters XML 1.0 allows; a text that
// holds another character raises XmlError instead of being dropped or altered silently.
class XmlWriter
{
public:
    // prefix (empty for the default namespace) and namespace URI, declared on the root in order.
    using Namespaces = QList<std::pair<QByteArray, QByteArray>>;

    // An element while it is open.
    struct Element
    {
        std::size_t id = 0;
    };

    // Takes the document's bytes in order, a piece at a time.
    using Sink = std::function<void(std::string_view)>;

    // Without a sink, finish() hands over the whole document.
    XmlWriter(const QByteArray& root_name, const Namespaces& namespaces, Sink sink = {});
    XmlWriter(const XmlWriter&) = delete;
    XmlWriter& operator=(const XmlWriter&) = delete;

    Element root() const { return Element{0}; }

    // A child element without text (an aggregate).
    Element add(Element parent, const char* name);
    // A child element holding `text`; an empty text gives a start and an end tag.
    Element add(Element parent, const char* name, const QString& text);
    // An attribute of the element added last; `name` may carry a declared prefix
    // ("xsi:schemaLocation").
    void set_attribute(Element element, const char* name, const QString& value);

    // Closes what is open and hands over the whole document, or with a sink passes on the rest
    // and returns an empty array; the writer takes nothing more.
    QByteArray finish();

    // Raises XmlError when `text` holds a character that XML 1.0 does not allow (control
    // characters other than tab, line feed and carriage return, U+FFFE, U+FFFF, a lone surrogate).
    static void check_text(const QString& text);

private:
    struct Open
    {
        std::size_t id = 0;
        std::string name;
        // On a line of its own; false inside an element that holds text.
        bool indented = true;
        bool holds_text = false;
        bool has_children = false;
    };

    void _check_name(std::string_view qualified) const;
    // Grows the document's bytes ahead of what comes next, doubling them with realloc: appending
    // alone would copy them into a new array while the old one still stands, and a long invoice
    // would hold its XML three times over for that moment.
    void _make_room(qsizetype bytes);
    // Closes the elements opened inside `parent`, so that the next child follows them.
    Open& _reopen(Element parent, const char* name);
    Element _open(Element parent, const char* name, const QString& text);
    void _end_start_tag();
    void _close_innermost();

    std::vector<QByteArray> prefixes_;
    Sink sink_;
    QByteArray out_;
    // The open elements from the root inwards; entries beyond depth_ keep their memory for reuse.
    std::vector<Open> open_;
    std::size_t depth_ = 0;
    std::size_t next_id_ = 1;
    // The start tag of the innermost element still takes attributes; its text waits behind it.
    bool start_tag_open_ = false;
    QByteArray pending_text_;
};

}  // namespace tabulon
