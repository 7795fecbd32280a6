/*
 * Builds a corpus of small invoice workbooks with XlsxBuilder and pairs each one with a mapping
 * written by hand. It then checks that MappingProposer's proposal makes ExcelReader read the same
 * Invoice as the hand mapping. The proposal is first rendered to commented YAML and parsed back.
 * measure() is the shared path: it proposes a mapping from the workbook alone, reads the workbook
 * with both mappings and one fixed seller, and compares the two invoices field by field through
 * differences(). The corpus test accepts only the differences a case lists in expected_misses, and
 * each of those must also appear in the proposal's not_found. The other tests run the same
 * comparison on workbooks kept in the source tree and check the commented YAML text itself.
 */
#include "excel_reader/excel_reader.h"
#include "excel_reader/mapping_proposer.h"
#include "platform/yaml_file.h"
#include "xlsx_builder.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace tabulon;
using tabulon::test::XlsxBuilder;

namespace {

// What a line column holds in the workbooks below.
enum class Col { Position, Description, Quantity, Unit, Price, Total, Rate, Discount };

// One column of the line table: the cell letter it is written to, the text put in the heading row,
// and which value of a SampleLine each line writes into it.
struct Column {
    const char* letter;
    const char* heading;
    Col holds;
};

// The rate is in percent (19, not 0.19); write_lines divides it by 100 only for the Rate cell,
// while the VAT sums use it as given.
struct SampleLine {
    const char* description;
    double quantity;
    const char* unit;
    double price;
    double rate;
};

// Three lines a craftsman, a consultant or a shop might bill; with `two_rates` the second one
// is at 7 %.
std::vector<SampleLine> sample_lines(bool two_rates)
{
    // Without a discount the line totals are 2 × 58 = 116, 12 × 7.5 = 90 and 1 × 35 = 35, so net
    // is 241. At one rate VAT is 45.79 and gross is 286.79. With two_rates, 7 % of 90 gives 6.30
    // and 19 % of 151 gives 28.69.
    return {{"Montage Heizkörper", 2, "Std", 58.0, 19},
            {"Kupferrohr 15 mm", 12, "m", 7.5, two_rates ? 7.0 : 19.0},
            {"Anfahrtspauschale", 1, "psch", 35, 19}};
}

// Net and VAT split by rate, as write_lines computes them; the totals blocks write these as the
// cached results of their formulas, so they are what both mappings should read as totals.
struct Sums {
    double net = 0;
    double vat7 = 0;
    double vat19 = 0;
    // Both parts are already rounded to cents by write_lines, so the VAT total is a sum of two
    // rounded amounts and not one rounding of the whole.
    double vat() const { return vat7 + vat19; }
    double gross() const { return net + vat(); }
};

// The heading row and three lines below it; amounts as formulas with their cached results.
Sums write_lines(XlsxBuilder& book, int heading_row, const std::vector<Column>& columns, bool two_rates,
                 double discount_percent = 0)
{
    // Headings go in heading_row, so each layout's line data starts one row lower; the hand
    // mappings' start_row is heading_row + 1 throughout.
    for (const Column& column : columns) {
        book.text((column.letter + QByteArray::number(heading_row)).constData(), column.heading);
    }
    // Finds the letter of the column that holds a given role, or an empty QByteArray if the layout
    // has no such column. Only the Total formula uses it, and every layout with a Total column
    // here also has Quantity and Price.
    const auto letter = [&columns](Col holds) -> QByteArray {
        for (const Column& column : columns) {
            if (column.holds == holds) {
                return column.letter;
            }
        }
        return {};
    };
    Sums sums;
    // Lines are written directly under the heading row; position numbers count from 1, independent
    // of the row.
    int row = heading_row + 1;
    int position = 1;
    for (const SampleLine& line : sample_lines(two_rates)) {
        const QByteArray r = QByteArray::number(row);
        // The discount reduces the stored amount. With 10 %, the first line gives 2 × 58 × 90 /
        // 100 = 104.4, the second 81 and the third 31.5, so net is 216.9.
        const double total = line.quantity * line.price * (100 - discount_percent) / 100;
        // Each line writes one cell per column of the layout, in layout order; roles absent from
        // the layout are simply not written.
        for (const Column& column : columns) {
            const QByteArray at = column.letter + r;
            switch (column.holds) {
            case Col::Position: book.number(at.constData(), position); break;
            case Col::Description: book.text(at.constData(), line.description); break;
            case Col::Quantity: book.number(at.constData(), line.quantity); break;
            case Col::Unit: book.text(at.constData(), line.unit); break;
            case Col::Price: book.number(at.constData(), line.price); break;
            // The rate is stored as a fraction with a percent format, so 19 becomes 0.19 shown as
            // 19%.
            case Col::Rate: book.number(at.constData(), line.rate / 100, "0%"); break;
            // The discount is written as the plain percentage (10, not 0.10), unlike the rate
            // column.
            case Col::Discount: book.number(at.constData(), discount_percent); break;
            case Col::Total:
                // The cell gets the formula Quantity × Price of the same row, e.g. "=C13*E13",
                // together with the computed total as its cached result.
                book.formula_number(at.constData(), ("=" + letter(Col::Quantity) + r + "*" + letter(Col::Price) + r).constData(),
                                    total);
                break;
            }
        }
        // Net sums the line totals unrounded; VAT is collected per rate, and only a rate of
        // exactly 7 goes to vat7, every other rate to vat19.
        sums.net += total;
        (line.rate == 7 ? sums.vat7 : sums.vat19) += total * line.rate / 100;
        ++row;
        ++position;
    }
    // Rounding to cents happens once per rate, after all lines are summed; for one rate 22.04 +
    // 17.1 + 6.65 gives 45.79.
    sums.vat7 = std::round(sums.vat7 * 100) / 100;
    sums.vat19 = std::round(sums.vat19 * 100) / 100;
    return sums;
}

// The six-column layout A to F that most cases use; the shop case copies it and appends a rate
// column G.
const std::vector<Column> CRAFT_COLUMNS{{"A", "Pos.", Col::Position},   {"B", "Bezeichnung", Col::Description},
                                        {"C", "Menge", Col::Quantity},  {"D", "Einheit", Col::Unit},
                                        {"E", "Einzelpreis", Col::Price}, {"F", "Gesamt", Col::Total}};

// Net, VAT and gross as a totals block: labels in `label`, amounts in `amount`, from `row`.
void write_totals(XlsxBuilder& book, const char* label, const char* amount, int row, const Sums& sums,
                  const char* net_label = "Netto", const char* vat_label = "MwSt. 19 %",
                  const char* gross_label = "Gesamtbetrag")
{
    // Turns a column letter and a row into a cell reference, e.g. ("F", 17) into "F17".
    const auto at = [](const char* column, int r) { return QByteArray(column) + QByteArray::number(r); };
    // The block takes three rows: net at row, VAT at row + 1 and gross at row + 2. The formula
    // texts are the same wherever the block lands; the amounts are the cached results from sums,
    // and the VAT cell holds both rates together.
    book.text(at(label, row).constData(), net_label).formula_number(at(amount, row).constData(), "=SUM(F10:F20)", sums.net);
    book.text(at(label, row + 1).constData(), vat_label)
        .formula_number(at(amount, row + 1).constData(), "=ROUND(F30*0.19,2)", sums.vat());
    book.text(at(label, row + 2).constData(), gross_label)
        .formula_number(at(amount, row + 2).constData(), "=F30+F31", sums.gross());
}

// A corpus entry. name serves as the file name and the trace label, write fills the builder, and
// hand_mapping is YAML text passed to ExcelMapping::from_yaml.
struct CorpusCase {
    const char* name;
    std::function<void(XlsxBuilder&)> write;
    const char* hand_mapping;
    // Fields the proposal is expected to miss and list as not found; empty when it should read
    // the same invoice as the hand mapping.
    QStringList expected_misses;
};

// Declared here so the test below can use the corpus, which is defined after it.
std::vector<CorpusCase> corpus();

// Both readings get the same seller, so seller data can never show up as a difference.
SellerConfig seller()
{
    SellerConfig config;
    config.name = QStringLiteral("Muster Haustechnik GmbH");
    config.street = QStringLiteral("Hauptstraße 5");
    config.postcode = QStringLiteral("10115");
    config.city = QStringLiteral("Berlin");
    config.tax_id = QStringLiteral("DE123456789");
    config.iban = QStringLiteral("DE02120300000000202051");
    return config;
}

// Absent dates become an empty string, so two absent dates compare equal while an absent and a
// present date differ.
QString date_text(const OptionalDate& date)
{
    return date ? date->toString(Qt::ISODate) : QString();
}

// The fields in which two readings of one workbook differ, each named by the mapping key that
// reads it.
QStringList differences(const Invoice& hand, const Invoice& proposed)
{
    QStringList keys;
    const auto check = [&keys](bool same, const char* key) {
        if (!same) {
            keys << QString::fromLatin1(key);
        }
    };
    check(hand.invoice_number == proposed.invoice_number, "invoice_number");
    check(date_text(hand.invoice_date) == date_text(proposed.invoice_date), "invoice_date");
    check(date_text(hand.due_date) == date_text(proposed.due_date), "due_date");
    check(date_text(hand.delivery_date) == date_text(proposed.delivery_date), "delivery_date");
    check(date_text(hand.period_start) == date_text(proposed.period_start), "period");
    check(date_text(hand.period_end) == date_text(proposed.period_end), "period");
    check(hand.order_reference == proposed.order_reference, "order_reference");
    check(hand.payment_terms == proposed.payment_terms, "payment_terms");
    check(hand.leitweg_id == proposed.leitweg_id, "leitweg_id");
    check(hand.buyer.name == proposed.buyer.name, "buyer_name");
    check(hand.buyer.street == proposed.buyer.street, "buyer_street");
    check(hand.buyer.postcode == proposed.buyer.postcode && hand.buyer.city == proposed.buyer.city,
          "buyer_postcode_city");
    check(hand.buyer.id == proposed.buyer.id, "buyer_id");
    check(hand.buyer.contact == proposed.buyer.contact, "buyer_contact");
    check(hand.net_total == proposed.net_total, "net_total");
    check(hand.vat_amount == proposed.vat_amount, "vat_amount");
    check(hand.gross_total == proposed.gross_total, "gross_total");
    check(hand.vat_rate == proposed.vat_rate, "vat_rate");
    // Line items count as one field: they differ if the counts differ or any pair at the same
    // index differs. Allowances and charges are compared only by how many there are.
    bool same_lines = hand.line_items.size() == proposed.line_items.size();
    for (qsizetype i = 0; same_lines && i < hand.line_items.size(); ++i) {
        const LineItem& a = hand.line_items[i];
        const LineItem& b = proposed.line_items[i];
        same_lines = a.position == b.position && a.description == b.description && a.quantity == b.quantity &&
                     a.unit == b.unit && a.unit_price == b.unit_price && a.line_total == b.line_total &&
                     a.vat_rate == b.vat_rate && a.allowances_charges.size() == b.allowances_charges.size();
    }
    check(same_lines, "line_items");
    keys.removeDuplicates();
    return keys;
}

// The mapping keys the proposal lists as not found, in the proposal's order.
QStringList missing_keys(const MappingProposal& proposal)
{
    QStringList keys;
    for (const MappingProposal::Missing& missing : proposal.not_found) {
        keys << missing.key;
    }
    return keys;
}

// The proposal as the user gets it from tabulon-convert: the commented text, read back.
ExcelMapping proposed_mapping(const MappingProposal& proposal)
{
    // Going through the commented text, rather than the proposal's data, means a comment that
    // changes or breaks the YAML shows up as a difference in the reading.
    return ExcelMapping::from_yaml(YAML::Load(proposal.to_commented_yaml().toStdString()));
}

struct Measure {
    QStringList differing;
    MappingProposal proposal;
};

// The proposal sees only the workbook; both readings use ExcelReader with the same seller, so any
// difference comes from the mapping alone.
Measure measure(const QString& workbook, const ExcelMapping& hand)
{
    const MappingProposal proposal = MappingProposer::propose_for(workbook);
    const Invoice by_hand = ExcelReader(hand, seller()).read(workbook);
    const Invoice by_proposal = ExcelReader(proposed_mapping(proposal), seller()).read(workbook);
    return {differences(by_hand, by_proposal), proposal};
}

}  // namespace

