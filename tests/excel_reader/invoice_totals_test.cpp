/*
 * Table-driven tests of the invoice total helpers: filling in net, VAT and gross from lines or
 * given figures, the validation notes, tax-category handling, and the cross-checks run by
 * _finish_totals. Decimals are compared through their string form, so scale matters ("0" differs
 * from "0.00"), and notes are compared by their exact German text. _calculate_totals runs before
 * _apply_tax_category, because the tax tests start from the 19 % VAT it computes.
 */
#include "excel_reader/invoice_totals.h"

#include "invoice_fixtures.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::dec;

namespace {

// Note expected when the rate is 0 but the category is the standard one.
const QString ZERO_RATE_WARNING = QStringLiteral(
    "USt-Satz ist 0 %, Steuerkategorie aber „Normalsatz“ – bei Reverse Charge unter Einstellungen › Mapping › "
    "Steuerkategorie „AE“ wählen (sonst Fehler BR-S-05).");
// Note for a reverse-charge invoice whose buyer has no VAT id.
const QString REVERSE_CHARGE_WARNING =
    QStringLiteral("Reverse Charge: USt-IdNr. des Kunden fehlt – in der eRechnung Pflicht (BR-AE-02).");

// Note for a zero-rate category whose rate or VAT amount from Excel was not 0.
QString category_warning(const char* category)
{
    return QStringLiteral("Steuerkategorie %1: USt-Satz/-Betrag in Excel ist nicht 0 – für die eRechnung wird 0 % "
                          "verwendet.")
        .arg(QLatin1String(category));
}

// One line per figure, numbered from 1, with quantity 1 and the figure passed twice; no rate or
// category is set on the lines.
Invoice with_lines(std::initializer_list<const char*> totals)
{
    Invoice invoice;
    int position = 1;
    for (const char* total : totals) {
        invoice.line_items.append(LineItem(position++, Decimal(1), "Stk", "", "Leistung", dec(total), dec(total)));
    }
    return invoice;
}

}  // namespace

TEST(InvoiceTotals, FillsOnlyWhatTheWorkbookLeftOut)
{
    struct Case {
        const char* name;
        Invoice invoice;
        const char* net;
        const char* vat;
        const char* gross;
    };
    const auto given = [](Invoice invoice, const char* net, const char* vat, const char* gross, const char* rate) {
        invoice.net_total = dec(net);
        invoice.vat_amount = dec(vat);
        invoice.gross_total = dec(gross);
        invoice.vat_rate = dec(rate);
        return invoice;
    };
    // Worked numbers: 150.00 at 19 % is 28.50, and 100.10 × 19 % = 19.019 rounds to 19.02. The
    // exact ties 0.095 and 0.045 go to the even cent, giving 0.10 and 0.04. A given net, VAT or
    // gross is kept even where the lines or the rate say otherwise, as with 100.00 net beside
    // 90.00 of lines, or 118.99 gross beside 119.00.
    const Case cases[] = {
        {"all from lines", with_lines({"100.00", "50.00"}), "150.00", "28.50", "178.50"},
        {"given net kept", given(with_lines({"90.00"}), "100.00", "0", "0", "19"), "100.00", "19.00", "119.00"},
        {"given VAT kept", given(Invoice(), "100.00", "20.00", "0", "19"), "100.00", "20.00", "120.00"},
        {"given gross kept", given(Invoice(), "100.00", "19.00", "118.99", "19"), "100.00", "19.00", "118.99"},
        {"VAT rounds half-even up", given(Invoice(), "100.10", "0", "0", "19"), "100.10", "19.02", "119.12"},
        {"tie to even 0.10", given(Invoice(), "0.50", "0", "0", "19"), "0.50", "0.10", "0.60"},
        {"tie to even 0.04", given(Invoice(), "0.30", "0", "0", "15"), "0.30", "0.04", "0.34"},
        {"rate 0: no VAT, gross is the net", given(Invoice(), "100.00", "0", "0", "0"), "100.00", "0", "100.00"},
        {"nothing at all", Invoice(), "0", "0", "0"},
    };
    for (const Case& c : cases) {
        Invoice invoice = c.invoice;
        _calculate_totals(invoice);
        EXPECT_EQ(invoice.net_total.to_string(), QLatin1String(c.net)) << c.name;
        EXPECT_EQ(invoice.vat_amount.to_string(), QLatin1String(c.vat)) << c.name;
        EXPECT_EQ(invoice.gross_total.to_string(), QLatin1String(c.gross)) << c.name;
    }
}

