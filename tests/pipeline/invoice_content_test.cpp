// Invoices beyond one VAT rate: workbooks written here are read, turned into both XMLs and the
// own PDF layout, and checked field by field. With TABULON_TEST_OUTPUT_DIR set, the files are
// also kept there (for the official rule checker).

#include "einvoice_reader/einvoice_reader.h"
#include "invoice_content.h"
#include "read_back.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabulon;
using namespace tabulon::test;

namespace {

// One expected text, at an XPath of the CII and one of the UBL (nullptr: not checked there).
struct Field {
    // A null pointer skips the check in that syntax. This path is evaluated against the CII taken
    // out of the PDF.
    const char* cii;
    const char* ubl;
    // Compared as exact text; a count() path is expected as a plain integer, such as "2".
    const char* expected;
};

struct Case {
    // Used for SCOPED_TRACE and, cleaned, as the base name of kept files.
    const char* name;
    InvoiceSheet sheet;
    std::vector<Field> fields;
    // Lines of the printed page (blanks collapsed) that must appear, and texts that must not.
    QStringList page;
    // Checked against the raw page text, with blanks not collapsed.
    QStringList not_on_page = {};
};

std::vector<Case> cases()
{
    InvoiceSheet bakery;
    // Positional order is description, quantity, price, unit, rate, category. Here 10 × 3.50 =
    // 35.00 at 7 % and 4 × 2.50 = 10.00 at 19 %.
    bakery.lines = {
        {"Brot", 10, 3.5, "", 7, ""},
        {"Kaffee", 4, 2.5, "", 19, ""},
    };
    // VAT is 35.00 × 7 % = 2.45 plus 10.00 × 19 % = 1.90, giving 4.35, and the gross is 45.00 +
    // 4.35 = 49.35. The expected subtotals come in rising rate order, 7 % first.
    Case mixed{"Bäckerei 7 und 19 %", bakery,
               {
                   {"count(//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax)",
                    "count(/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal)", "2"},
                   {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:RateApplicablePercent",
                    "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cac:TaxCategory/cbc:Percent", "7.00"},
                   {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:BasisAmount",
                    "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxableAmount", "35.00"},
                   {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:CalculatedAmount",
                    "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxAmount", "2.45"},
                   {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:BasisAmount",
                    "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxableAmount", "10.00"},
                   {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
                    "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxAmount", "1.90"},
                   {"//ram:IncludedSupplyChainTradeLineItem[2]//ram:RateApplicablePercent",
                    "/inv:Invoice/cac:InvoiceLine[2]/cac:Item/cac:ClassifiedTaxCategory/cbc:Percent", "19.00"},
                   {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "4.35"},
                   {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "49.35"},
                   {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "49.35"},
               },
               {"Nettobetrag: 45,00 EUR", "Netto 7 %: 35,00 EUR", "MwSt. 7 %: 2,45 EUR", "Netto 19 %: 10,00 EUR",
                "MwSt. 19 %: 1,90 EUR", "Gesamtbetrag: 49,35 EUR"}};

    InvoiceSheet discounted = bakery;
    // The workbook states 10, and the expected output reads it as 10 %, whereas the combined case
    // gives 0.05 for 5 %: both forms are expected to be understood. The percentage is split into
    // one allowance per rate, 3.50 on 35.00 and 1.00 on 10.00. That gives a net of 40.50, VAT of
    // 2.21 + 1.71 = 3.92 and a gross of 44.42.
    discounted.allowance_percent = 10;
    Case percent{"Rabatt 10 % auf 7 und 19 %", discounted,
                 {
                     {"count(//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge)",
                      "count(/inv:Invoice/cac:AllowanceCharge)", "2"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:ChargeIndicator/"
                      "udt:Indicator",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cbc:ChargeIndicator", "false"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:CalculationPercent",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cbc:MultiplierFactorNumeric", "10.00"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:BasisAmount",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cbc:BaseAmount", "35.00"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:ActualAmount",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cbc:Amount", "3.50"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:Reason",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cbc:AllowanceChargeReason", "Rabatt"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[1]/ram:CategoryTradeTax/"
                      "ram:RateApplicablePercent",
                      "/inv:Invoice/cac:AllowanceCharge[1]/cac:TaxCategory/cbc:Percent", "7.00"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge[2]/ram:ActualAmount",
                      "/inv:Invoice/cac:AllowanceCharge[2]/cbc:Amount", "1.00"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:BasisAmount",
                      "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxableAmount", "31.50"},
                     // 31.50 x 7 % = 2.205: half away from zero to 2.21, as Excel's ROUND gives it.
                     {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:CalculatedAmount",
                      "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxAmount", "2.21"},
                     {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
                      "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxAmount", "1.71"},
                     {"//ram:LineTotalAmount[parent::ram:SpecifiedTradeSettlementHeaderMonetarySummation]",
                      "//cac:LegalMonetaryTotal/cbc:LineExtensionAmount", "45.00"},
                     {"//ram:AllowanceTotalAmount", "//cac:LegalMonetaryTotal/cbc:AllowanceTotalAmount", "4.50"},
                     {"//ram:ChargeTotalAmount", "//cac:LegalMonetaryTotal/cbc:ChargeTotalAmount", "0.00"},
                     {"//ram:TaxBasisTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount", "40.50"},
                     {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "3.92"},
                     {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "44.42"},
                 },
                 {"Summe Positionen: 45,00 EUR", "Rabatt 10 %: -3,50 EUR", "Rabatt 10 %: -1,00 EUR",
                  "Nettobetrag: 40,50 EUR", "MwSt. 7 %: 2,21 EUR", "MwSt. 19 %: 1,71 EUR", "Gesamtbetrag: 44,42 EUR"}};

    InvoiceSheet trade;
    // No rate in the line or the header. The expected 19 % shows which rate is then assumed, and
    // run_cases accepts the note that says so.
    trade.lines = {{"Schreibtisch", 2, 250, "", {}, ""}};
    // Entered as negative, but expected as 50.00 in both files: the sign only marks it as a
    // deduction. A fixed amount carries no BaseAmount, so that count is 0. The net is 500 − 50 =
    // 450.00, and 450.00 × 19 % = 85.50.
    trade.allowance_amount = -50;
    trade.allowance_reason = "Treuerabatt";
    Case amount{"Rabatt 50 EUR", trade,
                {
                    {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge/ram:ActualAmount",
                     "/inv:Invoice/cac:AllowanceCharge/cbc:Amount", "50.00"},
                    {"count(//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge/ram:BasisAmount)",
                     "count(/inv:Invoice/cac:AllowanceCharge/cbc:BaseAmount)", "0"},
                    {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge/ram:Reason",
                     "/inv:Invoice/cac:AllowanceCharge/cbc:AllowanceChargeReason", "Treuerabatt"},
                    {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:BasisAmount",
                     "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal/cbc:TaxableAmount", "450.00"},
                    {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "85.50"},
                    {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "535.50"},
                },
                {"Treuerabatt: -50,00 EUR", "Nettobetrag: 450,00 EUR", "MwSt. 19 %: 85,50 EUR",
                 "Gesamtbetrag: 535,50 EUR"}};

    InvoiceSheet books;
    books.lines = {{"Fachbuch", 4, 25, "", 7, ""}};
    books.charge_amount = 5.9;
    books.charge_reason = "Versandkosten";
    // Shipping keeps its own 19 % and forms the second subtotal: 5.90 × 19 % = 1.121, rounded to
    // 1.12. The goods give 100.00 × 7 % = 7.00, so VAT is 8.12 and the gross is 105.90 + 8.12 =
    // 114.02.
    books.charge_rate = 19;
    Case shipping{"Versand zu 19 % auf Ware zu 7 %", books,
                  {
                      {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge/ram:ChargeIndicator/"
                       "udt:Indicator",
                       "/inv:Invoice/cac:AllowanceCharge/cbc:ChargeIndicator", "true"},
                      {"//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge/ram:CategoryTradeTax/"
                       "ram:RateApplicablePercent",
                       "/inv:Invoice/cac:AllowanceCharge/cac:TaxCategory/cbc:Percent", "19.00"},
                      {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:BasisAmount",
                       "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxableAmount", "5.90"},
                      {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
                       "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxAmount", "1.12"},
                      {"//ram:ChargeTotalAmount", "//cac:LegalMonetaryTotal/cbc:ChargeTotalAmount", "5.90"},
                      {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "8.12"},
                      {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "114.02"},
                  },
                  {"Versandkosten: 5,90 EUR", "Nettobetrag: 105,90 EUR", "MwSt. 7 %: 7,00 EUR",
                   "MwSt. 19 %: 1,12 EUR", "Gesamtbetrag: 114,02 EUR"}};

    InvoiceSheet line_discount;
    // The seventh initializer is the line's allowance_percent. 2 × 50 = 100 less 10 % gives 90.00;
    // with the second line's 20.00 the net is 110.00, plus 19 % VAT of 20.90, for 130.90. No
    // header allowance is expected.
    line_discount.lines = {{"Bohrmaschine", 2, 50, "", {}, "", 10}, {"Bohrer-Set", 1, 20, "", {}, ""}};
    Case per_line{"Positionsrabatt", line_discount,
                  {
                      {"//ram:IncludedSupplyChainTradeLineItem[1]//ram:SpecifiedTradeAllowanceCharge/ram:ActualAmount",
                       "/inv:Invoice/cac:InvoiceLine[1]/cac:AllowanceCharge/cbc:Amount", "10.00"},
                      {"//ram:IncludedSupplyChainTradeLineItem[1]//ram:SpecifiedTradeAllowanceCharge/ram:BasisAmount",
                       "/inv:Invoice/cac:InvoiceLine[1]/cac:AllowanceCharge/cbc:BaseAmount", "100.00"},
                      {"//ram:IncludedSupplyChainTradeLineItem[1]//ram:LineTotalAmount",
                       "/inv:Invoice/cac:InvoiceLine[1]/cbc:LineExtensionAmount", "90.00"},
                      {"count(//ram:IncludedSupplyChainTradeLineItem[2]//ram:SpecifiedTradeAllowanceCharge)",
                       "count(/inv:Invoice/cac:InvoiceLine[2]/cac:AllowanceCharge)", "0"},
                      {"count(//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge)",
                       "count(/inv:Invoice/cac:AllowanceCharge)", "0"},
                      {"//ram:TaxBasisTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount", "110.00"},
                      {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "130.90"},
                  },
                  {"Rabatt 10 %: -10,00", "Nettobetrag: 110,00 EUR", "Gesamtbetrag: 130,90 EUR"}};

    InvoiceSheet final_invoice;
    final_invoice.lines = {{"Einbauküche", 1, 1000, "", {}, ""}};
    // Net 1000 plus 19 % gives 1190.00; the prepaid 595 leaves 595.00 to pay.
    final_invoice.prepaid = 595;
    Case down_payment{"Schlussrechnung nach Anzahlung", final_invoice,
                      {
                          {"//ram:TotalPrepaidAmount", "//cac:LegalMonetaryTotal/cbc:PrepaidAmount", "595.00"},
                          {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "1190.00"},
                          {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "595.00"},
                      },
                      {"Gesamtbetrag: 1.190,00 EUR", "Bereits gezahlt: -595,00 EUR", "Zahlbetrag: 595,00 EUR"}};

    InvoiceSheet outside;
    outside.lines = {{"Vermittlungsleistung Drittland", 1, 200, "", {}, ""}};
    // Category O comes from the mapping's tax section. header_rate 0 is written as a real 0 in B9.
    // The expected output has no rate on the line and no seller tax registration, even though the
    // seller keeps its VAT id.
    outside.tax_category = "O";
    outside.header_rate = 0;
    Case not_subject{"Nicht steuerbar (O)", outside,
                     {
                         {"//ram:IncludedSupplyChainTradeLineItem//ram:CategoryCode",
                          "//cac:ClassifiedTaxCategory/cbc:ID", "O"},
                         {"count(//ram:IncludedSupplyChainTradeLineItem//ram:RateApplicablePercent)",
                          "count(//cac:ClassifiedTaxCategory/cbc:Percent)", "0"},
                         {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:ExemptionReasonCode",
                          "//cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode", "VATEX-EU-O"},
                         {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:ExemptionReason",
                          "//cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReason", "Nicht steuerbar"},
                         {"count(//ram:SpecifiedTaxRegistration)", "count(//cac:PartyTaxScheme)", "0"},
                         {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "0.00"},
                         {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "200.00"},
                     },
                     {"MwSt. 0 %: 0,00 EUR", "Gesamtbetrag: 200,00 EUR", "Nicht steuerbar"}};

    InvoiceSheet intra;
    // Rate 0 and category K on the line itself. The buyer's country is expected again as the
    // delivery country, and the buyer's VAT id in both files. 10 × 30 = 300.00, with no VAT.
    intra.lines = {{"Maschinenteile", 10, 30, "", 0, "K"}};
    intra.buyer_tax_id = "FR40303265045";
    intra.buyer_country = "FR";
    Case intra_community{"Innergemeinschaftliche Lieferung (K)", intra,
                         {
                             {"//ram:IncludedSupplyChainTradeLineItem//ram:CategoryCode",
                              "//cac:ClassifiedTaxCategory/cbc:ID", "K"},
                             {"//ram:IncludedSupplyChainTradeLineItem//ram:RateApplicablePercent",
                              "//cac:ClassifiedTaxCategory/cbc:Percent", "0.00"},
                             {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:CategoryCode",
                              "//cac:TaxSubtotal/cac:TaxCategory/cbc:ID", "K"},
                             {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax/ram:ExemptionReasonCode",
                              "//cac:TaxSubtotal/cac:TaxCategory/cbc:TaxExemptionReasonCode", "VATEX-EU-IC"},
                             {"//ram:ShipToTradeParty/ram:PostalTradeAddress/ram:CountryID",
                              "//cac:Delivery/cac:DeliveryLocation/cac:Address/cac:Country/cbc:IdentificationCode",
                              "FR"},
                             {"//ram:BuyerTradeParty/ram:SpecifiedTaxRegistration/ram:ID",
                              "//cac:AccountingCustomerParty//cac:PartyTaxScheme/cbc:CompanyID", "FR40303265045"},
                             {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "0.00"},
                         },
                         {"MwSt. 0 %: 0,00 EUR", "Gesamtbetrag: 300,00 EUR",
                          "Steuerfreie innergemeinschaftliche Lieferung"}};

    // Everything at once: two rates, a discount, shipping and a down payment.
    InvoiceSheet everything = bakery;
    // 0.05 is read as 5 %: 1.75 off 35.00 and 0.50 off 10.00. The shipping has no rate of its own
    // and joins the 19 % base. Three entries are expected: two allowances and one charge. VAT is
    // 33.25 × 7 % = 2.3275, rounded to 2.33, plus 14.40 × 19 % = 2.736, rounded to 2.74. That
    // gives 5.07, a gross of 52.72, and 32.72 due after the 20 prepaid.
    everything.allowance_percent = 0.05;
    everything.charge_amount = 4.9;
    everything.charge_reason = "Versandkosten";
    everything.prepaid = 20;
    Case all{"Gemischt mit Rabatt, Versand und Anzahlung", everything,
             {
                 {"count(//ram:ApplicableHeaderTradeSettlement/ram:SpecifiedTradeAllowanceCharge)",
                  "count(/inv:Invoice/cac:AllowanceCharge)", "3"},
                 // 35.00 - 1.75 = 33.25 at 7 %; 10.00 - 0.50 + 4.90 = 14.40 at 19 %.
                 {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:BasisAmount",
                  "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxableAmount", "33.25"},
                 {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:CalculatedAmount",
                  "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxAmount", "2.33"},
                 {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:BasisAmount",
                  "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxableAmount", "14.40"},
                 {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
                  "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxAmount", "2.74"},
                 {"//ram:TaxBasisTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxExclusiveAmount", "47.65"},
                 {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "5.07"},
                 {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "52.72"},
                 {"//ram:TotalPrepaidAmount", "//cac:LegalMonetaryTotal/cbc:PrepaidAmount", "20.00"},
                 {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "32.72"},
             },
             {"Rabatt 5 %: -1,75 EUR", "Rabatt 5 %: -0,50 EUR", "Versandkosten: 4,90 EUR", "Nettobetrag: 47,65 EUR",
              "Netto 7 %: 33,25 EUR", "MwSt. 7 %: 2,33 EUR", "Netto 19 %: 14,40 EUR", "MwSt. 19 %: 2,74 EUR",
              "Gesamtbetrag: 52,72 EUR", "Bereits gezahlt: -20,00 EUR", "Zahlbetrag: 32,72 EUR"}};

    InvoiceSheet numbered;
    // The eighth initializer is the position, written as text. The page is expected to show it
    // before the description, with a dash between them.
    numbered.lines = {{"Fundament", 1, 800, "", {}, "", {}, "1.1"},
                      {"Mauerwerk", 2, 150, "", {}, "", {}, "5.2"},
                      {"Sanitärzubehör", 3, 10, "", {}, "", {}, "SZ300540"}};
    Case positions{"Positionen als Text", numbered,
                   {
                       {"//ram:IncludedSupplyChainTradeLineItem[1]/ram:AssociatedDocumentLineDocument/ram:LineID",
                        "/inv:Invoice/cac:InvoiceLine[1]/cbc:ID", "1.1"},
                       {"//ram:IncludedSupplyChainTradeLineItem[2]/ram:AssociatedDocumentLineDocument/ram:LineID",
                        "/inv:Invoice/cac:InvoiceLine[2]/cbc:ID", "5.2"},
                       {"//ram:IncludedSupplyChainTradeLineItem[3]/ram:AssociatedDocumentLineDocument/ram:LineID",
                        "/inv:Invoice/cac:InvoiceLine[3]/cbc:ID", "SZ300540"},
                   },
                   {"1.1 — Fundament", "5.2 — Mauerwerk", "SZ300540 — Sanitärzubehör"}};

    // Cut to six places, the price would make 6123.20 € of a line of 6123.24 €: the cross-check
    // would blame the workbook and the files break PEPPOL-EN16931-R120.
    InvoiceSheet metered;
    // 100000 × 0.061232374 = 6123.2374, rounded to 6123.24. Both files must carry the price with
    // all nine places.
    metered.lines = {{"Arbeitspreis Strom", 100000, 0.061232374, "kWh", 19, ""}};
    Case price_places{"Einzelpreis mit neun Stellen", metered,
                      {
                          {"//ram:NetPriceProductTradePrice/ram:ChargeAmount",
                           "/inv:Invoice/cac:InvoiceLine/cac:Price/cbc:PriceAmount", "0.061232374"},
                          {"//ram:IncludedSupplyChainTradeLineItem//ram:LineTotalAmount",
                           "/inv:Invoice/cac:InvoiceLine/cbc:LineExtensionAmount", "6123.24"},
                      },
                      {"Nettobetrag: 6.123,24 EUR"}};

    // The workbook rounds the VAT of each line, as ROUND does: 0.735 and 0.475 give 0.74 and 0.48,
    // so its total is 2.22 + 1.44, two cents above the VAT of the two rates (2.205 and 1.425).
    InvoiceSheet by_line;
    by_line.lines = {{"Roggenbrot", 1, 10.5, "", 7, ""},    {"Dinkelbrot", 1, 10.5, "", 7, ""},
                     {"Vollkornbrot", 1, 10.5, "", 7, ""},  {"Espresso", 1, 2.5, "", 19, ""},
                     {"Cappuccino", 1, 2.5, "", 19, ""},    {"Latte macchiato", 1, 2.5, "", 19, ""}};
    // Written into C9. The expected subtotals follow the workbook's 3.66 and not 2.21 + 1.43. Each
    // rate takes one of the two cents: 2.22 and 1.44. The gross is 31.50 + 7.50 + 3.66 = 42.66.
    by_line.vat_amount = 3.66;
    Case cent_shared{"Zwei Saetze, USt je Position gerundet", by_line,
                     {
                         {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[1]/ram:CalculatedAmount",
                          "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[1]/cbc:TaxAmount", "2.22"},
                         {"//ram:ApplicableHeaderTradeSettlement/ram:ApplicableTradeTax[2]/ram:CalculatedAmount",
                          "/inv:Invoice/cac:TaxTotal/cac:TaxSubtotal[2]/cbc:TaxAmount", "1.44"},
                         {"//ram:TaxTotalAmount", "/inv:Invoice/cac:TaxTotal/cbc:TaxAmount", "3.66"},
                         {"//ram:GrandTotalAmount", "//cac:LegalMonetaryTotal/cbc:TaxInclusiveAmount", "42.66"},
                     },
                     {"MwSt. 7 %: 2,22 EUR", "MwSt. 19 %: 1,44 EUR", "Gesamtbetrag: 42,66 EUR"}};

    // Twelve cases, each one checked separately by run_cases.
    return {mixed,           percent, amount,    shipping,     per_line,   down_payment,
            not_subject,     intra_community, all, positions, price_places, cent_shared};
}

// Runs of spaces and tabs shrink to one space. Newlines stay, so the text can still be split into
// lines; "Nettobetrag:   45,00 EUR" becomes "Nettobetrag: 45,00 EUR".
QString collapse_blanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return text.replace(blanks, QStringLiteral(" "));
}