// Every workbook of the corpus is read once with the mapping a careful person wrote and once with
// the proposal; they must give the same invoice, or differ only in fields the proposal lists as
// not found.
TEST(MappingProposer, CorpusReadsTheSameInvoiceAsTheHandMapping)
{
    // The workbooks are written to a temporary directory that QTemporaryDir removes when the test
    // ends.
    QTemporaryDir dir;
    int same = 0;
    const std::vector<CorpusCase> cases = corpus();
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes its own file named after the case, so one case's workbook never
        // overwrites another's.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        XlsxBuilder book(path);
        c.write(book);
        book.save();
        // The hand mapping is parsed from the case's YAML text on each run, like any mapping file.
        const Measure result = measure(path, ExcelMapping::from_yaml(YAML::Load(c.hand_mapping)));
        // The differing keys must equal expected_misses exactly, order included; on failure the
        // proposal's commented YAML is printed to show what it chose.
        EXPECT_EQ(result.differing, c.expected_misses) << result.proposal.to_commented_yaml().toStdString();
        // A field may differ only if the proposal also says it did not find it; a silently wrong
        // field fails here even when it is expected.
        for (const QString& key : result.differing) {
            EXPECT_TRUE(missing_keys(result.proposal).contains(key)) << key.toStdString() << " differs unlisted";
        }
        // The summary counts cases read the same; when the expectations above hold, that is 15 of
        // the 17 cases, and the threshold below allows 12.
        same += result.differing.isEmpty() ? 1 : 0;
        std::cout << "  " << c.name << ": "
                  << (result.differing.isEmpty() ? std::string("gleich")
                                                 : "fehlt " + result.differing.join(u',').toStdString())
                  << "\n";
    }
    std::cout << "  " << same << " von " << cases.size() << " Arbeitsmappen gleich gelesen\n";
    EXPECT_GE(cases.size(), 15U);
    EXPECT_GE(same, 12);
}

