/*
 * Tests for XmlWriter, which writes elements straight out in document order: the root with its
 * namespace declarations, then add and set_attribute calls, then finish, which returns the bytes.
 * The expected form is a single-quoted declaration, two-blank indent, and an element with no
 * content written as a start and end tag pair. Libxml2Tree builds the same document with libxml2
 * and serialises it with matching options, so one test can demand byte equality with libxml2. The
 * other tests check that the writer refuses steps that would break document order, characters XML
 * does not allow, and undeclared prefixes.
 */
#include "platform/xml_error.h"
#include "platform/xml_writer.h"

#include <gtest/gtest.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <map>

namespace tabulon {
namespace {

TEST(XmlWriter, WritesTheHouseForm)
{
    // Namespaces are declared on the root in the order given; the empty prefix is the default
    // namespace.
    XmlWriter xml("r:Root", {{"r", "urn:root"}, {"", "urn:default"}, {"x", "urn:x"}});
    const auto group = xml.add(xml.root(), "Group");
    // A double quote in an attribute value comes out as &quot;.
    xml.set_attribute(group, "x:kind", QStringLiteral("a\"b"));
    // &, < and > are escaped, while umlauts and the emoji are written as raw UTF-8.
    xml.add(group, "r:Text", QStringLiteral("Grüße & <Maß> \U0001F600"));
    // An empty text gives a start and end tag pair, not a self-closing tag.
    xml.set_attribute(xml.add(group, "r:Empty", QString()), "code", QStringLiteral("C62"));
    // Leading, trailing and inner blanks and the tab are kept as they are.
    xml.add(xml.add(group, "Deeper"), "x:Leaf", QStringLiteral("  Blanks\tund Tab  "));
    EXPECT_EQ(QString::fromUtf8(xml.finish()),
              QStringLiteral("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
                             "<r:Root xmlns:r=\"urn:root\" xmlns=\"urn:default\" xmlns:x=\"urn:x\">\n"
                             "  <Group x:kind=\"a&quot;b\">\n"
                             "    <r:Text>Grüße &amp; &lt;Maß&gt; \U0001F600</r:Text>\n"
                             "    <r:Empty code=\"C62\"></r:Empty>\n"
                             "    <Deeper>\n"
                             "      <x:Leaf>  Blanks\tund Tab  </x:Leaf>\n"
                             "    </Deeper>\n"
                             "  </Group>\n"
                             "</r:Root>\n"));
}

// libxml2 takes its strings as xmlChar, an unsigned char type, so plain char strings are cast.
const xmlChar* xml_chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

// The same document built as a libxml2 tree, which libxml2 then serialises.
class Libxml2Tree
{
public:
    // root_name comes without its prefix; root_prefix selects the namespace the root is placed in.
    Libxml2Tree(const char* root_name, const char* root_prefix, const XmlWriter::Namespaces& namespaces)
        : doc_(xmlNewDoc(xml_chars("1.0")))
    {
        root_ = xmlNewDocNode(doc_, nullptr, xml_chars(root_name), nullptr);
        xmlDocSetRootElement(doc_, root_);
        for (const auto& [prefix, uri] : namespaces) {
            // An empty prefix is passed as nullptr, which makes the declaration the default
            // namespace.
            namespaces_[prefix] = xmlNewNs(root_, xml_chars(uri.constData()),
                                           prefix.isEmpty() ? nullptr : xml_chars(prefix.constData()));
        }
        // at() throws std::out_of_range if the root prefix was not among the declared ones.
        xmlSetNs(root_, namespaces_.at(root_prefix));
    }
    ~Libxml2Tree() { xmlFreeDoc(doc_); }