// Converts each case and checks its fields and page lines; keeps the files when asked to.
void run_cases(const std::vector<Case>& cases)
{
    // Read once for all cases; when it is unset or empty, no files are kept.
    const QByteArray keep = qgetenv("TABULON_TEST_OUTPUT_DIR");
    for (const Case& c : cases) {
        // Every failure inside this iteration is reported with the case's name.
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, because convert_sheet always writes the same workbook
        // name; it is removed when the iteration ends.
        QTemporaryDir dir;
        const ConvertedInvoice converted = convert_sheet(c.sheet, dir.path());
        // The sheets give no VAT figures, so the notes that rate and VAT were computed are expected;
        // so are those that name the placeholder standing for a date or reference a sheet leaves
        // out. Any other note is a fault.
        QStringList notes = converted.invoice.parse_warnings;
        notes.removeIf([](const QString& note) {
            return note.contains(QStringLiteral("nicht in Excel gefunden")) || note.contains(QStringLiteral("in der eRechnung steht"));
        });
        EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        // The CII queried here is the one embedded in the PDF.
        const XmlQuery cii(converted.cii);
        const XmlQuery ubl(converted.ubl);
        for (const Field& field : c.fields) {
            if (field.cii) {
                EXPECT_EQ(cii.text(field.cii), QString::fromUtf8(field.expected)) << field.cii;
            }
            if (field.ubl) {
                EXPECT_EQ(ubl.text(field.ubl), QString::fromUtf8(field.expected)) << field.ubl;
            }
        }
        const QStringList page = collapse_blanks(converted.page_text).split(u'\n');
        // A long sentence wraps; it is found in the page's lines run together.
        const QString flowing = collapse_blanks(QString(converted.page_text).replace(u'\n', u' '));
        for (const QString& expected : c.page) {
            // Either match is enough: a phrase within a single line, or one that runs across
            // lines.
            EXPECT_TRUE(flowing.contains(expected)
                        || std::any_of(page.begin(), page.end(),
                                       [&expected](const QString& line) { return line.contains(expected); }))
                << expected.toStdString() << "\n---\n"
                << converted.page_text.toStdString();
        }
        for (const QString& absent : c.not_on_page) {
            // Looked for in the raw text, so an absent phrase is matched only with its exact
            // spacing.
            EXPECT_FALSE(converted.page_text.contains(absent)) << absent.toStdString();
        }
        // What we write reads back into the invoice it was written from, from every file.
        for (const auto& [file, syntax] : {std::pair{converted.ubl, WrittenAs::Ubl}, std::pair{converted.pdf, WrittenAs::Cii}}) {
            // The UBL bytes are read as they were generated, and the PDF is read whole. Each is
            // compared in the syntax it was written in.
            const ReceivedInvoice read = EInvoiceReader::read_bytes(file, QStringLiteral("gelesen"));
            const QStringList differences = read_back_differences(converted.invoice, read.invoice, syntax);
            EXPECT_TRUE(differences.isEmpty()) << differences.join(u'\n').toStdString();
            EXPECT_EQ(read.unheld, QStringList());
        }
        if (!keep.isEmpty()) {
            // The variable's bytes are decoded with the local 8-bit encoding to form the folder
            // path.
            keep_files(converted, QDir(QString::fromLocal8Bit(keep)), QString::fromUtf8(c.name));
        }
    }
}

