/*
 * Checks the CII XML that generate_cii writes for the invoice fixtures: one sparse invoice against
 * a stored file byte for byte, the rest through XPath queries with XmlQuery. Most tests start from
 * complete_invoice, change a few fields and read back single elements, texts or node counts. The
 * FallbacksAndOptionalElements table goes through expect_field_cases, with one mutation and one
 * expected text per case. Other tests pin the tax exemption data, the single summary line, the
 * shared unit table, the decimal places kept, and the XmlError thrown for characters XML cannot
 * carry.
 */
#include "cii_xml/cii_generator.h"
#include "field_cases.h"
#include "invoice_fixtures.h"
#include "invoice_parser/placeholders.h"
#include "platform/xml_error.h"
#include "xml_query.h"

#include <QFile>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::complete_invoice;
using test::dec;
using test::FieldCase;
using test::XmlQuery;

// Reads a stored expectation from TABULON_TEST_DATA_DIR. A failed open is reported with the file
// name but does not stop the test; readAll then yields an empty array, so the comparison that
// follows fails instead of crashing.
QByteArray read_data(const char* name)
{
    QFile file(QStringLiteral(TABULON_TEST_DATA_DIR "/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

constexpr char TX[] = "/rsm:CrossIndustryInvoice/rsm:SupplyChainTradeTransaction";

std::string path(const char* tail)
{
    return std::string(TX) + tail;
}

// Byte for byte means that any change in the writer's whitespace, element order or namespace
// declarations requires sparse_invoice.xml to be written anew.
TEST(CiiGenerator, SparseInvoiceIsWrittenByteForByte)
{
    EXPECT_EQ(generate_cii(test::sparse_invoice()), read_data("sparse_invoice.xml"));
}

TEST(CiiGenerator, CompleteInvoiceCarriesEveryField)
{
    const XmlQuery xml(generate_cii(complete_invoice()));
    EXPECT_EQ(xml.text("//rsm:ExchangedDocument/ram:ID"), "RE-2025-0042");
    EXPECT_EQ(xml.text("//ram:IssueDateTime/udt:DateTimeString"), "20250301");
    // With a Leitweg-ID the CII declares XRechnung, so that a public buyer's portal accepts it.
    EXPECT_EQ(xml.text("//ram:GuidelineSpecifiedDocumentContextParameter/ram:ID"),
              "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0");

    // The fixture has two line items and only the first carries a seller's article number, so
    // SellerAssignedID yields one text while LineID yields two.
    EXPECT_EQ(xml.texts("//ram:IncludedSupplyChainTradeLineItem//ram:LineID"), QStringList({"1", "2"}));
    EXPECT_EQ(xml.texts("//ram:SpecifiedTradeProduct/ram:SellerAssignedID"), QStringList({"A-1"}));
    // Quantities are written with at least two places, so 2.5 becomes 2.50; the units map to C62
    // for the first line and HUR for the second.
    EXPECT_EQ(xml.texts("//ram:BilledQuantity"), QStringList({"3.00", "2.50"}));
    EXPECT_EQ(xml.texts("//ram:BilledQuantity/@unitCode"), QStringList({"C62", "HUR"}));
    EXPECT_EQ(xml.texts("//ram:ChargeAmount"), QStringList({"12.50", "65.00"}));
    EXPECT_EQ(xml.texts("//ram:SpecifiedLineTradeSettlement//ram:RateApplicablePercent"),
              QStringList({"19.00", "19.00"}));

    // The Leitweg-ID routes the invoice in both syntaxes.
    EXPECT_EQ(xml.text("//ram:BuyerReference"), "04011000-12345-67");
    EXPECT_EQ(xml.text("//ram:BuyerOrderReferencedDocument/ram:IssuerAssignedID"), "PO-7781");
    EXPECT_EQ(xml.text("//ram:SellerTradeParty/ram:Name"), "Müller Werkstätten GmbH");
    EXPECT_EQ(xml.text("//ram:SellerTradeParty/ram:SpecifiedLegalOrganization/ram:ID"), "HRB 12345");
    EXPECT_EQ(xml.text("//ram:DefinedTradeContact/ram:PersonName"), "Erika Muster");
    EXPECT_EQ(xml.text("//ram:DefinedTradeContact//ram:CompleteNumber"), "+49 30 1234567");
    EXPECT_EQ(xml.text("//ram:SellerTradeParty/ram:PostalTradeAddress/ram:LineOne"), "Hauptstraße 5");
    EXPECT_EQ(xml.text("//ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA']"),
              "DE123456789");
    EXPECT_EQ(xml.text("//ram:BuyerTradeParty/ram:ID"), "K-100");
    EXPECT_EQ(xml.text("//ram:BuyerTradeParty/ram:URIUniversalCommunication/ram:URIID[@schemeID='EM']"),
              "einkauf@koeln.example");
    EXPECT_EQ(xml.count("//ram:BuyerTradeParty/ram:DefinedTradeContact"), 0);

    EXPECT_EQ(xml.text("//ram:ActualDeliverySupplyChainEvent//udt:DateTimeString"), "20250227");
    EXPECT_EQ(xml.text("//ram:IBANID"), "DE89370400440532013000");
    // The account's name is its holder, the seller, as in the UBL.
    EXPECT_EQ(xml.text("//ram:PayeePartyCreditorFinancialAccount/ram:AccountName"), "Müller Werkstätten GmbH");
    EXPECT_EQ(xml.text("//ram:BICID"), "COBADEFFXXX");
    EXPECT_EQ(xml.text("//ram:SpecifiedTradePaymentTerms/ram:Description"),
              "Zahlbar innerhalb von 30 Tagen ohne Abzug.");
    EXPECT_EQ(xml.text("//ram:SpecifiedTradePaymentTerms//udt:DateTimeString"), "20250331");
    // Worked totals: 3 x 12.50 = 37.50 and 2.50 x 65.00 = 162.50 give a net of 200.00; 19 % of
    // that is 38.00, and the amount due is 238.00.
    EXPECT_EQ(xml.text("//ram:TaxTotalAmount"), "38.00");
    EXPECT_EQ(xml.text("//ram:TaxTotalAmount/@currencyID"), "EUR");
    EXPECT_EQ(xml.text("//ram:DuePayableAmount"), "238.00");

    // The header parts follow the lines, in the order the schema demands.
    EXPECT_EQ(xml.count(path("/*[3][self::ram:ApplicableHeaderTradeAgreement]").c_str()), 1);
    // Positions 1 and 2 are taken by the fixture's two line items, which is why the header parts
    // sit at 3, 4 and 5; a fixture with another number of lines shifts these indices.
    EXPECT_EQ(xml.count(path("/*[4][self::ram:ApplicableHeaderTradeDelivery]").c_str()), 1);
    EXPECT_EQ(xml.count(path("/*[5][self::ram:ApplicableHeaderTradeSettlement]").c_str()), 1);
}

TEST(CiiGenerator, TaxCategoriesCarryTheirExemption)
{
    // complete_invoice takes the VAT category. Under AE the header tax gets the exemption code
    // VATEX-EU-AE, its German reason and a rate of 0.00, and the buyer's VAT number is written.
    const XmlQuery reverse(generate_cii(complete_invoice(QStringLiteral("AE"))));
    EXPECT_EQ(reverse.text(path("/ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode").c_str()),
              "AE");
    EXPECT_EQ(reverse.text("//ram:ExemptionReasonCode"), "VATEX-EU-AE");
    EXPECT_EQ(reverse.text("//ram:ExemptionReason"), "Steuerschuldnerschaft des Leistungsempfängers");
    EXPECT_EQ(reverse.text(
                  path("/ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:RateApplicablePercent").c_str()),
              "0.00");
    EXPECT_EQ(reverse.text("//ram:BuyerTradeParty/ram:SpecifiedTaxRegistration/ram:ID"), "DE987654321");

    Invoice exempt = complete_invoice(QStringLiteral("E"));
    // A code of blanks counts as no code: the ExemptionReasonCode element is left out, while the
    // reason text is still written.
    exempt.vat_exemption_code = QStringLiteral("  ");
    const XmlQuery xml(generate_cii(exempt));
    EXPECT_EQ(xml.text("//ram:ExemptionReason"), "Steuerbefreit");
    EXPECT_EQ(xml.count("//ram:ExemptionReasonCode"), 0);
}

TEST(CiiGenerator, OnlyAnInvoiceWithoutMappedLinesGetsOneSummaryLine)
{
    // Without lines and with lines_mapped false, one line covers the whole invoice. It is named
    // after the invoice number, has a quantity of 1.00 in C62, a price and line total equal to the
    // net 200.00, and is taxed at the header rate of 19.00.
    Invoice invoice = complete_invoice();
    invoice.line_items.clear();
    const XmlQuery xml(generate_cii(invoice));
    EXPECT_EQ(xml.count("//ram:IncludedSupplyChainTradeLineItem"), 1);
    EXPECT_EQ(xml.text("//ram:LineID"), "1");
    EXPECT_EQ(xml.text("//ram:SpecifiedTradeProduct/ram:Name"), "Rechnung RE-2025-0042");
    EXPECT_EQ(xml.count("//ram:SellerAssignedID"), 0);
    EXPECT_EQ(xml.text("//ram:BilledQuantity"), "1.00");
    EXPECT_EQ(xml.text("//ram:BilledQuantity/@unitCode"), "C62");
    EXPECT_EQ(xml.text("//ram:ChargeAmount"), "200.00");
    EXPECT_EQ(xml.text("//ram:SpecifiedTradeSettlementLineMonetarySummation/ram:LineTotalAmount"), "200.00");
    EXPECT_EQ(xml.text("//ram:SpecifiedLineTradeSettlement//ram:RateApplicablePercent"), "19.00");

    // Lines the mapping names but the workbook lacks are not stood in for.
    invoice.lines_mapped = true;
    EXPECT_EQ(XmlQuery(generate_cii(invoice)).count("//ram:IncludedSupplyChainTradeLineItem"), 0);
}

TEST(CiiGenerator, FallbacksAndOptionalElements)
{
    // Formatted like the writer's DateTimeString, for the case without an invoice date.
    const QString today = QDate::currentDate().toString(u"yyyyMMdd");
    // Each case edits a fresh complete_invoice and names an XPath with the text it must yield; <0
    // nodes> is the expectation wherever the label says the element is left out. Blanks are
    // treated differently from field to field: a blank buyer name becomes Unbekannt, while a
    // seller name of blanks is written as it stands.
    const FieldCase cases[] = {
        {"blank contact falls back to the seller name", [](Invoice& i) { i.seller.contact = "  "; },
         "//ram:PersonName", "Müller Werkstätten GmbH"},
        {"no contact and no name", [](Invoice& i) { i.seller.contact.clear(); i.seller.name.clear(); },
         "//ram:PersonName", "Buchhaltung"},
        {"seller name of blanks stays", [](Invoice& i) { i.seller.name = "  "; }, "//ram:SellerTradeParty/ram:Name",
         "  "},
        {"account holder given", [](Invoice& i) { i.account_holder = "Sommer Holding KG"; },
         "//ram:PayeePartyCreditorFinancialAccount/ram:AccountName", "Sommer Holding KG"},
        {"no holder, no seller name: no account name", [](Invoice& i) { i.seller.name = " "; },
         "//ram:PayeePartyCreditorFinancialAccount/ram:AccountName", "<0 nodes>"},
        {"buyer name of blanks", [](Invoice& i) { i.buyer.name = "  "; }, "//ram:BuyerTradeParty/ram:Name",
         "Unbekannt"},
        {"postcode of blanks", [](Invoice& i) { i.buyer.postcode = "   "; },
         "//ram:BuyerTradeParty//ram:PostcodeCode", "00000"},
        {"city of blanks", [](Invoice& i) { i.buyer.city = " "; }, "//ram:BuyerTradeParty//ram:CityName",
         "Unbekannt"},
        {"blank street is left out", [](Invoice& i) { i.buyer.street = " "; }, "//ram:BuyerTradeParty//ram:LineOne",
         "<0 nodes>"},
        {"seller without e-mail", [](Invoice& i) { i.seller.email = " "; },
         "//ram:SellerTradeParty/ram:URIUniversalCommunication/ram:URIID", SELLER_PLACEHOLDER_EMAIL},
        {"buyer without e-mail", [](Invoice& i) { i.buyer.email.clear(); },
         "//ram:BuyerTradeParty/ram:URIUniversalCommunication/ram:URIID", PLACEHOLDER_EMAIL},
        {"no order reference",
         [](Invoice& i) {
             // Clearing both leaves BuyerReference reading keine. The next case shows the order
             // reference filling it when only the Leitweg-ID is missing, and the complete fixture
             // shows the Leitweg-ID winning over both.
             i.order_reference.clear();
             i.leitweg_id.clear();
         },
         "//ram:BuyerReference", "keine"},
        {"order reference without Leitweg-ID", [](Invoice& i) { i.leitweg_id.clear(); }, "//ram:BuyerReference",
         "PO-7781"},
        {"guideline without Leitweg-ID", [](Invoice& i) { i.leitweg_id.clear(); },
         "//ram:GuidelineSpecifiedDocumentContextParameter/ram:ID", "urn:cen.eu:en16931:2017"},
        {"seller without registration number", [](Invoice& i) { i.seller.company_id = " "; },
         "//ram:SellerTradeParty/ram:SpecifiedLegalOrganization", "<0 nodes>"},
        {"buyer's registration number", [](Invoice& i) { i.buyer.company_id = "HRB 999"; },
         "//ram:BuyerTradeParty/ram:SpecifiedLegalOrganization/ram:ID", "HRB 999"},
        {"order reference of blanks has no document", [](Invoice& i) { i.order_reference = " "; },
         "//ram:BuyerOrderReferencedDocument", "<0 nodes>"},
        {"blank exemption reason", [](Invoice& i) { i.vat_exemption_reason = "  "; }, "//ram:ExemptionReason",
         "<0 nodes>"},
        {"empty invoice number", [](Invoice& i) { i.invoice_number.clear(); }, "//rsm:ExchangedDocument/ram:ID",
         "UNBEKANNT"},
        {"empty category", [](Invoice& i) { i.vat_category.clear(); },
         "//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode", "S"},
        {"empty description", [](Invoice& i) { i.line_items[0].description.clear(); },
         "(//ram:SpecifiedTradeProduct/ram:Name)[1]", "Position"},
        {"long description is kept whole", [](Invoice& i) { i.line_items[0].description = QString(150, 'x'); },
         "(//ram:SpecifiedTradeProduct/ram:Name)[1]", QString(150, 'x')},
        {"blank IBAN writes no payment means", [](Invoice& i) { i.iban = " "; },
         "//ram:SpecifiedTradeSettlementPaymentMeans", "<0 nodes>"},
        // The reader settles the delivery date (and notes it when it takes the invoice date); the
        // file states what the invoice holds, as the UBL does.
        {"no delivery date: none written", [](Invoice& i) { i.delivery_date.reset(); },
         "//ram:ActualDeliverySupplyChainEvent", "<0 nodes>"},
        {"buyer contact", [](Invoice& i) { i.buyer.contact = "Frau Berg"; },
         "//ram:BuyerTradeParty/ram:DefinedTradeContact/ram:PersonName", "Frau Berg"},
        {"no invoice date: issued today", [](Invoice& i) { i.invoice_date.reset(); },
         "//ram:IssueDateTime/udt:DateTimeString", today},
        // Read by people, in the same German form as in the UBL file.
        {"due date without terms", [](Invoice& i) { i.payment_terms.clear(); },
         "//ram:SpecifiedTradePaymentTerms/ram:Description", "Fällig am 31.03.2025"},
        {"neither terms nor due date", [](Invoice& i) { i.payment_terms.clear(); i.due_date.reset(); },
         "//ram:SpecifiedTradePaymentTerms", "<0 nodes>"},
        {"terms of blanks still count", [](Invoice& i) { i.payment_terms = " "; i.due_date.reset(); },
         "//ram:SpecifiedTradePaymentTerms/ram:Description", " "},
        {"grand total is recomputed", [](Invoice& i) { i.gross_total = 0; }, "//ram:GrandTotalAmount", "238.00"},
        {"currency", [](Invoice& i) { i.currency = "CHF"; }, "//ram:TaxTotalAmount/@currencyID", "CHF"},
        {"empty currency", [](Invoice& i) { i.currency.clear(); }, "//ram:InvoiceCurrencyCode", "EUR"},
        {"negative amounts", [](Invoice& i) { i.net_total = dec("-12.345"); }, "//ram:BasisAmount", "-12.34"},
        {"half to even upwards", [](Invoice& i) { i.vat_amount = dec("12.355"); }, "//ram:CalculatedAmount",
         "12.36"},
    };
    // Rounding is half to even at two places: -12.345 stays -12.34 because 4 is even, and 12.355
    // goes up to 12.36 because 5 is odd. The grand total is taken from net and tax, so a
    // gross_total of 0 still yields 200.00 + 38.00 = 238.00.
    test::expect_field_cases(cases, generate_cii);
}

// The same unit table as the UBL file: 8 "Stunden" are 8 hours in both; a valid UN/ECE code
// passes through as typed; anything else is C62.
TEST(CiiGenerator, UnitsShareOneTableWithTheUbl)
{
    // Per this table the lookup ignores case (stunden), a leading blank ( h) and a trailing dot
    // (Std.). Codes such as LTR and MON pass through, while an empty unit and words without a
    // mapping, such as Palette, become C62.
    const std::pair<const char*, const char*> units[] = {
        {"Stk", "C62"}, {"pcs", "C62"}, {"", "C62"},    {"Std", "HUR"}, {"H", "HUR"},     {"kg", "KGM"},
        {"g", "GRM"},   {"m", "MTR"},   {"LTR", "LTR"}, {"cm", "CMT"}, {"Stück", "C62"}, {"stunden", "HUR"},
        {"ml", "MLT"},  {" h", "HUR"},  {"Std.", "HUR"}, {"MON", "MON"}, {"Palette", "C62"}, {"qm", "MTK"},
    };
    for (const auto& [unit, code] : units) {
        // A fresh invoice is built for each unit and only the first line's unit changes, so the
        // query reads the first unitCode alone.
        Invoice invoice = complete_invoice();
        invoice.line_items[0].unit = QString::fromUtf8(unit);
        const XmlQuery xml(generate_cii(invoice));
        EXPECT_EQ(xml.text("(//ram:BilledQuantity/@unitCode)[1]"), code) << unit;
    }
}

TEST(CiiGenerator, PricesAndQuantitiesKeepTheirOwnPlaces)
{
    Invoice invoice = complete_invoice();
    invoice.line_items[0] = LineItem(1, Decimal(1000), QStringLiteral("Stk"), QString(), QStringLiteral("Schraube"),
                                     dec("0.045"), dec("45.00"));
    invoice.line_items[1].quantity = dec("2.125");
    const XmlQuery xml(generate_cii(invoice));
    // Prices and quantities keep the places they have and are padded to at least two: the price
    // 0.045 is not rounded to 0.05, 1000 becomes 1000.00, and 2.125 keeps its third place.
    EXPECT_EQ(xml.texts("//ram:ChargeAmount"), QStringList({"0.045", "65.00"}));
    EXPECT_EQ(xml.texts("//ram:BilledQuantity"), QStringList({"1000.00", "2.125"}));
}

TEST(CiiGenerator, CharacterOutsideXmlFailsInsteadOfBeingDropped)
{
    Invoice invoice = complete_invoice();
    // U+0001 is a control character that XML 1.0 does not allow; generate_cii throws XmlError for
    // it instead of writing or dropping it.
    invoice.buyer.name = QStringLiteral("Firma\x01GmbH");
    EXPECT_THROW(generate_cii(invoice), XmlError);
    // Reset to a fresh fixture so that the second check holds only the noncharacter U+FFFF, this
    // time in a line description.
    invoice = complete_invoice();
    invoice.line_items[1].description = QStringLiteral("Teil") + QChar(0xFFFF);
    EXPECT_THROW(generate_cii(invoice), XmlError);
}

}  // namespace
}  // namespace tabulon