TEST(InvoiceTotals, ValidatePutsTheMissingEssentialsBeforeTheReadingNotesAndLogsThem)
{
    test::LogCapture log;
    Invoice invoice;
    // A note made while reading, such as a date that could not be read, is kept behind them.
    invoice.parse_warnings << QStringLiteral("Datum in Zelle B2 ('gestern') ist nicht lesbar");
    _validate(invoice);
    const QStringList expected = {
        QStringLiteral("Rechnungsnummer fehlt – Zell-Mapping prüfen"),
        QStringLiteral("Rechnungsdatum fehlt – Zell-Mapping prüfen"),
        QStringLiteral("Kundenname fehlt – Zell-Mapping prüfen"),
        QStringLiteral("Gesamtbetrag ist 0 – Zell-Mapping prüfen"),
    };
    // The four notes about missing essentials come first, and the note from reading follows them.
    EXPECT_EQ(invoice.parse_warnings,
              expected + QStringList{QStringLiteral("Datum in Zelle B2 ('gestern') ist nicht lesbar")});
    // Only the newly added notes are logged, as one line in the form ['a', 'b'].
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("WARNING: Mapping-Warnungen: ['%1']").arg(expected.join("', '"))});

    Invoice complete = test::complete_invoice();
    log.records.clear();
    // A complete invoice adds no note and logs nothing.
    _validate(complete);
    EXPECT_TRUE(complete.parse_warnings.isEmpty());
    EXPECT_TRUE(log.records.isEmpty());
}