std::vector<Case> document_cases()
{
    InvoiceSheet base;
    // 2 h × 95 = 190.00 at the 19 % assumed when no rate is given, which is 36.10 VAT. That is the
    // 226.10 that later cases expect as the payable amount.
    base.lines = {{"Beratung", 2, 95, "h", {}, ""}};
    const char* const type_cii = "/rsm:CrossIndustryInvoice/rsm:ExchangedDocument/ram:TypeCode";
    // One union expression serves both roots: an Invoice, or a CreditNote when the type is a
    // credit note.
    const char* const type_ubl = "/inv:Invoice/cbc:InvoiceTypeCode | /cn:CreditNote/cbc:CreditNoteTypeCode";

    std::vector<Case> cases;
    // `cell` is written into the workbook, and `fixed` becomes the mapping's document_type. The
    // page is expected to carry `title` as the heading.
    const auto typed = [&](const char* name, const char* cell, const char* fixed, const char* code,
                           const char* title) {
        InvoiceSheet sheet = base;
        sheet.document_type = cell;
        sheet.mapping_document_type = fixed;
        cases.push_back({name, sheet, {{type_cii, type_ubl, code}}, {QString::fromUtf8(title)}});
    };
    // With neither given, the expected code is 380.
    typed("Rechnung", "", "", "380", "RECHNUNG");
    // The mapping's fixed code alone decides the type.
    typed("Selbst ausgestellte Gutschrift", "", "389", "389", "GUTSCHRIFT");
    // A German name in the cell is expected to map to its code, here 326.
    typed("Teilrechnung", "Teilrechnung", "", "326", "TEILRECHNUNG");
    // A name is also accepted as the mapping's fixed value.
    typed("Abschlagsrechnung", "", "Abschlagsrechnung", "875", "ABSCHLAGSRECHNUNG");
    // The cell wins over the mapping: 876 is expected although the mapping says 380.
    typed("Teilschlussrechnung", "876", "380", "876", "TEILSCHLUSSRECHNUNG");
    typed("Schlussrechnung", "Schlussrechnung", "", "877", "SCHLUSSRECHNUNG");

    InvoiceSheet credit = base;
    // "Gutschrift" in the cell gives 381 and a UBL CreditNote root. A credit note is expected with
    // a CreditedQuantity on its line and no DueDate in its header. The preceding invoice's date
    // appears as yyyymmdd in the CII, yyyy-mm-dd in the UBL and dd.mm.yyyy on the page.
    credit.document_type = "Gutschrift";
    credit.preceding_invoice_number = "RE-2025-0090";
    credit.preceding_invoice_date = QDate(2025, 2, 1);
    cases.push_back({"Gutschrift zu einer Rechnung",
                     credit,
                     {
                         {type_cii, type_ubl, "381"},
                         {nullptr, "count(/cn:CreditNote/cac:CreditNoteLine/cbc:CreditedQuantity)", "1"},
                         {nullptr, "count(/cn:CreditNote/cbc:DueDate)", "0"},
                         {"//ram:InvoiceReferencedDocument/ram:IssuerAssignedID",
                          "/cn:CreditNote/cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID", "RE-2025-0090"},
                         {"//ram:InvoiceReferencedDocument/ram:FormattedIssueDateTime/qdt:DateTimeString", nullptr,
                          "20250201"},
                         {nullptr, "/cn:CreditNote/cac:BillingReference/cac:InvoiceDocumentReference/cbc:IssueDate",
                          "2025-02-01"},
                         {"//ram:DuePayableAmount", "//cac:LegalMonetaryTotal/cbc:PayableAmount", "226.10"},
                     },
                     {"GUTSCHRIFT", "Zu Rechnung: RE-2025-0090", "vom: 01.02.2025"}});

    InvoiceSheet correction = base;
    // The code is given directly. No preceding date is set, so only the reference number is
    // checked, and the UBL keeps the Invoice root.
    correction.document_type = "384";
    correction.preceding_invoice_number = "RE-2025-0091";
    cases.push_back({"Rechnungskorrektur",
                     correction,
                     {
                         {type_cii, type_ubl, "384"},
                         {"//ram:InvoiceReferencedDocument/ram:IssuerAssignedID",
                          "/inv:Invoice/cac:BillingReference/cac:InvoiceDocumentReference/cbc:ID", "RE-2025-0091"},
                     },
                     {"RECHNUNGSKORREKTUR", "Zu Rechnung: RE-2025-0091"}});

    InvoiceSheet public_buyer = base;
    // The Leitweg-ID is expected as BuyerReference in both syntaxes, and the CII's guideline ID
    // then names the XRechnung profile. No page text is checked.
    public_buyer.leitweg_id = "04011000-12345-67";
    cases.push_back({"Leitweg-ID im CII",
                     public_buyer,
                     {
                         {"//ram:BuyerReference", "/inv:Invoice/cbc:BuyerReference", "04011000-12345-67"},
                         {"//ram:GuidelineSpecifiedDocumentContextParameter/ram:ID", "/inv:Invoice/cbc:CustomizationID",
                          "urn:cen.eu:en16931:2017#compliant#urn:xeinkauf.de:kosit:xrechnung_3.0"},
                     },
                     {}});

    InvoiceSheet service = base;
    service.period_start = QDate(2025, 2, 1);
    service.period_end = QDate(2025, 2, 28);
    service.note = "Leistungszeitraum wie vereinbart";
    service.note_subject_code = "AAI";
    // The mapping's fixed note is expected first and the cell's note second. In the UBL, the
    // subject code goes in front of the text between hashes.
    service.mapping_notes = "notes:\n- {text: Gemäß § 19 UStG wird keine Umsatzsteuer berechnet., subject_code: TXD}\n";
    service.contract = "V-2025-7";
    service.project = "P-Rathaus";
    service.accounting_reference = "4711-100";
    service.payment_terms = "Zahlbar innerhalb von 30 Tagen.";
    service.skonto_days = 14;
    // 0.02 is read as 2 %. The expected terms text ends with the skonto line and its own trailing
    // newline. On the page, 2 % of 226.10 is 4.522, shown as 4,52.
    service.skonto_percent = 0.02;
    cases.push_back({"Zeitraum, Hinweise, Verweise und Skonto",
                     service,
                     {
                         {"//ram:BillingSpecifiedPeriod/ram:StartDateTime/udt:DateTimeString", nullptr, "20250201"},
                         {nullptr, "/inv:Invoice/cac:InvoicePeriod/cbc:StartDate", "2025-02-01"},
                         {"//ram:BillingSpecifiedPeriod/ram:EndDateTime/udt:DateTimeString", nullptr, "20250228"},
                         {nullptr, "/inv:Invoice/cac:InvoicePeriod/cbc:EndDate", "2025-02-28"},
                         {"count(//ram:IncludedNote)", "count(/inv:Invoice/cbc:Note)", "2"},
                         {"//ram:IncludedNote[1]/ram:SubjectCode", nullptr, "TXD"},
                         {"//ram:IncludedNote[2]/ram:Content", nullptr, "Leistungszeitraum wie vereinbart"},
                         {nullptr, "/inv:Invoice/cbc:Note[2]", "#AAI#Leistungszeitraum wie vereinbart"},
                         {"//ram:ContractReferencedDocument/ram:IssuerAssignedID",
                          "/inv:Invoice/cac:ContractDocumentReference/cbc:ID", "V-2025-7"},
                         {"//ram:SpecifiedProcuringProject/ram:ID", "/inv:Invoice/cac:ProjectReference/cbc:ID",
                          "P-Rathaus"},
                         {"//ram:ReceivableSpecifiedTradeAccountingAccount/ram:ID", "/inv:Invoice/cbc:AccountingCost",
                          "4711-100"},
                         {"//ram:SpecifiedTradePaymentTerms/ram:Description", "/inv:Invoice/cac:PaymentTerms/cbc:Note",
                          "Zahlbar innerhalb von 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2.00#\n"},
                     },
                     {"Leistungszeitraum: 01.02.2025 – 28.02.2025", "Gemäß § 19 UStG wird keine Umsatzsteuer",
                      "Leistungszeitraum wie vereinbart",
                      "Skonto: 2 % bei Zahlung innerhalb von 14 Tagen (4,52 EUR)."}});

    InvoiceSheet small_business = base;
    // With no VAT id and only a tax number, the expected result has the number under scheme FC and
    // no VA or VAT registration for the seller.
    small_business.seller_vat_id = false;
    small_business.seller_tax_number = "201/123/45678";
    cases.push_back({"Steuernummer statt USt-IdNr.",
                     small_business,
                     {
                         {"//ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID[@schemeID='FC']",
                          "//cac:AccountingSupplierParty//cac:PartyTaxScheme[cac:TaxScheme/cbc:ID='FC']/cbc:CompanyID",
                          "201/123/45678"},
                         {"count(//ram:SellerTradeParty/ram:SpecifiedTaxRegistration/ram:ID[@schemeID='VA'])",
                          "count(//cac:AccountingSupplierParty//cac:PartyTaxScheme[cac:TaxScheme/cbc:ID='VAT'])", "0"},
                     },
                     {"Steuernummer: 201/123/45678 · Registereintrag: HRB 12345"}});
    return cases;
}

