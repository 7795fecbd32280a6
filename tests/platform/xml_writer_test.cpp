#include "platform/xml_error.h"
#include "platform/xml_writer.h"

#include <gtest/gtest.h>
#include <libxml/xmlsave.h>

namespace tabulon {
namespace {

TEST(XmlWriter, WritesTheHouseForm)
{
    XmlWriter xml("r:Root", {{"r", "urn:root"}, {"", "urn:default"}, {"x", "urn:x"}});
    xmlNodePtr group = xml.add(xml.root(), "Group");
    xml.set_attribute(group, "x:kind", QStringLiteral("a\"b"));
    xml.add(group, "r:Text", QStringLiteral("Grüße & <Maß> \U0001F600"));
    xml.set_attribute(xml.add(group, "r:Empty", QString()), "code", QStringLiteral("C62"));
    xml.add(xml.add(group, "Deeper"), "x:Leaf", QStringLiteral("  Blanks\tund Tab  "));
    EXPECT_EQ(QString::fromUtf8(xml.serialise()),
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

// The writer's own serialisation must give the very bytes libxml2's writer gives for the same
// tree, including the escapes in texts and attributes and an element holding text and children.
TEST(XmlWriter, WritesWhatLibxml2WouldWrite)
{
    XmlWriter xml("r:Root", {{"r", "urn:root"}, {"", "urn:d&\"q\""}, {"x", "urn:x"}, {"y", "urn:'y'\"y\""}});
    xmlNodePtr group = xml.add(xml.root(), "r:Group");
    xml.set_attribute(group, "x:kind", QStringLiteral("<a>\t&\"b\"\n\r'Ä'"));
    xml.set_attribute(group, "plain", QString());
    xml.add(group, "Text", QStringLiteral("a < b > c & d \" ' \r\n\t Straße \U0001F600"));
    xml.add(group, "Empty");
    xmlNodePtr mixed = xml.add(group, "x:Mixed", QStringLiteral("vorher"));
    xml.add(xml.add(mixed, "Inner"), "Leaf", QStringLiteral("innen"));
    xml.add(xml.add(xml.add(group, "A"), "B"), "C", QStringLiteral("tief"));

    QByteArray expected("<?xml version='1.0' encoding='UTF-8' standalone='yes'?>\n");
    const auto append = [](void* context, const char* data, int length) -> int {
        static_cast<QByteArray*>(context)->append(data, length);
        return length;
    };
    xmlSaveCtxtPtr save =
        xmlSaveToIO(append, nullptr, &expected, "UTF-8", XML_SAVE_FORMAT | XML_SAVE_NO_DECL | XML_SAVE_NO_EMPTY);
    ASSERT_NE(save, nullptr);
    ASSERT_GE(xmlSaveDoc(save, xml.root()->doc), 0);
    ASSERT_GE(xmlSaveClose(save), 0);
    EXPECT_EQ(xml.serialise().toStdString(), expected.toStdString());
}

TEST(XmlWriter, RejectsCharactersXmlDoesNotAllow)
{
    const QString bad[] = {
        QString(QChar(0)),          QStringLiteral("a\x01"),  QStringLiteral("\x1F"),
        QString(QChar(0xFFFE)),     QString(QChar(0xFFFF)),   QString(QChar(0xDC00)) + QStringLiteral("x"),
        QStringLiteral("x") + QChar(0xD83D),
    };
    for (const QString& text : bad) {
        XmlWriter xml("Root", {{"", "urn:default"}});
        EXPECT_THROW(xml.add(xml.root(), "A", text), XmlError) << text.size();
        EXPECT_THROW(xml.set_attribute(xml.root(), "a", text), XmlError) << text.size();
    }
    const QString good[] = {QStringLiteral("\t\n\r"), QStringLiteral("\u00A0\uFFFD"), QStringLiteral("\U0010FFFD")};
    for (const QString& text : good) {
        EXPECT_NO_THROW(XmlWriter::check_text(text));
    }
}

TEST(XmlWriter, UndeclaredPrefixIsAnError)
{
    XmlWriter xml("Root", {{"", "urn:default"}});
    EXPECT_THROW(xml.add(xml.root(), "cbc:ID", QStringLiteral("1")), XmlError);
}

}  // namespace
}  // namespace tabulon