    xmlNodePtr root() const { return root_; }
    // prefix "" puts the child in the default namespace.
    xmlNodePtr add(xmlNodePtr parent, const char* prefix, const char* name, const QString& text = QString())
    {
        xmlNodePtr node = xmlNewChild(parent, namespaces_.at(prefix), xml_chars(name), nullptr);
        const QByteArray utf8 = text.toUtf8();
        // An empty text adds no text node, so the element stays childless and is written as a tag
        // pair, like the writer's.
        if (!utf8.isEmpty()) {
            xmlAddChild(node, xmlNewDocTextLen(doc_, xml_chars(utf8.constData()), static_cast<int>(utf8.size())));
        }
        return node;
    }
    void set_attribute(xmlNodePtr node, const char* prefix, const char* name, const QString& value)
    {
        // A nullptr prefix gives an attribute with no namespace, as an unprefixed attribute is in
        // XML.
        xmlSetNsProp(node, prefix == nullptr ? nullptr : namespaces_.at(prefix), xml_chars(name),
                     xml_chars(value.toUtf8().constData()));
    }
    QByteArray serialise() const
    {
        // The declaration is written here and libxml2's own is turned off with XML_SAVE_NO_DECL,
        // so the first line matches the writer's form.
        QByteArray out("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n");
        // A lambda without captures converts to the plain function pointer xmlSaveToIO needs;
        // returning length reports every byte as taken.
        const auto append = [](void* context, const char* data, int length) -> int {
            static_cast<QByteArray*>(context)->append(data, length);
            return length;
        };
        xmlSaveCtxtPtr save =
            xmlSaveToIO(append, nullptr, &out, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
        xmlSaveDoc(save, doc_);
        // Closing the context flushes what libxml2 still holds into out.
        xmlSaveClose(save);
        return out;
    }

private:
    xmlDocPtr doc_;
    xmlNodePtr root_;
    std::map<QByteArray, xmlNsPtr> namespaces_;
};

// The writer's bytes must be the very bytes libxml2 gives for the same tree, including the escapes
// in texts and attributes, an element holding text and children, and elements that follow a
// deeper one that had to be closed first.
TEST(XmlWriter, WritesWhatLibxml2WouldWrite)
{
    const XmlWriter::Namespaces namespaces = {
        {"r", "urn:root"}, {"", "urn:d&\"q\""}, {"x", "urn:x"}, {"y", "urn:'y'\"y\""}};
    XmlWriter xml("r:Root", namespaces);
    Libxml2Tree tree("Root", "r", namespaces);
    // The attribute mixes markup characters, both quote kinds, tab, newline and carriage return,
    // which must be escaped exactly as libxml2 escapes them.
    const QString attribute = QStringLiteral("<a>\t&\"b\"\n\r'Ä'");
    const QString text = QStringLiteral("a < b > c & d \" ' \r\n\t Straße \U0001F600");

    const auto group = xml.add(xml.root(), "r:Group");
    xmlNodePtr tree_group = tree.add(tree.root(), "r", "Group");
    xml.set_attribute(group, "x:kind", attribute);
    tree.set_attribute(tree_group, "x", "kind", attribute);
    xml.set_attribute(group, "plain", QString());
    tree.set_attribute(tree_group, nullptr, "plain", QString());
    xml.add(group, "Text", text);
    tree.add(tree_group, "", "Text", text);
    xml.add(group, "Empty");
    tree.add(tree_group, "", "Empty");
    // Mixed holds text first and then child elements, the case the comparison checks for layout.
    const auto mixed = xml.add(group, "x:Mixed", QStringLiteral("vorher"));
    xmlNodePtr tree_mixed = tree.add(tree_group, "x", "Mixed", QStringLiteral("vorher"));
    xml.add(xml.add(mixed, "Inner"), "Leaf", QStringLiteral("innen"));
    tree.add(tree.add(tree_mixed, "", "Inner"), "", "Leaf", QStringLiteral("innen"));
    // After the A/B/C chain, y:After makes the writer close C, B and A before writing it.
    xml.add(xml.add(xml.add(group, "A"), "B"), "C", QStringLiteral("tief"));
    tree.add(tree.add(tree.add(tree_group, "", "A"), "", "B"), "", "C", QStringLiteral("tief"));
    xml.add(group, "y:After", QStringLiteral("danach"));
    tree.add(tree_group, "y", "After", QStringLiteral("danach"));
    xml.add(xml.root(), "Last");
    tree.add(tree.root(), "", "Last");

    EXPECT_EQ(xml.finish().toStdString(), tree.serialise().toStdString());
}

// Nothing is kept to go back to: what would land in the wrong place is refused, not misplaced.
TEST(XmlWriter, RefusesWhatWouldBreakDocumentOrder)
{
    // The writer keeps nothing it could go back to, so late additions must be refused.
    XmlWriter xml("Root", {{"", "urn:default"}});
    const auto first = xml.add(xml.root(), "First");
    const auto leaf = xml.add(first, "Leaf", QStringLiteral("1"));
    // Adding Second closes First and Leaf.
    const auto second = xml.add(xml.root(), "Second");
    // First is already closed, so a child for it has nowhere to go.
    EXPECT_THROW(xml.add(first, "Late"), XmlError);
    EXPECT_THROW(xml.set_attribute(leaf, "a", QStringLiteral("spät")), XmlError);
    xml.add(second, "Child");
    // Once Second has a child, its start tag is out and an attribute is too late.
    EXPECT_THROW(xml.set_attribute(second, "a", QStringLiteral("nach dem Inhalt")), XmlError);
    // The refused calls left nothing behind in the output.
    EXPECT_EQ(xml.finish().toStdString(),
              "<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n"
              "<Root xmlns=\"urn:default\">\n"
              "  <First>\n"
              "    <Leaf>1</Leaf>\n"
              "  </First>\n"
              "  <Second>\n"
              "    <Child></Child>\n"
              "  </Second>\n"
              "</Root>\n");
    // After finish, any further add throws.
    EXPECT_THROW(xml.add(xml.root(), "AfterFinish"), XmlError);
}

TEST(XmlWriter, RejectsCharactersXmlDoesNotAllow)
{
    // NUL, control characters other than tab, LF and CR, U+FFFE, U+FFFF, a lone low surrogate, and
    // a high surrogate with no partner at the end.
    const QString bad[] = {
        QString(QChar(0)),          QStringLiteral("a\x01"),  QStringLiteral("\x1F"),
        QString(QChar(0xFFFE)),     QString(QChar(0xFFFF)),   QString(QChar(0xDC00)) + QStringLiteral("x"),
        QStringLiteral("x") + QChar(0xD83D),
    };
    for (const QString& text : bad) {
        // A fresh writer for each case keeps the cases from affecting one another.
        XmlWriter xml("Root", {{"", "urn:default"}});
        EXPECT_THROW(xml.add(xml.root(), "A", text), XmlError) << text.size();
        EXPECT_THROW(xml.set_attribute(xml.root(), "a", text), XmlError) << text.size();
    }
    // Tab, LF and CR, a no-break space with the replacement character, and a character beyond the
    // BMP written as a valid surrogate pair are all allowed.
    const QString good[] = {QStringLiteral("\t\n\r"), QStringLiteral("\u00A0\uFFFD"), QStringLiteral("\U0010FFFD")};
    for (const QString& text : good) {
        EXPECT_NO_THROW(XmlWriter::check_text(text));
    }
}

TEST(XmlWriter, UndeclaredPrefixIsAnError)
{
    XmlWriter xml("Root", {{"", "urn:default"}});
    // The cbc prefix was never declared, so the add throws.
    EXPECT_THROW(xml.add(xml.root(), "cbc:ID", QStringLiteral("1")), XmlError);
}

}  // namespace
}  // namespace tabulon