std::vector<Case> payment_cases()
{
    InvoiceSheet base;
    base.lines = {{"Beratung", 2, 95, "h", {}, ""}};
    // The opening words of the page's request for a transfer reference. Cases paid without a
    // transfer list it under not_on_page.
    const QString transfer_hint = QStringLiteral("Bitte geben Sie bei der Überweisung");

    std::vector<Case> cases;
    InvoiceSheet periods = base;
    // The ninth and tenth initializers are the line's period. The second line has a start only, so
    // neither file may hold an end date for it, and the page says "ab". A header period must not
    // appear.
    periods.lines = {{"Wartung Februar", 1, 100, "", {}, "", {}, "", QDate(2025, 2, 1), QDate(2025, 2, 28)},
                     {"Wartung ab März", 1, 90, "", {}, "", {}, "", QDate(2025, 3, 1)}};
    cases.push_back(
        {"Leistungszeitraum je Position",
         periods,
         {
             {"//ram:IncludedSupplyChainTradeLineItem[1]//ram:BillingSpecifiedPeriod/ram:StartDateTime/"
              "udt:DateTimeString",
              nullptr, "20250201"},
             {"//ram:IncludedSupplyChainTradeLineItem[1]//ram:BillingSpecifiedPeriod/ram:EndDateTime/"
              "udt:DateTimeString",
              nullptr, "20250228"},
             {nullptr, "/inv:Invoice/cac:InvoiceLine[1]/cac:InvoicePeriod/cbc:StartDate", "2025-02-01"},
             {nullptr, "/inv:Invoice/cac:InvoiceLine[1]/cac:InvoicePeriod/cbc:EndDate", "2025-02-28"},
             {"count(//ram:IncludedSupplyChainTradeLineItem[2]//ram:BillingSpecifiedPeriod/ram:EndDateTime)",
              "count(/inv:Invoice/cac:InvoiceLine[2]/cac:InvoicePeriod/cbc:EndDate)", "0"},
             {nullptr, "/inv:Invoice/cac:InvoiceLine[2]/cac:InvoicePeriod/cbc:StartDate", "2025-03-01"},
             {"count(//ram:ApplicableHeaderTradeSettlement/ram:BillingSpecifiedPeriod)",
              "count(/inv:Invoice/cac:InvoicePeriod)", "0"},
         },
         {"Leistungszeitraum: 01.02.2025 – 28.02.2025", "Leistungszeitraum: ab 01.03.2025"}});

    InvoiceSheet factoring = base;
    // A buyer identifier with its scheme, and a separate payee. The page still shows the seller's
    // own account.
    factoring.buyer_identifier = "4000001123452";
    factoring.buyer_identifier_scheme = "0088";
    factoring.payee_name = "Nord Factoring AG";
    factoring.payee_id = "NF-2291";
    factoring.payee_company_id = "HRB 55123";
    cases.push_back({"Zahlungsempfänger und Kennung des Kunden",
                     factoring,
                     {
                         {"//ram:BuyerTradeParty/ram:GlobalID",
                          "//cac:AccountingCustomerParty//cac:PartyIdentification/cbc:ID", "4000001123452"},
                         {"//ram:BuyerTradeParty/ram:GlobalID/@schemeID",
                          "//cac:AccountingCustomerParty//cac:PartyIdentification/cbc:ID/@schemeID", "0088"},
                         {"//ram:PayeeTradeParty/ram:Name", "/inv:Invoice/cac:PayeeParty/cac:PartyName/cbc:Name",
                          "Nord Factoring AG"},
                         {"//ram:PayeeTradeParty/ram:ID", "/inv:Invoice/cac:PayeeParty/cac:PartyIdentification/cbc:ID",
                          "NF-2291"},
                         {"//ram:PayeeTradeParty/ram:SpecifiedLegalOrganization/ram:ID",
                          "/inv:Invoice/cac:PayeeParty/cac:PartyLegalEntity/cbc:CompanyID", "HRB 55123"},
                     },
                     {"Zahlungsempfänger: Nord Factoring AG", "IBAN: DE02120300000000202051 | BIC: BYLADEM1001"}});

    InvoiceSheet debit = base;
    // The German name is expected to map to code 59. The debited account is written with spaces
    // and expected without them. No payee account may appear.
    debit.payment_means_code = "SEPA-Lastschrift";
    debit.mandate_reference = "MANDAT-2025-17";
    debit.debited_account = "DE02 1001 0010 0006 8201 01";
    debit.seller_creditor_id = "DE98ZZZ09999999999";
    // The customer number is expected as the buyer's ID in both files and as "Kundennummer" on the
    // page.
    debit.buyer_id = "K-17";
    cases.push_back(
        {"SEPA-Lastschrift",
         debit,
         {
             {"//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode",
              "/inv:Invoice/cac:PaymentMeans/cbc:PaymentMeansCode", "59"},
             {"//ram:CreditorReferenceID",
              "//cac:AccountingSupplierParty//cac:PartyIdentification/cbc:ID[@schemeID='SEPA']", "DE98ZZZ09999999999"},
             {"//ram:SpecifiedTradePaymentTerms/ram:DirectDebitMandateID",
              "//cac:PaymentMeans/cac:PaymentMandate/cbc:ID", "MANDAT-2025-17"},
             {"//ram:PayerPartyDebtorFinancialAccount/ram:IBANID",
              "//cac:PaymentMandate/cac:PayerFinancialAccount/cbc:ID", "DE02100100100006820101"},
             {"count(//ram:PayeePartyCreditorFinancialAccount)", "count(//cac:PayeeFinancialAccount)", "0"},
             // The customer number is the buyer's identifier in both files.
             {"//ram:BuyerTradeParty/ram:ID", "//cac:AccountingCustomerParty//cac:PartyIdentification/cbc:ID", "K-17"},
         },
         {"Der Betrag von 226,10 EUR wird am 13.04.2025 per SEPA-Lastschrift von Ihrem Konto "
          "DE02100100100006820101 eingezogen.",
          "Mandatsreferenz: MANDAT-2025-17 · Gläubiger-ID: DE98ZZZ09999999999", "Kundennummer: K-17"},
         {transfer_hint}});

    InvoiceSheet card = base;
    card.payment_means_code = "54";
    // Only the last four digits are expected in the files and on the page, not the masked prefix.
    card.card_number = "**** 4242";
    card.card_holder = "Erika Beispiel";
    cases.push_back({"Kreditkarte",
                     card,
                     {
                         {"//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode",
                          "/inv:Invoice/cac:PaymentMeans/cbc:PaymentMeansCode", "54"},
                         {"//ram:ApplicableTradeSettlementFinancialCard/ram:ID",
                          "//cac:CardAccount/cbc:PrimaryAccountNumberID", "4242"},
                         {"//ram:ApplicableTradeSettlementFinancialCard/ram:CardholderName",
                          "//cac:CardAccount/cbc:HolderName", "Erika Beispiel"},
                         {"count(//ram:PayeePartyCreditorFinancialAccount)", "count(//cac:PayeeFinancialAccount)", "0"},
                     },
                     {"Der Betrag von 226,10 EUR wird Ihrer Karte mit der Endung 4242 belastet.",
                      "Karteninhaber: Erika Beispiel"},
                     {transfer_hint}});

    InvoiceSheet accounts = base;
    // One account in addition to the seller's own IBAN, with a holder of its own.
    accounts.seller_accounts = {{QStringLiteral("DE02100100100006820101"), QStringLiteral("PBNKDEFF"),
                                 QStringLiteral("Postbank"), QStringLiteral("Müller Holding KG")}};
    const std::string cii_means = "//ram:SpecifiedTradeSettlementPaymentMeans";
    const std::string ubl_means = "/inv:Invoice/cac:PaymentMeans";
    // Static, because each Field keeps a bare c_str() pointer that is read after payment_cases
    // returns; local strings would be gone by then. They are built only on the first call.
    static const std::string second_iban[] = {cii_means + "[2]/ram:PayeePartyCreditorFinancialAccount/ram:IBANID",
                                              ubl_means + "[2]/cac:PayeeFinancialAccount/cbc:ID"};
    static const std::string first_iban[] = {cii_means + "[1]/ram:PayeePartyCreditorFinancialAccount/ram:IBANID",
                                             ubl_means + "[1]/cac:PayeeFinancialAccount/cbc:ID"};
    static const std::string second_bic[] = {
        cii_means + "[2]/ram:PayeeSpecifiedCreditorFinancialInstitution/ram:BICID",
        ubl_means + "[2]/cac:PayeeFinancialAccount/cac:FinancialInstitutionBranch/cbc:ID"};
    // The account name is the holder: the seller's name, or the holder the configuration gives.
    static const std::string first_holder[] = {cii_means + "[1]/ram:PayeePartyCreditorFinancialAccount/ram:AccountName",
                                               ubl_means + "[1]/cac:PayeeFinancialAccount/cbc:Name"};
    static const std::string second_holder[] = {cii_means + "[2]/ram:PayeePartyCreditorFinancialAccount/ram:AccountName",
                                                ubl_means + "[2]/cac:PayeeFinancialAccount/cbc:Name"};
    // Two payment means are expected, each coded 58. On the page, the holder is named only for the
    // account whose holder differs from the seller, as not_on_page requires.
    cases.push_back({"Zwei Konten",
                     accounts,
                     {
                         {"count(//ram:SpecifiedTradeSettlementPaymentMeans)", "count(/inv:Invoice/cac:PaymentMeans)",
                          "2"},
                         {"//ram:SpecifiedTradeSettlementPaymentMeans[2]/ram:TypeCode",
                          "/inv:Invoice/cac:PaymentMeans[2]/cbc:PaymentMeansCode", "58"},
                         {first_iban[0].c_str(), first_iban[1].c_str(), "DE02120300000000202051"},
                         {second_iban[0].c_str(), second_iban[1].c_str(), "DE02100100100006820101"},
                         {second_bic[0].c_str(), second_bic[1].c_str(), "PBNKDEFF"},
                         {first_holder[0].c_str(), first_holder[1].c_str(), "Müller Werkstätten GmbH"},
                         {second_holder[0].c_str(), second_holder[1].c_str(), "Müller Holding KG"},
                     },
                     {"IBAN: DE02120300000000202051 | BIC: BYLADEM1001",
                      "Kontoinhaber: Müller Holding KG | IBAN: DE02100100100006820101 | BIC: PBNKDEFF", transfer_hint},
                     {"Kontoinhaber: Müller Werkstätten GmbH"}});

    // Without terms the due date stands in them, in one German form in both files.
    cases.push_back({"Fällig ohne Zahlungsbedingungen",
                     base,
                     {
                         {"//ram:SpecifiedTradePaymentTerms/ram:Description", "/inv:Invoice/cac:PaymentTerms/cbc:Note",
                          "Fällig am 13.04.2025"},
                     },
                     {"Fälligkeitsdatum: 13.04.2025"}});

    // No due date: the delivery date must not stand in for it, so the terms carry the payment.
    InvoiceSheet undated = base;
    // C2 stays empty, so no due date may appear in either file. The page is expected to show the
    // terms instead.
    undated.due_date = false;
    undated.payment_terms = "Zahlbar sofort ohne Abzug.";
    cases.push_back({"Ohne Fälligkeitsdatum",
                     undated,
                     {
                         {"count(//ram:DueDateDateTime)", "count(/inv:Invoice/cbc:DueDate)", "0"},
                         {"//ram:SpecifiedTradePaymentTerms/ram:Description", "/inv:Invoice/cac:PaymentTerms/cbc:Note",
                          "Zahlbar sofort ohne Abzug."},
                     },
                     {"Zahlungsbedingungen: Zahlbar sofort ohne Abzug."}});

    // A refund in cash: no account anywhere, and the due date still in the credit note.
    InvoiceSheet refund = base;
    // The preceding invoice gets no date. The seller has no IBAN, and "Bar" is expected to map to
    // 10. "IBAN" must not appear anywhere on the page, while the due date stays in both files.
    refund.document_type = "Gutschrift";
    refund.preceding_invoice_number = "RE-2025-0090";
    refund.seller_iban = false;
    refund.payment_means_code = "Bar";
    cases.push_back({"Gutschrift ohne IBAN",
                     refund,
                     {
                         {"//ram:SpecifiedTradeSettlementPaymentMeans/ram:TypeCode",
                          "/cn:CreditNote/cac:PaymentMeans/cbc:PaymentMeansCode", "10"},
                         {"//ram:DueDateDateTime/udt:DateTimeString", nullptr, "20250413"},
                         {nullptr, "/cn:CreditNote/cac:PaymentMeans/cbc:PaymentDueDate", "2025-04-13"},
                     },
                     {"Zahlungsart: Barzahlung"},
                     {transfer_hint, QStringLiteral("IBAN")}});
    return cases;
}

}  // namespace