TEST(InvoiceTotals, TaxCategory)
{
    struct Case {
        const char* name;
        TaxMapping tax;
        bool buyer_vat_id;
        QStringList warnings;
        const char* category;
        const char* reason;
        const char* code;
        const char* rate;
        const char* vat;
        const char* gross;
    };
    // Category, reason and code as given; the exemptions list stays empty.
    const auto tax = [](const char* category, const char* reason = "", const char* code = "") {
        return TaxMapping{QString::fromUtf8(category), QString::fromUtf8(reason), QString::fromUtf8(code), {}};
    };
    // Each case starts from 60.00 + 40.00 = 100.00 with 19.00 VAT. A zero-rate category forces the
    // rate and VAT to 0 and the gross to 100.00, with a note because Excel's VAT was not 0. Codes
    // are trimmed and uppercased (" ae " becomes AE, "g" becomes G). Standard reasons and codes
    // fill in where none is given, and a given reason replaces only the reason. Z gets neither,
    // while X and L keep 19 % without a note.
    const Case cases[] = {
        {"standard", tax("S"), false, {}, "S", "", "", "19", "19.00", "119.00"},
        {"reverse charge without buyer VAT id", tax("AE"), false, {category_warning("AE"), REVERSE_CHARGE_WARNING},
         "AE", "Steuerschuldnerschaft des Leistungsempfängers", "VATEX-EU-AE", "0", "0", "100.00"},
        {"reverse charge with buyer VAT id", tax("AE"), true, {category_warning("AE")}, "AE",
         "Steuerschuldnerschaft des Leistungsempfängers", "VATEX-EU-AE", "0", "0", "100.00"},
        {"own reason keeps the standard code", tax("AE", "Reverse Charge nach § 13b UStG"), true,
         {category_warning("AE")}, "AE", "Reverse Charge nach § 13b UStG", "VATEX-EU-AE", "0", "0", "100.00"},
        {"exempt without code", tax("E"), false, {category_warning("E")}, "E", "Steuerbefreit", "", "0", "0", "100.00"},
        {"exempt with code", tax("E", "", "VATEX-EU-132"), false, {category_warning("E")}, "E", "Steuerbefreit",
         "VATEX-EU-132", "0", "0", "100.00"},
        {"lower case with blanks", tax(" ae "), true, {category_warning("AE")}, "AE",
         "Steuerschuldnerschaft des Leistungsempfängers", "VATEX-EU-AE", "0", "0", "100.00"},
        // Zero-rated and not-taxable categories compute no VAT either; those that need a reason get one.
        {"zero rated has no reason", tax("Z"), false, {category_warning("Z")}, "Z", "", "", "0", "0", "100.00"},
        {"intra-community supply", tax("K"), true, {category_warning("K")}, "K",
         "Steuerfreie innergemeinschaftliche Lieferung", "VATEX-EU-IC", "0", "0", "100.00"},
        {"export", tax("g"), false, {category_warning("G")}, "G", "Steuerfreie Ausfuhrlieferung", "VATEX-EU-G", "0",
         "0", "100.00"},
        {"not subject to VAT", tax("O"), false, {category_warning("O")}, "O", "Nicht steuerbar", "VATEX-EU-O", "0",
         "0", "100.00"},
        // A code the rules do not know is only stored; the rule check names it.
        {"unknown code passes through", tax("X"), false, {}, "X", "", "", "19", "19.00", "119.00"},
        {"Canary Islands keep their rate", tax("L"), false, {}, "L", "", "", "19", "19.00", "119.00"},
    };
    for (const Case& c : cases) {
        Invoice invoice = with_lines({"60.00", "40.00"});
        // A non-empty buyer tax id is what keeps the reverse-charge note away in the AE cases.
        if (c.buyer_vat_id) {
            invoice.buyer.tax_id = QStringLiteral("ATU12345678");
        }
        _calculate_totals(invoice);
        _apply_tax_category(invoice, c.tax);
        EXPECT_EQ(invoice.parse_warnings, c.warnings) << c.name;
        EXPECT_EQ(invoice.vat_category, QLatin1String(c.category)) << c.name;
        EXPECT_EQ(invoice.vat_exemption_reason, QString::fromUtf8(c.reason)) << c.name;
        EXPECT_EQ(invoice.vat_exemption_code, QLatin1String(c.code)) << c.name;
        EXPECT_EQ(invoice.vat_rate.to_string(), QLatin1String(c.rate)) << c.name;
        EXPECT_EQ(invoice.vat_amount.to_string(), QLatin1String(c.vat)) << c.name;
        EXPECT_EQ(invoice.gross_total.to_string(), QLatin1String(c.gross)) << c.name;
        // Each line's rate is set to the invoice rate as well.
        for (const LineItem& line : std::as_const(invoice.line_items)) {
            EXPECT_EQ(line.vat_rate.to_string(), QLatin1String(c.rate)) << c.name;
        }
    }
}

TEST(InvoiceTotals, ZeroRateWarnsOnlyForTheStandardCategory)
{
    // Rate 0 under the default mapping is treated as the standard category and draws
    // ZERO_RATE_WARNING.
    Invoice standard;
    standard.vat_rate = Decimal();
    _apply_tax_category(standard, TaxMapping{});
    EXPECT_EQ(standard.parse_warnings, QStringList{ZERO_RATE_WARNING});

    // An exempt invoice already at rate 0 gets no note, not even the category note.
    Invoice exempt;
    exempt.vat_rate = Decimal();
    exempt.net_total = dec("100.00");
    _apply_tax_category(exempt, TaxMapping{QStringLiteral("E"), {}, {}, {}});
    EXPECT_TRUE(exempt.parse_warnings.isEmpty());

    Invoice reverse_charge;
    reverse_charge.vat_rate = Decimal();
    // Only company_id is set and tax_id stays empty, yet this invoice draws no note either.
    reverse_charge.buyer.company_id = QStringLiteral("HRB 4711");
    _apply_tax_category(reverse_charge, TaxMapping{QStringLiteral("AE"), {}, {}, {}});
    EXPECT_TRUE(reverse_charge.parse_warnings.isEmpty());
}

