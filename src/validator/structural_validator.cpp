#include "validator/structural_validator.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <limits>
#include <memory>

namespace tabulon {

namespace {

const xmlChar* xml_chars(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

struct DocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
struct ParserFree {
    void operator()(xmlParserCtxtPtr ctxt) const { xmlFreeParserCtxt(ctxt); }
};
struct XPathContextFree {
    void operator()(xmlXPathContextPtr ctxt) const { xmlXPathFreeContext(ctxt); }
};
struct XPathObjectFree {
    void operator()(xmlXPathObjectPtr object) const { xmlXPathFreeObject(object); }
};

// The text before the element's first non-text child, as a reader of the tree sees it.
QString own_text(xmlNodePtr element)
{
    QByteArray text;
    for (xmlNodePtr child = element->children; child != nullptr; child = child->next) {
        if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) {
            break;
        }
        if (child->content != nullptr) {
            text.append(reinterpret_cast<const char*>(child->content));
        }
    }
    return QString::fromUtf8(text);
}

QString parser_message(xmlParserCtxtPtr ctxt)
{
    const xmlError* error = xmlCtxtGetLastError(ctxt);
    if (error == nullptr || error->message == nullptr) {
        return QStringLiteral("Dokument ist kein XML");
    }
    return QStringLiteral("%1 (Zeile %2, Spalte %3)")
        .arg(QString::fromUtf8(error->message).trimmed())
        .arg(error->line)
        .arg(error->int2);
}

}  // namespace

const std::array<StructuralValidator::RequiredField, 8> StructuralValidator::REQUIRED_FIELDS = {{
    {"//cbc:ID", "Rechnungsnummer fehlt"},
    {"//cbc:IssueDate", "Ausstellungsdatum fehlt"},
    {"//cbc:InvoiceTypeCode", "Rechnungstyp-Code fehlt"},
    {"//cbc:DocumentCurrencyCode", "Währungscode fehlt"},
    {"//cac:AccountingSupplierParty//cbc:Name", "Verkäufername fehlt"},
    {"//cac:AccountingCustomerParty//cbc:Name", "Käufername fehlt"},
    {"//cac:LegalMonetaryTotal//cbc:PayableAmount", "Zahlbetrag fehlt"},
    {"//cac:TaxTotal//cbc:TaxAmount", "Steuergesamtbetrag fehlt"},
}};

ValidationResult StructuralValidator::validate_xml(const QByteArray& xml, const QString& /*invoice_number*/)
{
    ValidationResult result;
    std::unique_ptr<xmlParserCtxt, ParserFree> parser(xmlNewParserCtxt());
    if (!parser) {
        throw std::bad_alloc();
    }
    if (xml.size() > std::numeric_limits<int>::max()) {
        result.errors << QStringLiteral("XML-Syntaxfehler: Dokument ist zu groß");
        return result;
    }
    // Outside input: no network, no entity expansion, no DTD loading, messages kept off stderr.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(parser.get(), xml.constData(), static_cast<int>(xml.size()), nullptr, nullptr,
                          XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // libxml2 keeps going past an undeclared prefix, but such a document is no namespace XML:
    // its elements could never be found by name, and eight "fehlt" messages would hide why.
    if (!doc || xmlDocGetRootElement(doc.get()) == nullptr || parser->nsWellFormed == 0) {
        result.errors << QStringLiteral("XML-Syntaxfehler: ") + parser_message(parser.get());
        return result;
    }

    std::unique_ptr<xmlXPathContext, XPathContextFree> xpath(xmlXPathNewContext(doc.get()));
    if (!xpath) {
        throw std::bad_alloc();
    }
    xmlXPathRegisterNs(xpath.get(), xml_chars("cbc"),
                       xml_chars("urn:oasis:names:specification:ubl:schema:xsd:CommonBasicComponents-2"));
    xmlXPathRegisterNs(xpath.get(), xml_chars("cac"),
                       xml_chars("urn:oasis:names:specification:ubl:schema:xsd:CommonAggregateComponents-2"));
    xpath->node = xmlDocGetRootElement(doc.get());

    for (const RequiredField& field : REQUIRED_FIELDS) {
        std::unique_ptr<xmlXPathObject, XPathObjectFree> found(
            xmlXPathEvalExpression(xml_chars(field.path), xpath.get()));
        const bool present = found && found->nodesetval != nullptr && found->nodesetval->nodeNr > 0
                             && !own_text(found->nodesetval->nodeTab[0]).isEmpty();
        if (!present) {
            result.errors << QString::fromUtf8(field.message);
        }
    }
    result.valid = result.errors.isEmpty();
    result.infos << QStringLiteral("Strukturelle Basisprüfung (kein KoSIT-Validator)");
    return result;
}

}  // namespace tabulon