TEST(InvoiceContent, RatesAllowancesChargesAndPrepaidReachBothXmlsAndThePage)
{
    // Every case runs in one test; SCOPED_TRACE tells them apart.
    run_cases(cases());
}

// Every document type, credit notes and corrections with their invoice, the Leitweg-ID in both
// syntaxes (the PDF then declares the XRechnung level), and a seller known by tax number only.
TEST(InvoiceContent, DocumentTypesReferencesAndSellerIdentifiers)
{
    run_cases(document_cases());
    // Separate from the cases because it checks raw PDF bytes: a Leitweg-ID makes the PDF declare
    // the XRECHNUNG conformance level.
    InvoiceSheet public_buyer;
    public_buyer.lines = {{"Beratung", 1, 100, "h", {}, ""}};
    public_buyer.leitweg_id = "04011000-12345-67";
    QTemporaryDir dir;
    EXPECT_TRUE(convert_sheet(public_buyer, dir.path()).pdf.contains("<fx:ConformanceLevel>XRECHNUNG</fx:ConformanceLevel>"));
}

// Without a letterhead the page itself names the seller: a sender line above the buyer and a
// footer with address, tax identifiers, register entry, contact and bank.
TEST(InvoiceContent, PageWithoutLetterheadNamesTheSeller)
{
    InvoiceSheet sheet;
    sheet.lines = {{"Beratung", 1, 100, "h", {}, ""}};
    QTemporaryDir dir;
    // Nothing beyond the fixed data is set, so the seller appears on the page only through the own
    // layout.
    const ConvertedInvoice converted = convert_sheet(sheet, dir.path());
    const QStringList page = collapse_blanks(converted.page_text).split(u'\n');
    const QStringList expected{
        QStringLiteral("Müller Werkstätten GmbH · Hauptstraße 5 · 10115 Berlin"),
        QStringLiteral("USt-IdNr.: DE123456789 · Registereintrag: HRB 12345"),
        QStringLiteral("Kontakt: Erika Muster · Tel.: +49 30 1234567 · E-Mail: rechnung@mueller-werkstaetten.de"),
        QStringLiteral("Testbank · IBAN: DE02120300000000202051 · BIC: BYLADEM1001"),
    };
    for (const QString& line : expected) {
        // The address stands twice: as sender line and in the footer.
        EXPECT_EQ(std::count_if(page.begin(), page.end(), [&line](const QString& l) { return l.contains(line); }),
                  line == expected.first() ? 2 : 1)
            << line.toStdString() << "\n"
            << converted.page_text.toStdString();
    }
    // The sender line's first appearance must come before the buyer's name, putting it above the
    // address block.
    EXPECT_LT(converted.page_text.indexOf(expected.first()),
              converted.page_text.indexOf(QStringLiteral("Stadtverwaltung Köln")));
    // Without a Leitweg-ID, the PDF is expected to declare EN 16931.
    EXPECT_TRUE(converted.pdf.contains("<fx:ConformanceLevel>EN 16931</fx:ConformanceLevel>"));
}

// Line periods, buyer identifier and payee, and each way of paying: credit transfer to several
// accounts, SEPA direct debit, card, cash; due dates only where the workbook gives one.
TEST(InvoiceContent, LinePeriodsPayeeAndPaymentMeans)
{
    // Same procedure as the other case lists.
    run_cases(payment_cases());
}