// Lines of their own rates and categories: VAT per group, zero-rated categories forced to 0 with a
// note, and exemption reasons for every exempt category that appears.
TEST(InvoiceTotals, LinesOfSeveralRatesAndCategories)
{
    Invoice invoice = with_lines({"100.00", "50.00", "30.00", "20.00"});
    invoice.line_items[0].vat_rate = Decimal(7);
    invoice.line_items[2].vat_category = QStringLiteral("K");
    invoice.line_items[3].vat_category = QStringLiteral("E");
    invoice.line_items[3].vat_rate = Decimal();
    AllowanceCharge shipping;
    shipping.is_charge = true;
    shipping.amount = dec("10.00");
    shipping.vat_rate = Decimal(19);
    invoice.allowances_charges.append(shipping);

    _calculate_totals(invoice);
    // Before the categories: 100 at 7 %, 50 + 10 at 19 %, 30 at 19 % (K), 20 at 0 % (E).
    EXPECT_EQ(invoice.net_total.to_string(), "200.00");
    // VAT is 7.00 + (50 + 10) × 19 % = 11.40 + 30 × 19 % = 5.70, giving 24.10. Net is the 200.00
    // of the lines, and gross adds the 10.00 charge: 200.00 + 10.00 + 24.10 = 234.10.
    EXPECT_EQ(invoice.vat_amount.to_string(), "24.10");
    EXPECT_EQ(invoice.gross_total.to_string(), "234.10");

    TaxMapping tax;
    // Supplies the reason for category E; K gets its standard code without an entry here.
    tax.exemptions.emplace_back(QStringLiteral("E"), VatExemption{QStringLiteral("Steuerfrei nach § 4 Nr. 14 UStG"), {}});
    _apply_tax_category(invoice, tax);
    // K forced to 0 notes its position and the buyer's missing VAT id. E draws no note, since its
    // rate is already 0.
    EXPECT_EQ(invoice.parse_warnings,
              QStringList({QStringLiteral("Position 3: Steuerkategorie K verlangt 0 % – der USt-Satz 19 % aus Excel "
                                          "wird nicht verwendet."),
                           QStringLiteral("Innergemeinschaftliche Lieferung: USt-IdNr. des Kunden fehlt – in der "
                                          "eRechnung Pflicht (BR-IC-02).")}));
    EXPECT_EQ(invoice.line_items[2].vat_rate, Decimal());
    // Dropping K's 5.70 gives 24.10 − 5.70 = 18.40 and a gross of 228.40.
    EXPECT_EQ(invoice.vat_amount.to_string(), "18.40");
    EXPECT_EQ(invoice.gross_total.to_string(), "228.40");
    EXPECT_EQ(invoice.vat_exemptions.value(QStringLiteral("K")).code, "VATEX-EU-IC");
    EXPECT_EQ(invoice.vat_exemptions.value(QStringLiteral("E")).reason, "Steuerfrei nach § 4 Nr. 14 UStG");
    // With exemptions kept per category, the invoice-wide reason stays empty.
    EXPECT_TRUE(invoice.vat_exemption_reason.isEmpty());
}