namespace {

std::vector<CorpusCase> corpus()
{
    // The lambdas capture these two dates by value, since they run after corpus() has returned.
    const QDate date(2025, 11, 14);
    const QDate due(2025, 11, 28);
    return {
        {"installateur_absenderzeile",
         [=](XlsxBuilder& book) {
             // A craftsman's invoice: the sender line in A5 sits directly above the buyer's
             // address in A6 to A8, and label and value pairs run in E and F. The lines go in rows
             // 13 to 15 and the totals in 17 to 19.
             book.sheet("Rechnung")
                 .merge("A1:F1", "Muster Haustechnik GmbH")
                 .text("A5", "Muster Haustechnik GmbH · Hauptstraße 5 · 10115 Berlin")
                 .text("A6", "Gasthaus Lindenhof GmbH")
                 .text("A7", "Am Markt 3")
                 .text("A8", "04109 Leipzig")
                 .text("E5", "Rechnung Nr.:").text("F5", "RE-2025-117")
                 .text("E6", "Datum:").date("F6", date)
                 .text("E7", "Kunden-Nr.:").number("F7", 10233);
             const Sums sums = write_lines(book, 12, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 17, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: F5, invoice_date: F6, buyer_id: F7, buyer_name: A6, buyer_street: A7,"
         " buyer_postcode_city: A8, net_total: F17, vat_amount: F18, gross_total: F19}\n"
         "line_items: {start_row: 13, end_row: auto, columns: {position: A, description: B, quantity: C, unit: D,"
         " unit_price: E, line_total: F}}\n",
         {}},
        {"berater_beschriftung_ueber_wert",
         [=](XlsxBuilder& book) {
             // Labels stand above their values (row 9 over row 10) rather than beside them, and
             // the buyer block has a contact line in A4 between name and street.
             book.sheet("Honorar")
                 .text("A2", "Rechnungsempfänger:")
                 .text("A3", "Stadtwerke Nordhafen GmbH")
                 .text("A4", "z. Hd. Frau Jansen")
                 .text("A5", "Hafenstraße 12")
                 .text("A6", "26382 Wilhelmshaven")
                 .text("A9", "Rechnungsnummer").text("B9", "Datum").text("C9", "Kundennummer")
                 .text("A10", "2025-044").date("B10", date).text("C10", "K-778");
             // Four columns without position or unit, starting at A, with the heading in row 13
             // and the lines in rows 14 to 16.
             const Sums sums = write_lines(book, 13,
                                           {{"A", "Leistung", Col::Description},
                                            {"B", "Stunden", Col::Quantity},
                                            {"C", "Stundensatz", Col::Price},
                                            {"D", "Betrag", Col::Total}},
                                           false);
             book.text("C18", "Zwischensumme").formula_number("D18", "=SUM(D14:D16)", sums.net)
                 .text("C19", "zzgl. 19 % USt").formula_number("D19", "=D18*0.19", sums.vat())
                 .text("C20", "Rechnungsbetrag").formula_number("D20", "=D18+D19", sums.gross());
         },
         "sheet: Honorar\nfields: {invoice_number: A10, invoice_date: B10, buyer_id: C10, buyer_name: A3,"
         " buyer_contact: A4, buyer_street: A5, buyer_postcode_city: A6, net_total: D18, vat_amount: D19,"
         " gross_total: D20}\n"
         "line_items: {start_row: 14, columns: {description: A, quantity: B, unit_price: C, line_total: D}}\n",
         {}},
        {"laden_zwei_steuersaetze",
         [=](XlsxBuilder& book) {
             // Two VAT rates: the second line is at 7 %, and rate column G is added to the craft
             // layout. There is one VAT row per rate (F16 and F17), so the hand mapping gives no
             // vat_amount cell.
             book.sheet("Beleg")
                 .text("A1", "Feinkost Sommer")
                 .text("A3", "Kunde:").text("B3", "Café Lindgrün").text("B4", "Lindenallee 7").text("B5", "79098 Freiburg")
                 .text("E3", "Rechnungs-Nr.").text("F3", "F-3391")
                 .text("E4", "Rechnungsdatum").date("F4", date);
             std::vector<Column> columns = CRAFT_COLUMNS;
             columns.push_back({"G", "USt %", Col::Rate});
             const Sums sums = write_lines(book, 9, columns, true);
             book.text("E15", "Netto").formula_number("F15", "=SUM(F10:F12)", sums.net)
                 .text("E16", "MwSt. 7 %").formula_number("F16", "=F11*0.07", sums.vat7)
                 .text("E17", "MwSt. 19 %").formula_number("F17", "=(F10+F12)*0.19", sums.vat19)
                 .text("E18", "Brutto").formula_number("F18", "=F15+F16+F17", sums.gross());
         },
         "sheet: Beleg\nfields: {invoice_number: F3, invoice_date: F4, buyer_name: B3, buyer_street: B4,"
         " buyer_postcode_city: B5, net_total: F15, gross_total: F18}\n"
         "line_items: {start_row: 10, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F, vat_rate: G}}\n",
         {}},
        {"verbundene_zellen",
         [=](XlsxBuilder& book) {
             // Labels are merged over A:B with their values in C, and the buyer lines are merged
             // over B:D; the totals use other labels such as "Summe netto:".
             book.sheet("Tabelle1")
                 .merge("A3:B3", "Rechnungsnummer:").text("C3", "2025/0815")
                 .merge("A4:B4", "Rechnungsdatum:").date("C4", date)
                 .merge("A5:B5", "Fällig am:").date("C5", due)
                 .text("A7", "An:").merge("B7:D7", "Schreinerei Holzwurm KG").merge("B8:D8", "Sägewerkweg 1")
                 .merge("B9:D9", "87435 Kempten");
             const Sums sums = write_lines(book, 12, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 17, sums, "Summe netto:", "MwSt. 19%:", "Gesamtsumme:");
         },
         "sheet: Tabelle1\nfields: {invoice_number: C3, invoice_date: C4, due_date: C5, buyer_name: B7,"
         " buyer_street: B8, buyer_postcode_city: B9, net_total: F17, vat_amount: F18, gross_total: F19}\n"
         "line_items: {start_row: 13, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"briefkopf_mit_logo",
         [=](XlsxBuilder& book) {
             // A logo image covers A1, the seller's address stands at the top right, and the
             // invoice number is labelled "Rechnung:". For this case the proposal is expected to
             // miss invoice_number and list it as not found.
             book.sheet("Rechnung")
                 .image("A1", QStringLiteral(TABULON_SOURCE_DIR "/resources/assets/logo.png"))
                 .text("E1", "Bäckerei Korn")
                 .text("E2", "Mühlweg 2")
                 .text("E3", "79100 Freiburg")
                 .text("A8", "Kita Sonnenschein e. V.")
                 .text("A9", "Gartenstraße 4")
                 .text("A10", "79102 Freiburg")
                 .text("E8", "Rechnung:").text("F8", "BK-2025-201")
                 .text("E9", "Datum:").date("F9", date);
             const Sums sums = write_lines(book, 13, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 18, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: F8, invoice_date: F9, buyer_name: A8, buyer_street: A9,"
         " buyer_postcode_city: A10, net_total: F18, vat_amount: F19, gross_total: F20}\n"
         "line_items: {start_row: 14, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {"invoice_number"}},
        {"englisch",
         [=](XlsxBuilder& book) {
             // All labels are English ("Bill To:", "Invoice No.", "PO Number"), including the line
             // headings and the totals block.
             book.sheet("Invoice")
                 .text("A1", "INVOICE")
                 .text("A3", "Bill To:").text("A4", "Northwind Traders Ltd").text("A5", "Friedrichstraße 100")
                 .text("A6", "10117 Berlin")
                 .text("E3", "Invoice No.").text("F3", "INV-0098")
                 .text("E4", "Invoice Date").date("F4", date)
                 .text("E5", "Due Date").date("F5", due)
                 .text("E6", "PO Number").text("F6", "PO-55120");
             const Sums sums = write_lines(book, 9,
                                           {{"A", "Item", Col::Position},
                                            {"B", "Description", Col::Description},
                                            {"C", "Qty", Col::Quantity},
                                            {"D", "Unit", Col::Unit},
                                            {"E", "Unit Price", Col::Price},
                                            {"F", "Amount", Col::Total}},
                                           false);
             write_totals(book, "E", "F", 14, sums, "Subtotal", "VAT 19%", "Total");
         },
         "sheet: Invoice\nfields: {invoice_number: F3, invoice_date: F4, due_date: F5, order_reference: F6,"
         " buyer_name: A4, buyer_street: A5, buyer_postcode_city: A6, net_total: F14, vat_amount: F15,"
         " gross_total: F16}\n"
         "line_items: {start_row: 10, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"plz_und_ort_getrennt",
         [=](XlsxBuilder& book) {
             // The postcode is stored as the number 1067 with format "00000", so it shows as
             // 01067, and the city is in its own cell B7. The hand mapping therefore reads
             // buyer_postcode and buyer_city separately.
             book.sheet("RE")
                 .text("A4", "Elektro Blitz · Ringstr. 9 · 01067 Dresden")
                 .text("A5", "Hotel Elbblick")
                 .text("A6", "Uferweg 3")
                 .number("A7", 1067, "00000").text("B7", "Dresden")
                 .text("D4", "Re.-Nr.").text("E4", "EB-77")
                 .text("D5", "Datum").date("E5", date);
             // Five columns without a unit, so the totals block moves to D and E, with labels
             // "Nettobetrag", "USt" and "Endbetrag".
             const Sums sums = write_lines(book, 10,
                                           {{"A", "Pos", Col::Position},
                                            {"B", "Artikel", Col::Description},
                                            {"C", "Anzahl", Col::Quantity},
                                            {"D", "EP", Col::Price},
                                            {"E", "GP", Col::Total}},
                                           false);
             write_totals(book, "D", "E", 15, sums, "Nettobetrag", "USt", "Endbetrag");
         },
         "sheet: RE\nfields: {invoice_number: E4, invoice_date: E5, buyer_name: A5, buyer_street: A6,"
         " buyer_postcode: A7, buyer_city: B7, net_total: E15, vat_amount: E16, gross_total: E17}\n"
         "line_items: {start_row: 11, columns: {position: A, description: B, quantity: C, unit_price: D,"
         " line_total: E}}\n",
         {}},
        {"summe_direkt_unter_positionen",
         [=](XlsxBuilder& book) {
             // The net total follows in row 11, directly below the last line in row 10, with its
             // label in B. The hand mapping sets end_row: 10 so that the sum row is not read as a
             // line.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Autohaus Ritter").text("B3", "Industriestr. 44")
                 .text("B4", "70565 Stuttgart")
                 .text("E2", "Rechnungsnummer:").text("F2", "M-1200")
                 .text("E3", "Rechnungsdatum:").date("F3", date);
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             book.text("B11", "Summe").formula_number("F11", "=SUM(F8:F10)", sums.net)
                 .text("B12", "MwSt. 19 %").formula_number("F12", "=F11*0.19", sums.vat())
                 .text("B13", "Gesamtbetrag").formula_number("F13", "=F11+F12", sums.gross());
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_name: B2, buyer_street: B3,"
         " buyer_postcode_city: B4, net_total: F11, vat_amount: F12, gross_total: F13}\n"
         "line_items: {start_row: 8, end_row: 10, columns: {position: A, description: B, quantity: C, unit: D,"
         " unit_price: E, line_total: F}}\n",
         {}},
        {"behoerde_leitweg_und_zeitraum",
         [=](XlsxBuilder& book) {
             // A public-sector buyer: Leitweg-ID, order number and a service period given as text
             // ("Oktober 2025") all stand in the label and value block, and the hand mapping reads
             // that text cell as period.
             book.sheet("Rechnung")
                 .text("A3", "Rechnungsempfänger:")
                 .text("A4", "Landkreis Musterhausen")
                 .text("A5", "Amtsplatz 1")
                 .text("A6", "34117 Kassel")
                 .text("D3", "Rechnungsnummer:").text("E3", "LK-2025-9")
                 .text("D4", "Rechnungsdatum:").date("E4", date)
                 .text("D5", "Leitweg-ID:").text("E5", "04011000-12345-67")
                 .text("D6", "Bestellnummer:").text("E6", "B-2025-331")
                 .text("D7", "Leistungszeitraum:").text("E7", "Oktober 2025");
             const Sums sums = write_lines(book, 10, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 15, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: E3, invoice_date: E4, leitweg_id: E5, order_reference: E6,"
         " period: E7, buyer_name: A4, buyer_street: A5, buyer_postcode_city: A6, net_total: F15,"
         " vat_amount: F16, gross_total: F17}\n"
         "line_items: {start_row: 11, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"zeitraum_zwei_daten",
         [=](XlsxBuilder& book) {
             // The service period is given as two dates, E4 and G4, with "bis" between them; the
             // hand mapping reads them as period_start and period_end.
             book.sheet("Abrechnung")
                 .text("A2", "Kunde:").text("B2", "Praxis Dr. Weber").text("B3", "Bahnhofstr. 8").text("B4", "90402 Nürnberg")
                 .text("D2", "Rechnung Nr.").text("E2", "IT-118")
                 .text("D3", "Datum").date("E3", date)
                 .text("D4", "Leistungszeitraum").date("E4", QDate(2025, 10, 1)).text("F4", "bis").date("G4", QDate(2025, 10, 31));
             const Sums sums = write_lines(book, 8,
                                           {{"A", "Pos.", Col::Position},
                                            {"B", "Leistungsbeschreibung", Col::Description},
                                            {"C", "Menge", Col::Quantity},
                                            {"D", "Einheit", Col::Unit},
                                            {"E", "Preis", Col::Price},
                                            {"F", "Betrag", Col::Total}},
                                           false);
             write_totals(book, "E", "F", 13, sums);
         },
         "sheet: Abrechnung\nfields: {invoice_number: E2, invoice_date: E3, period_start: E4, period_end: G4,"
         " buyer_name: B2, buyer_street: B3, buyer_postcode_city: B4, net_total: F13, vat_amount: F14,"
         " gross_total: F15}\n"
         "line_items: {start_row: 9, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"zahlungsbedingungen_als_satz",
         [=](XlsxBuilder& book) {
             // Payment terms appear only as a sentence in A16, below the totals in rows 12 to 14,
             // and the due date has the label "Zahlungsziel:".
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Weingut Rebstock").text("B3", "Winzergasse 2").text("B4", "67433 Neustadt")
                 .text("E2", "Rechnungsnummer:").text("F2", "2025-301")
                 .text("E3", "Rechnungsdatum:").date("F3", date)
                 .text("E4", "Zahlungsziel:").date("F4", due);
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 12, sums);
             book.text("A16", "Zahlbar innerhalb von 14 Tagen ohne Abzug.");
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, due_date: F4, payment_terms: A16,"
         " buyer_name: B2, buyer_street: B3, buyer_postcode_city: B4, net_total: F12, vat_amount: F13,"
         " gross_total: F14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"datum_als_text",
         [=](XlsxBuilder& book) {
             // The invoice number is a number cell (4711), and the date is text in the form
             // "14.11.2025" rather than a date cell.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Friseur Schnittig").text("B3", "Marktplatz 1").text("B4", "48143 Münster")
                 .text("E2", "Rechnungsnummer:").number("F2", 4711)
                 .text("E3", "Rechnungsdatum:").text("F3", "14.11.2025");
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 12, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_name: B2, buyer_street: B3,"
         " buyer_postcode_city: B4, net_total: F12, vat_amount: F13, gross_total: F14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"steuersatz_in_eigener_zelle",
         [=](XlsxBuilder& book) {
             // The price and total sit in F and G with E left empty on the lines. The VAT rate
             // stands in its own cell F13 as 0.19 formatted as a percent, and the hand mapping
             // reads it as vat_rate.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Tischlerei Span").text("B3", "Holzweg 5").text("B4", "24103 Kiel")
                 .text("E2", "Rechnungsnummer:").text("F2", "TS-12")
                 .text("E3", "Rechnungsdatum:").date("F3", date);
             const Sums sums = write_lines(book, 7,
                                           {{"A", "Pos.", Col::Position},
                                            {"B", "Bezeichnung", Col::Description},
                                            {"C", "Menge", Col::Quantity},
                                            {"D", "Einheit", Col::Unit},
                                            {"F", "Einzelpreis", Col::Price},
                                            {"G", "Gesamt", Col::Total}},
                                           false);
             book.text("E12", "Netto").formula_number("G12", "=SUM(G8:G10)", sums.net)
                 .text("E13", "MwSt.").number("F13", 0.19, "0%").formula_number("G13", "=G12*F13", sums.vat())
                 .text("E14", "Gesamt").formula_number("G14", "=G12+G13", sums.gross());
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_name: B2, buyer_street: B3,"
         " buyer_postcode_city: B4, net_total: G12, vat_rate: F13, vat_amount: G13, gross_total: G14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit: D, unit_price: F,"
         " line_total: G}}\n",
         {}},
        {"rabatt_je_position",
         [=](XlsxBuilder& book) {
             // A 10 % discount per line in column E; the hand mapping reads it as
             // allowance_percent. The amounts in F carry the discount, so net is 216.9.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Radhaus Speiche").text("B3", "Kettenweg 9").text("B4", "28195 Bremen")
                 .text("E2", "Rechnungsnummer:").text("F2", "GH-5510")
                 .text("E3", "Rechnungsdatum:").date("F3", date)
                 .text("E4", "Kundennummer:").text("F4", "D-204");
             const Sums sums = write_lines(book, 7,
                                           {{"A", "Pos.", Col::Position},
                                            {"B", "Artikelbezeichnung", Col::Description},
                                            {"C", "Menge", Col::Quantity},
                                            {"D", "Einzelpreis", Col::Price},
                                            {"E", "Rabatt %", Col::Discount},
                                            {"F", "Gesamtpreis", Col::Total}},
                                           false, 10);
             write_totals(book, "E", "F", 12, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_id: F4, buyer_name: B2,"
         " buyer_street: B3, buyer_postcode_city: B4, net_total: F12, vat_amount: F13, gross_total: F14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit_price: D,"
         " allowance_percent: E, line_total: F}}\n",
         {}},
        {"benannte_bereiche_und_tabelle",
         [=](XlsxBuilder& book) {
             // Workbook names point at B2, B3, B4, F12 and F14, and the hand mapping uses
             // named_ranges mode instead of cell addresses.
             book.sheet("Faktura")
                 .text("A2", "Rechnungsnummer").text("B2", "NR-900")
                 .text("A3", "Datum").date("B3", date)
                 .text("A4", "Kunde").text("B4", "Zahnarztpraxis Lächeln")
                 .name("Rechnungsnummer", "=Faktura!$B$2")
                 .name("Rechnungsdatum", "=Faktura!$B$3")
                 .name("Kunde_Name", "=Faktura!$B$4")
                 .name("Netto", "=Faktura!$F$12")
                 .name("Gesamtbetrag", "=Faktura!$F$14");
             // The table A7:F10 covers the heading row 7 that write_lines uses below and the three
             // lines in rows 8 to 10.
             book.table("A7:F10", "Positionen", {"Pos", "Bezeichnung", "Menge", "Einheit", "Einzelpreis", "Gesamt"});
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 12, sums);
         },
         "mode: named_ranges\nsheet: Faktura\nnamed_ranges: {invoice_number: Rechnungsnummer,"
         " invoice_date: Rechnungsdatum, buyer_name: Kunde_Name, net_total: Netto, gross_total: Gesamtbetrag}\n"
         "line_items_table: Positionen\n"
         "line_items: {columns: {position: A, description: B, quantity: C, unit: D, unit_price: E, line_total: F}}\n",
         {}},
        {"kundenliste_als_aktives_blatt",
         [=](XlsxBuilder& book) {
             // The invoice is on "Rechnung", but a customer list on a second sheet is made the
             // active one; the hand mapping names the invoice sheet.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Elektro Funke OHG").text("B3", "Blitzweg 2").text("B4", "01069 Dresden")
                 .text("E2", "Rechnungsnummer:").text("F2", "2025-77")
                 .text("E3", "Rechnungsdatum:").date("F3", date);
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 12, sums);
             book.sheet("Kunden")
                 .activate()
                 .text("A1", "Kundennummer").text("B1", "Name").text("C1", "Ort")
                 .number("A2", 10001).text("B2", "Elektro Funke OHG").text("C2", "Dresden");
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_name: B2, buyer_street: B3,"
         " buyer_postcode_city: B4, net_total: F12, vat_amount: F13, gross_total: F14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {}},
        {"unbekannte_beschriftung",
         [=](XlsxBuilder& book) {
             // The invoice number is labelled "Vorgang:". The proposal is expected to miss it and
             // list invoice_number as not found.
             book.sheet("Rechnung")
                 .text("A2", "Kunde:").text("B2", "Malerbetrieb Pinsel").text("B3", "Farbgasse 1").text("B4", "50667 Köln")
                 .text("E2", "Vorgang:").text("F2", "V-31")
                 .text("E3", "Datum:").date("F3", date);
             const Sums sums = write_lines(book, 7, CRAFT_COLUMNS, false);
             write_totals(book, "E", "F", 12, sums);
         },
         "sheet: Rechnung\nfields: {invoice_number: F2, invoice_date: F3, buyer_name: B2, buyer_street: B3,"
         " buyer_postcode_city: B4, net_total: F12, vat_amount: F13, gross_total: F14}\n"
         "line_items: {start_row: 8, columns: {position: A, description: B, quantity: C, unit: D, unit_price: E,"
         " line_total: F}}\n",
         {"invoice_number"}},
    };
}

}  // namespace

// The example company's workbook (names and a table) and the workbooks LibreOffice Calc saved for
// the reader's tests (an invoice, and lines alone) read as with the mapping written for them.
TEST(MappingProposer, ExampleAndCalcWorkbooksReadAsWithTheirMappings)
{
    // The workbooks and the example mapping are read from the source tree, so paths below are
    // relative to it.
    const QString source = QStringLiteral(TABULON_SOURCE_DIR "/");
    // Shared by the two invoice workbooks saved by Calc; the lines-only workbook gets its own
    // mapping below.
    const std::string calc_mapping =
        "sheet: Rechnung\nfields: {invoice_number: B3, invoice_date: B4, due_date: B10, vat_rate: B8, buyer_name: B9,"
        " net_total: D18, vat_amount: D19}\n"
        "line_items: {start_row: 15, columns: {position: A, description: B, quantity: C, unit_price: D}}\n";
    // Each case also names the mode the proposal is expected to choose: named_ranges for the
    // example company and fixed_cells for the Calc files.
    const struct {
        const char* workbook;
        ExcelMapping hand;
        const char* mode;
    } cases[] = {
        {"examples/Rechnung_RE-2025-0042.xlsx", ExcelMapping::load(source + QStringLiteral("examples/company/excel_mapping.yaml")),
         "named_ranges"},
        {"tests/workbook/data/calc_invoice.xlsx", ExcelMapping::from_yaml(YAML::Load(calc_mapping)), "fixed_cells"},
        {"tests/workbook/data/calc_invoice_ooxml.xlsx", ExcelMapping::from_yaml(YAML::Load(calc_mapping)), "fixed_cells"},
        {"tests/workbook/data/calc_lines.xlsx",
         ExcelMapping::from_yaml(YAML::Load("line_items: {start_row: 2, columns: {position: A, description: B, quantity: C,"
                                            " unit_price: D, vat_rate: F}}")),
         "fixed_cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workbook);
        const Measure result = measure(source + QString::fromLatin1(c.workbook), c.hand);
        // Unlike the corpus, no misses are tolerated here: the mode must match and no field may
        // differ.
        EXPECT_EQ(result.proposal.mode, QString::fromLatin1(c.mode));
        EXPECT_EQ(result.differing, QStringList()) << result.proposal.to_commented_yaml().toStdString();
    }
}

// What the user reads in the file: every entry with its reason as a comment, the fields not
// found at the top, low confidence marked, and the comments do not change what the file says,
// not even where a label of the workbook holds a line break.
TEST(MappingProposer, CommentedYamlCarriesReasonsAndReadsBackTheSame)
{
    // A minimal workbook: a label with a line break in A1, a date held as text in B2, a line
    // heading in row 4 and one line in row 5. There is no due date, so due_date ends up among the
    // fields not found.
    QTemporaryDir dir;
    XlsxBuilder book(dir.filePath(QStringLiteral("r.xlsx")));
    book.sheet("Rechnung")
        .text("A1", "Rechnung\nNr.:").text("B1", "R-1")
        .text("A2", "Datum:").text("B2", "14.11.2025")
        .text("A4", "Pos.").text("B4", "Bezeichnung").text("C4", "Menge").text("D4", "Einzelpreis");
    book.number("A5", 1).text("B5", "Beratung").number("C5", 2).number("D5", 80);
    // save() hands back the path of the written file, which propose_for then reads.
    const MappingProposal proposal = MappingProposer::propose_for(book.save());
    const QString text = proposal.to_commented_yaml();
    // The line break in the label "Rechnung\nNr.:" must appear as a space in the comment,
    // „Rechnung Nr.:“, so that the comment stays on its line.
    EXPECT_TRUE(text.contains(QStringLiteral("invoice_number: B1  # Beschriftung „Rechnung Nr.:“ in A1, Wert in B1\n")))
        << text.toStdString();
    // The date's entry carries the low-confidence marker "unsicher:" before its reason.
    EXPECT_TRUE(text.contains(QStringLiteral("invoice_date: B2  # unsicher: Beschriftung „Datum:“ in A2")))
        << text.toStdString();
    // The not-found section opens with its heading line, followed by one comment line per missing
    // field.
    EXPECT_TRUE(text.contains(QStringLiteral("# Nicht gefunden (leer gelassen):\n# Mapping › Fälligkeitsdatum (due_date)")))
        << text.toStdString();
    // Parsing the commented text must give the same YAML as the plain rendering of to_yaml(), so
    // the comments add nothing the parser reads, even with the line break from A1.
    EXPECT_EQ(YAML::Dump(YAML::Load(text.toStdString())), YAML::Dump(YAML::Load(render_yaml(proposal.to_yaml()).toStdString())));
}
