/*
 * Checks the XML that XRechnungGenerator builds from Invoice fixtures, in three ways: byte for
 * byte against a stored file, through a captured log line, and by XPath queries through XmlQuery.
 * Most tests start from complete_invoice(), change one or two fields, generate again and read back
 * a single path. FallbacksAndOptionalElements gathers such cases in a FieldCase table and hands
 * them, with generate, to expect_field_cases. Together the tests pin element order, tax category
 * details, the summary-line fallback, rounding of amounts and quantities, unit codes, and the
 * rejection of characters XML 1.0 cannot carry.
 */
#include "xrechnung/xrechnung_generator.h"

#include "cii_xml/cii_generator.h"
#include "field_cases.h"
#include "invoice_fixtures.h"
#include "invoice_parser/placeholders.h"
#include "platform/logging.h"
#include "platform/xml_error.h"
#include "xml_query.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace tabulon {
namespace {

using test::complete_invoice;
using test::dec;
using test::FieldCase;
using test::XmlQuery;

// Joins the TABULON_TEST_DATA_DIR macro with "/" and the file name. A failed open is only a
// non-fatal expectation naming the file, so the test runs on with the empty bytes that readAll
// gives for an unopened QFile, and its own comparison fails too.
QByteArray read_data(const char* name)
{
    QFile file(QStringLiteral(TABULON_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

// Builds a new generator for every call, so each case gets its own instance;
// FallbacksAndOptionalElements also passes this function to expect_field_cases.
QByteArray generate(const Invoice& invoice)
{
    return XRechnungGenerator().generate(invoice);
}

// Any change to the written form, even whitespace or attribute order, fails here until
// sparse_invoice.xml is written anew to match.
TEST(XRechnungGenerator, SparseInvoiceIsWrittenByteForByte)
{
    EXPECT_EQ(generate(test::sparse_invoice()), read_data("sparse_invoice.xml"));
}

TEST(XRechnungGenerator, LogsTheLengthOfTheDocument)
{
    // Logging is set up before the sink is added. The filter on the "xrechnung" logger keeps lines
    // from other loggers out of the comparison.
    setup_logging();
    QStringList messages;
    const int sink = add_log_sink([&messages](const LogRecord& record) {
        if (record.logger == QStringLiteral("xrechnung")) {
            messages << level_name(record.level) + QStringLiteral(": ") + record.message;
        }
    });
    const QByteArray xml = generate(complete_invoice());
    // The lambda holds a reference to messages, so the sink is removed while that list still
    // exists.
    remove_log_sink(sink);
    // Exactly one line is expected, and its byte count must equal the size of the returned
    // document, not of some earlier draft.
    EXPECT_EQ(messages, QStringList{QStringLiteral("INFO: XRechnung XML erzeugt (%1 Bytes).").arg(xml.size())});
}

TEST(XRechnungGenerator, CompleteInvoiceCarriesEveryField)
{
    const XmlQuery xml(generate(complete_invoice()));
    // Compared against the generator's own constant, so changing that constant does not break this
    // test.
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:CustomizationID"), XRechnungGenerator::CUSTOMIZATION_ID);
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:ID"), "RE-2025-0042");
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:IssueDate"), "2025-03-01");
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:DueDate"), "2025-03-31");
    EXPECT_EQ(xml.text("/inv:Invoice/cbc:BuyerReference"), "04011000-12345-67");
    EXPECT_EQ(xml.text("/inv:Invoice/cac:OrderReference/cbc:ID"), "PO-7781");

    const char* seller = "/inv:Invoice/cac:AccountingSupplierParty/cac:Party";
    // The predicate picks the endpoint whose schemeID is EM, which here carries the seller's
    // e-mail address.
    EXPECT_EQ(xml.text((std::string(seller) + "/cbc:EndpointID[@schemeID='EM']").c_str()),
              "rechnung@mueller-werkstaetten.de");
    EXPECT_EQ(xml.text((std::string(seller) + "/cac:PostalAddress/cbc:StreetName").c_str()), "Hauptstraße 5");
    EXPECT_EQ(xml.text((std::string(seller) + "/cac:PartyTaxScheme/cbc:CompanyID").c_str()), "DE123456789");
    EXPECT_EQ(xml.text((std::string(seller) + "/cac:PartyLegalEntity/cbc:CompanyID").c_str()), "HRB 12345");
    // The Contact children come back in document order: name, telephone, e-mail.
    EXPECT_EQ(xml.texts((std::string(seller) + "/cac:Contact/*").c_str()),
              QStringList({"Erika Muster", "+49 30 1234567", "rechnung@mueller-werkstaetten.de"}));

    const char* buyer = "/inv:Invoice/cac:AccountingCustomerParty/cac:Party";
    EXPECT_EQ(xml.text((std::string(buyer) + "/cac:PartyName/cbc:Name").c_str()), "Stadtverwaltung Köln");
    // The buyer gets no tax scheme element at all, not even an empty one.
    EXPECT_EQ(xml.count((std::string(buyer) + "/cac:PartyTaxScheme").c_str()), 0);
    // The customer number is the buyer's one identifier, as in the CII.
    EXPECT_EQ(xml.text((std::string(buyer) + "/cac:PartyIdentification/cbc:ID").c_str()), "K-100");

    EXPECT_EQ(xml.text("/inv:Invoice/cac:Delivery/cbc:ActualDeliveryDate"), "2025-02-27");
    // "//cbc:*" collects every cbc descendant in document order: IBAN, account name, then the BIC
    // from the nested branch.
    EXPECT_EQ(xml.texts("/inv:Invoice/cac:PaymentMeans/cac:PayeeFinancialAccount//cbc:*"),
              QStringList({"DE89370400440532013000", "Müller Werkstätten GmbH", "COBADEFFXXX"}));
    EXPECT_EQ(xml.text("/inv:Invoice/cac:PaymentTerms/cbc:Note"), "Zahlbar innerhalb von 30 Tagen ohne Abzug.");
    // 200.00 net at 19 % gives 38.00 VAT. That amount appears twice, once for the total and once
    // for the single subtotal, with the category, rate and scheme after it.
    EXPECT_EQ(xml.texts("/inv:Invoice/cac:TaxTotal//cbc:*"),
              QStringList({"38.00", "200.00", "38.00", "S", "19.00", "VAT"}));
    // The net 200.00 plus 38.00 VAT gives 238.00, and the four totals show these two values twice
    // each.
    EXPECT_EQ(xml.texts("/inv:Invoice/cac:LegalMonetaryTotal/*"),
              QStringList({"200.00", "200.00", "238.00", "238.00"}));
    // No amount anywhere may name another currency than the invoice's EUR.
    EXPECT_EQ(xml.count("//*[@currencyID and @currencyID!='EUR']"), 0);
    // Three line amounts: one in each of the two invoice lines and one in the monetary total.
    EXPECT_EQ(xml.count("//cbc:LineExtensionAmount[@currencyID='EUR']"), 3);

    // Quantities are written with at least three places, so 3 becomes "3.000"; 3 × 12.50 + 2.5 ×
    // 65.00 = 37.50 + 162.50 = 200.00, the net above.
    EXPECT_EQ(xml.texts("//cac:InvoiceLine/cbc:InvoicedQuantity"), QStringList({"3.000", "2.500"}));
    EXPECT_EQ(xml.texts("//cac:InvoiceLine/cbc:InvoicedQuantity/@unitCode"), QStringList({"C62", "HUR"}));
    // Only the first line has an article number, and the second line writes no empty
    // identification element.
    EXPECT_EQ(xml.texts("//cac:InvoiceLine/cac:Item/cac:SellersItemIdentification/cbc:ID"), QStringList({"A-1"}));
    EXPECT_EQ(xml.texts("//cac:InvoiceLine/cac:Price/cbc:PriceAmount"), QStringList({"12.50", "65.00"}));

    // The top-level elements in the order the schema demands.
    QStringList names;
    // XPath positions count from 1, so the loop runs from 1 to the child count inclusive. name()
    // returns the prefixed name, such as "cbc:ID".
    for (int i = 1; i <= xml.count("/inv:Invoice/*"); ++i) {
        names << xml.text(QStringLiteral("name(/inv:Invoice/*[%1])").arg(i).toUtf8().constData());
    }
    EXPECT_EQ(names, QStringList({"cbc:CustomizationID", "cbc:ProfileID", "cbc:ID", "cbc:IssueDate", "cbc:DueDate",
                                  "cbc:InvoiceTypeCode", "cbc:DocumentCurrencyCode", "cbc:BuyerReference",
                                  "cac:OrderReference", "cac:AccountingSupplierParty", "cac:AccountingCustomerParty",
                                  "cac:Delivery", "cac:PaymentMeans", "cac:PaymentTerms", "cac:TaxTotal",
                                  "cac:LegalMonetaryTotal", "cac:InvoiceLine", "cac:InvoiceLine"}));
}

// The AE case adds an exemption reason code and text to the subtotal's category; the E case adds
// the text only. Both write 0.00 as the rate.
TEST(XRechnungGenerator, TaxCategoriesCarryTheirExemption)
{
    const XmlQuery reverse(generate(complete_invoice(QStringLiteral("AE"))));
    EXPECT_EQ(reverse.texts("//cac:TaxSubtotal/cac:TaxCategory//cbc:*"),
              QStringList({"AE", "0.00", "VATEX-EU-AE", "Steuerschuldnerschaft des Leistungsempfängers", "VAT"}));
    // Each invoice line repeats the invoice's category and its 0.00 rate.
    EXPECT_EQ(reverse.texts("//cac:ClassifiedTaxCategory/cbc:ID"), QStringList({"AE", "AE"}));
    EXPECT_EQ(reverse.texts("//cac:ClassifiedTaxCategory/cbc:Percent"), QStringList({"0.00", "0.00"}));

    const XmlQuery exempt(generate(complete_invoice(QStringLiteral("E"))));
    EXPECT_EQ(exempt.texts("//cac:TaxSubtotal/cac:TaxCategory//cbc:*"),
              QStringList({"E", "0.00", "Steuerbefreit", "VAT"}));
}

TEST(XRechnungGenerator, OnlyAnInvoiceWithoutMappedLinesGetsOneSummaryLine)
{
    Invoice invoice = complete_invoice();
    // With no lines and no invoice number, the generator writes one line that stands for the whole
    // invoice.
    invoice.line_items.clear();
    invoice.invoice_number.clear();
    const XmlQuery xml(generate(invoice));
    EXPECT_EQ(xml.count("//cac:InvoiceLine"), 1);
    // The summary line has ID 1, quantity 1 in C62, and both its amount and its price equal the
    // 200.00 net.
    EXPECT_EQ(xml.text("//cac:InvoiceLine/cbc:ID"), "1");
    EXPECT_EQ(xml.text("//cbc:InvoicedQuantity"), "1");
    EXPECT_EQ(xml.text("//cbc:InvoicedQuantity/@unitCode"), "C62");
    EXPECT_EQ(xml.text("//cac:InvoiceLine/cbc:LineExtensionAmount"), "200.00");
    // With the number cleared, name and description are the exact text "Rechnung ", trailing blank
    // included.
    EXPECT_EQ(xml.text("//cac:Item/cbc:Description"), "Rechnung ");
    EXPECT_EQ(xml.text("//cac:Item/cbc:Name"), "Rechnung ");
    // The summary line's rate comes from the invoice's 19 % rate.
    EXPECT_EQ(xml.text("//cac:ClassifiedTaxCategory/cbc:Percent"), "19.00");
    EXPECT_EQ(xml.text("//cac:Price/cbc:PriceAmount"), "200.00");

    // Lines the mapping names but the workbook lacks are not stood in for.
    invoice.lines_mapped = true;
    // Once lines_mapped is set, an empty line list yields no InvoiceLine at all, not the summary
    // line.
    EXPECT_EQ(XmlQuery(generate(invoice)).count("//cac:InvoiceLine"), 0);
}

TEST(XRechnungGenerator, FallbacksAndOptionalElements)
{
    // 120 "a", one emoji outside the BMP and 29 "b" make 150 code points but 151 UTF-16 units.
    // From offset 30 there are 90 "a", the emoji and 29 "b"; its first 100 code points (90 + 1 +
    // 9) span 101 units, hence mid(30, 101).
    const QString long_text = QString(120, QLatin1Char('a')) + QString::fromUcs4(U"\U0001F600", 1) + QString(29, 'b');
    // Each case holds a label, a change to the invoice, an XPath and the expected text, where "<0
    // nodes>" means the path must match nothing. Rounding is half to even: 12.345 ends on the even
    // 4 and stays 12.34, while 12.355 goes up to the even 12.36.
    const FieldCase cases[] = {
        {"due date without delivery date", [](Invoice& i) { i.delivery_date.reset(); }, "//inv:Invoice/cbc:DueDate",
         "2025-03-31"},
        {"no delivery element either", [](Invoice& i) { i.delivery_date.reset(); }, "//cac:Delivery", "<0 nodes>"},
        // Read by people, in the same German form as in the CII.
        {"note with the due date", [](Invoice& i) { i.delivery_date.reset(); i.payment_terms.clear(); },
         "//cac:PaymentTerms/cbc:Note", "Fällig am 31.03.2025"},
        // A delivery date as due date would hide a missing due date from the rules.
        {"no due date, none written", [](Invoice& i) { i.due_date.reset(); }, "/inv:Invoice/cbc:DueDate",
         "<0 nodes>"},
        {"credit note: due date in the payment means", [](Invoice& i) { i.type_code = "381"; },
         "/cn:CreditNote/cac:PaymentMeans/cbc:PaymentDueDate", "2025-03-31"},
        {"credit note without IBAN keeps its due date", [](Invoice& i) { i.type_code = "381"; i.iban.clear(); },
         "/cn:CreditNote/cac:PaymentMeans/cbc:PaymentDueDate", "2025-03-31"},
        {"credit note without delivery date keeps its due date",
         [](Invoice& i) { i.type_code = "381"; i.delivery_date.reset(); },
         "/cn:CreditNote/cac:PaymentMeans/cbc:PaymentDueDate", "2025-03-31"},
        {"credit note without due date has none", [](Invoice& i) { i.type_code = "381"; i.due_date.reset(); },
         "//cbc:PaymentDueDate", "<0 nodes>"},
        {"no terms and no due date", [](Invoice& i) { i.due_date.reset(); i.payment_terms.clear(); },
         "//cac:PaymentTerms", "<0 nodes>"},
        {"order reference when there is no Leitweg-ID", [](Invoice& i) { i.leitweg_id.clear(); },
         "//cbc:BuyerReference", "PO-7781"},
        {"neither", [](Invoice& i) { i.leitweg_id.clear(); i.order_reference.clear(); }, "//cbc:BuyerReference",
         "keine"},
        {"no order reference element", [](Invoice& i) { i.order_reference.clear(); }, "//cac:OrderReference",
         "<0 nodes>"},
        {"IBAN in groups", [](Invoice& i) { i.iban = "DE89 3704\t0044"; }, "//cac:PayeeFinancialAccount/cbc:ID",
         "DE893704\t0044"},
        {"no IBAN, no payment means", [](Invoice& i) { i.iban.clear(); }, "//cac:PaymentMeans", "<0 nodes>"},
        // The account's name is its holder, never the bank.
        {"account holder given", [](Invoice& i) { i.account_holder = "Sommer Holding KG"; },
         "//cac:PayeeFinancialAccount/cbc:Name", "Sommer Holding KG"},
        {"no holder, no seller name: no account name", [](Invoice& i) { i.seller.name = " "; },
         "//cac:PayeeFinancialAccount/cbc:Name", "<0 nodes>"},
        {"no BIC", [](Invoice& i) { i.bic.clear(); }, "//cac:FinancialInstitutionBranch", "<0 nodes>"},
        {"buyer without contact data", [](Invoice& i) { i.buyer.email.clear(); },
         "//cac:AccountingCustomerParty//cac:Contact", "<0 nodes>"},
        {"placeholder endpoint", [](Invoice& i) { i.buyer.email.clear(); },
         "//cac:AccountingCustomerParty//cbc:EndpointID", PLACEHOLDER_EMAIL},
        {"city of blanks is written", [](Invoice& i) { i.buyer.city = "  "; },
         "//cac:AccountingCustomerParty//cbc:CityName", "  "},
        {"empty postcode", [](Invoice& i) { i.buyer.postcode.clear(); },
         "//cac:AccountingCustomerParty//cbc:PostalZone", "00000"},
        {"street of blanks is left out", [](Invoice& i) { i.buyer.street = "  "; },
         "//cac:AccountingCustomerParty//cbc:StreetName", "<0 nodes>"},
        {"empty country", [](Invoice& i) { i.buyer.country.clear(); },
         "//cac:AccountingCustomerParty//cbc:IdentificationCode", "DE"},
        {"empty seller name", [](Invoice& i) { i.seller.name.clear(); },
         "//cac:AccountingSupplierParty//cbc:RegistrationName", "Unbekannt"},
        {"gross is recomputed", [](Invoice& i) { i.gross_total = 0; }, "//cbc:PayableAmount", "238.00"},
        {"rate 7",
         [](Invoice& i) {
             // Lines carry their own vat_rate, so every line is set to 7 along with the invoice's
             // rate.
             i.vat_rate = 7;
             for (LineItem& line : i.line_items) {
                 line.vat_rate = 7;
             }
         },
         "//cac:TaxSubtotal//cbc:Percent", "7.00"},
        {"quantity 0.5", [](Invoice& i) { i.line_items[0].quantity = dec("0.5"); }, "(//cbc:InvoicedQuantity)[1]",
         "0.500"},
        {"half to even down", [](Invoice& i) { i.vat_amount = dec("12.345"); }, "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount",
         "12.34"},
        {"half to even up", [](Invoice& i) { i.vat_amount = dec("12.355"); }, "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount",
         "12.36"},
        // Quantities and prices keep their own places, up to six; amounts go to the cent.
        {"quantity keeps its own places", [](Invoice& i) { i.line_items[0].quantity = dec("1.0005"); },
         "(//cbc:InvoicedQuantity)[1]", "1.0005"},
        {"quantity rounds beyond six places", [](Invoice& i) { i.line_items[0].quantity = dec("1.00000051"); },
         "(//cbc:InvoicedQuantity)[1]", "1.000001"},
        {"price of a tenth of a cent", [](Invoice& i) { i.line_items[0].unit_price = dec("0.045"); },
         "(//cbc:PriceAmount)[1]", "0.045"},
        {"currency on every amount", [](Invoice& i) { i.currency = "CHF"; }, "(//cbc:PriceAmount/@currencyID)[2]",
         "CHF"},
        {"empty category", [](Invoice& i) { i.vat_category.clear(); }, "(//cac:ClassifiedTaxCategory/cbc:ID)[1]",
         "S"},
        {"other category passes through", [](Invoice& i) { i.vat_category = "Z"; }, "//cac:TaxCategory/cbc:ID", "Z"},
        {"long description whole", [&long_text](Invoice& i) { i.line_items[0].description = long_text; },
         "(//cac:Item/cbc:Description)[1]", long_text},
        {"name cut at 100 code points", [&long_text](Invoice& i) { i.line_items[0].description = long_text; },
         "(//cac:Item/cbc:Name)[1]", long_text.left(100)},
        {"name cut after a character outside the BMP",
         [&long_text](Invoice& i) { i.line_items[0].description = long_text.mid(30); }, "(//cac:Item/cbc:Name)[1]",
         long_text.mid(30, 101)},
        {"name whole when the item has a description of its own",
         [&long_text](Invoice& i) {
             // With an item description of its own, the long text moves to Name whole, with no cut
             // at 100 code points.
             i.line_items[0].description = long_text;
             i.line_items[0].item_description = QStringLiteral("Kiefer, geölt");
         },
         "(//cac:Item/cbc:Name)[1]", long_text},
    };
    // Each case is checked against the XML that generate returns for the changed invoice.
    test::expect_field_cases(cases, generate);
}

// Both syntaxes take their unit codes from one table (see the CII generator's test).
TEST(XRechnungGenerator, UnitsShareOneTableWithTheCii)
{
    // Leading blanks are ignored (" Stk"), case does not matter ("STÜCK"), and both empty and
    // unknown units ("Palette") fall back to C62. Codes that are already valid, such as DAY and
    // KWH, pass through unchanged.
    const std::pair<const char*, const char*> units[] = {
        {"Stk", "C62"},     {"STÜCK", "C62"}, {"", "C62"},    {"Std", "HUR"},  {"Std.", "HUR"},
        {"Stunden", "HUR"}, {"kg", "KGM"},    {"g", "GRM"},   {"m", "MTR"},    {"cm", "CMT"},
        {"mm", "MMT"},      {"l", "LTR"},     {"Ltr", "LTR"}, {"ml", "MLT"},   {" Stk", "C62"},
        {"Palette", "C62"}, {"DAY", "DAY"},   {"KWH", "KWH"}, {"Tage", "DAY"}, {"pauschal", "LS"},
    };
    // Each unit goes into a fresh complete invoice and only the first line changes. The unit is
    // streamed into the failure message so a wrong mapping names its input.
    for (const auto& [unit, code] : units) {
        Invoice invoice = complete_invoice();
        invoice.line_items[0].unit = QString::fromUtf8(unit);
        const XmlQuery xml(generate(invoice));
        EXPECT_EQ(xml.text("(//cbc:InvoicedQuantity/@unitCode)[1]"), code) << unit;
    }
}

TEST(XRechnungGenerator, CharacterOutsideXmlFailsInsteadOfBeingDropped)
{
    // NUL, vertical tab, the unit separator 0x1F and a lone high surrogate are all outside the XML
    // 1.0 character range. They sit in different fields to show that the header, the parties, the
    // lines and the currency are all checked.
    const std::function<void(Invoice&)> breakers[] = {
        [](Invoice& i) { i.invoice_number = QStringLiteral("RE") + QChar(0) + QStringLiteral("1"); },
        [](Invoice& i) { i.seller.contact = QStringLiteral("Herr\x0B Meier"); },
        [](Invoice& i) { i.line_items[1].description = QStringLiteral("Teil") + QChar(0xD800); },
        [](Invoice& i) { i.currency = QStringLiteral("EU\x1F"); },
    };
    for (const auto& breaker : breakers) {
        Invoice invoice = complete_invoice();
        breaker(invoice);
        // Generation must throw XmlError rather than write the text with the character dropped.
        EXPECT_THROW(generate(invoice), XmlError);
    }
    Invoice allowed = complete_invoice();
    // Newline, tab and a character outside the BMP are allowed, and the note must come back
    // unchanged.
    allowed.payment_terms = QStringLiteral("Zeile 1\nZeile 2\tmit Tab \U0001F600");
    const XmlQuery xml(generate(allowed));
    EXPECT_EQ(xml.text("//cac:PaymentTerms/cbc:Note"), allowed.payment_terms);
}

}  // namespace
}  // namespace tabulon