TEST(InvoiceTotals, CrossChecksNameBothFigures)
{
    // Adds a 10.00 document charge at 19 %.
    const auto with_charge = [](Invoice invoice) {
        AllowanceCharge shipping;
        shipping.is_charge = true;
        shipping.amount = dec("10.00");
        shipping.vat_rate = Decimal(19);
        invoice.allowances_charges.append(shipping);
        return invoice;
    };
    struct Case {
        const char* name;
        Invoice invoice;
        bool rate_read;
        const char* category;
        QStringList notes;
    };
    const auto given = [](Invoice invoice, const char* net, const char* vat, const char* gross) {
        invoice.net_total = dec(net);
        invoice.vat_amount = dec(vat);
        invoice.gross_total = dec(gross);
        return invoice;
    };
    // 1000 × 0.045 = 45.00, which matches the amount.
    Invoice odd_line = with_lines({"45.00"});
    odd_line.line_items[0].quantity = dec("1000");
    odd_line.line_items[0].unit_price = dec("0.045");
    // 3 × 12.50 = 37.50, against 40.00 in the amount.
    Invoice wrong_line = with_lines({"40.00"});
    wrong_line.line_items[0].quantity = dec("3");
    wrong_line.line_items[0].unit_price = dec("12.50");
    // 10.00 at 19 % = 1.90 and 10.00 at 7 % = 0.70, 2.60 together.
    Invoice two_rates = with_lines({"10.00", "10.00"});
    two_rates.line_items[0].vat_rate = dec("19");
    two_rates.line_items[1].vat_rate = dec("7");
    // The 100.00 line at 19 % = 19.00 plus the charge at 7 %, 0.70, gives 19.70.
    Invoice shipped_at_7 = with_charge(with_lines({"100.00"}));
    shipped_at_7.allowances_charges[0].vat_rate = Decimal(7);
    // The 7 % line becomes exempt, so the VAT is 1.90 + 0.00 = 1.90.
    Invoice taxed_and_exempt = two_rates;
    taxed_and_exempt.line_items[1].vat_rate = Decimal();
    taxed_and_exempt.line_items[1].vat_category = QStringLiteral("E");
    // 3 × 12.50 = 37.50 less the 1.50 allowance is 36.00, which agrees with the amount.
    Invoice discounted_line = with_lines({"36.00"});
    discounted_line.line_items[0].quantity = dec("3");
    discounted_line.line_items[0].unit_price = dec("12.50");
    AllowanceCharge discount;
    discount.amount = dec("1.50");
    discounted_line.line_items[0].allowances_charges.append(discount);
    // With rate_read false and a single assumed rate, two notes follow; lines with rates of their
    // own or a zero-rate category bring neither. Example: net 100.00 with gross 120.00 is checked
    // against 100.00 + 19.00 = 119.00. The document charge enters the VAT basis: (100.00 + 10.00)
    // × 19 % = 20.90.
    const Case cases[] = {
        {"everything read and agreeing", given(Invoice(), "100.00", "19.00", "119.00"), true, "S", {}},
        {"price with three places makes the amount", given(odd_line, "45.00", "8.55", "53.55"), true, "S", {}},
        {"quantity times price is not the amount", given(wrong_line, "40.00", "7.60", "47.60"), true, "S",
         {"Position 1: Menge × Einzelpreis ergibt 37,50 €, in Excel stehen 40,00 € – Menge, Preis und Betrag der "
          "Position prüfen."}},
        {"gross is not net plus VAT", given(Invoice(), "100.00", "19.00", "120.00"), true, "S",
         {"Bruttobetrag in Zelle C4 (120,00 €) ist nicht Netto + USt (100,00 € + 19,00 € = 119,00 €) – in der eRechnung "
          "steht 119,00 €; Beträge in Excel prüfen."}},
        {"VAT a few cents off", given(Invoice(), "100.00", "19.05", "119.05"), true, "S",
         {"USt-Betrag in Zelle C3 (19,05 €) ist nicht 19 % von 100,00 € (19,00 €) – Steuersatz und Beträge in Excel "
          "prüfen."}},
        // Larger differences break an official rule; the rule check names them with it.
        {"VAT a euro off", given(Invoice(), "100.00", "20.00", "120.00"), true, "S", {}},
        {"rate and VAT assumed", given(Invoice(), "100.00", "0", "0"), false, "S",
         {"USt-Satz nicht in Excel gefunden – 19 % angenommen; gilt ein anderer Satz, Mapping › MwSt.-Satz % "
          "zuordnen, bei mehreren Sätzen Mapping › Positionen › MwSt.-Satz % je Position.",
          "USt-Betrag nicht in Excel gefunden – berechnet als 19 % von 100,00 € = 19,00 €."}},
        // Only what the category itself says: the rate it set aside, the buyer's missing VAT id.
        {"a zero-rated category assumes nothing", given(Invoice(), "100.00", "0", "100.00"), false, "AE",
         {category_warning("AE"), REVERSE_CHARGE_WARNING}},
        {"nothing to tax", Invoice(), false, "S", {"Gesamtbetrag ist 0 – Zell-Mapping prüfen"}},
        {"line discount is part of the amount", given(discounted_line, "36.00", "6.84", "42.84"), true, "S", {}},
        // Each rate is checked on its own: 19 % of all 20 € would flag every invoice of two rates.
        {"two rates agreeing", given(two_rates, "20.00", "2.60", "22.60"), false, "S", {}},
        {"two rates, VAT a few cents off", given(two_rates, "20.00", "2.65", "22.65"), true, "S",
         {"MwSt.-Betrag 2,65 € in Zelle C3 (Mapping › MwSt.-Betrag) ist nicht die Summe der MwSt. je Satz (19 %: "
          "1,90 €, 7 %: 0,70 € = 2,60 €) – Zelle oder Spalte „MwSt.-Satz % je Position“ prüfen"}},
        // The lines share one rate; the second rate is the shipping's, so its rate is where to look.
        {"one line rate and a shipping charge at another, VAT a few cents off",
         given(shipped_at_7, "100.00", "19.50", "129.50"), true, "S",
         {"MwSt.-Betrag 19,50 € in Zelle C3 (Mapping › MwSt.-Betrag) ist nicht die Summe der MwSt. je Satz (19 %: "
          "19,00 €, 7 %: 0,70 € = 19,70 €) – Zelle oder die MwSt.-Sätze der Rabatte und Zuschläge prüfen"}},
        {"an exempt line beside a taxed one names each category",
         given(taxed_and_exempt, "20.00", "2.20", "22.20"), true, "S",
         {"MwSt.-Betrag 2,20 € in Zelle C3 (Mapping › MwSt.-Betrag) ist nicht die Summe der MwSt. je Satz (19 % (S): "
          "1,90 €, 0 % (E): 0,00 € = 1,90 €) – Zelle oder Spalte „MwSt.-Satz % je Position“ prüfen"}},
        {"two rates, VAT computed", given(two_rates, "20.00", "0", "0"), true, "S",
         {"USt-Betrag nicht in Excel gefunden – berechnet je Steuersatz: 19 % von 10,00 € = 1,90 €; 7 % von "
          "10,00 € = 0,70 €; zusammen 2,60 €."}},
        {"document charge belongs to the basis", given(with_charge(Invoice()), "100.00", "20.90", "130.90"), true,
         "S", {}},
    };
    for (const Case& c : cases) {
        Invoice invoice = c.invoice;
        // Number, date and buyer are set so that validation adds no note of its own, apart from
        // the zero total in "nothing to tax".
        invoice.invoice_number = QStringLiteral("R-1");
        invoice.invoice_date = QDate(2025, 1, 1);
        invoice.buyer.name = QStringLiteral("Kunde");
        _finish_totals(invoice, c.rate_read, TaxMapping{QString::fromLatin1(c.category), {}, {}, {}},
                       [](QStringView key) {
                           return QStringLiteral("Zelle %1").arg(key == u"gross_total" ? QStringLiteral("C4")
                                                                                      : QStringLiteral("C3"));
                       });
        EXPECT_EQ(invoice.parse_warnings, c.notes) << c.name;
    }
}
