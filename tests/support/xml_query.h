#pragma once

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <ostream>
#include <stdexcept>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tabulon::test {

// Reads generated XML back with libxml2 and answers XPath questions about it. The e-invoice
// prefixes are bound: rsm, ram, udt, qdt (CII) and inv (UBL invoice, the default namespace
// there), cn (UBL credit note), cac, cbc (UBL).
class XmlQuery
{
public:
    explicit XmlQuery(const QByteArray& xml)
    {
        doc_ = xmlReadMemory(xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET);
        if (doc_ == nullptr) {
            throw std::runtime_error("generated XML does not parse");
        }
        ctxt_ = xmlXPathNewContext(doc_);
        const char* const bindings[][2] = {
            {"rsm", "urn:un:unece:uncefact:data:standard:CrossIndustryInvoice:100"},
            {"ram", "urn:un:unece:uncefact:data:standard:ReusableAggregateBusinessInformationEntity:100"},
            {"udt", "urn:un:unece:uncefact:data:standard:UnqualifiedDataType:100"},
            {"qdt", "urn:un:unece:uncefact:data:standard:QualifiedDataType:100"},
            {"inv", "urn:oasis:names:specification:ubl:schema:xsd:Invoice-2"},
            {"cn", "urn:oasis:names:specification:ubl:schema:xsd:CreditNote-2"},
            {"cac", "urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"},
            {"cbc", "urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"},
        };
        for (const auto& binding : bindings) {
            xmlXPathRegisterNs(ctxt_, reinterpret_cast<const xmlChar*>(binding[0]),
                               reinterpret_cast<const xmlChar*>(binding[1]));
        }
    }
    ~XmlQuery()
    {
        xmlXPathFreeContext(ctxt_);
        xmlFreeDoc(doc_);
    }
    XmlQuery(const XmlQuery&) = delete;
    XmlQuery& operator=(const XmlQuery&) = delete;

    // Text of every node the path selects, in document order; the value of an expression that
    // gives a string or number.
    QStringList texts(const char* path) const
    {
        QStringList out;
        xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), ctxt_);
        if (found == nullptr) {
            throw std::runtime_error(std::string("bad XPath: ") + path);
        }
        if (found->type != XPATH_NODESET) {
            xmlChar* value = xmlXPathCastToString(found);
            out << QString::fromUtf8(reinterpret_cast<const char*>(value));
            xmlFree(value);
        } else if (found->nodesetval != nullptr) {
            for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
                xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
                out << QString::fromUtf8(reinterpret_cast<const char*>(content));
                xmlFree(content);
            }
        }
        xmlXPathFreeObject(found);
        return out;
    }

    // Text of the only node the path selects; "<n nodes>" when there is not exactly one.
    QString text(const char* path) const
    {
        const QStringList all = texts(path);
        return all.size() == 1 ? all.first() : QStringLiteral("<%1 nodes>").arg(all.size());
    }

    qsizetype count(const char* path) const { return texts(path).size(); }

private:
    xmlDocPtr doc_ = nullptr;
    xmlXPathContextPtr ctxt_ = nullptr;
};

}  // namespace tabulon::test
