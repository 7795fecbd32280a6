// Writes the example invoice workbook of the README: a one-page German invoice as a small
// business keeps it in Excel, with a merged letterhead, workbook names for the header fields,
// the lines in a table and formulas that carry their computed values. With a line count it
// writes the same invoice with that many generated lines, for the benchmark.
//
//   make_example_workbook OUTPUT.xlsx [LINES]

#include <xlsxwriter.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace std::chrono;

// Quantity in thousandths and price in cents keep every product exact in integers. For example,
// 3.5 hours is 3500.
struct Line {
    std::string description;
    std::int64_t quantity_thousandths;
    std::string unit;
    std::int64_t price_cents;
};

// Quantities and prices here are chosen so each line total is whole cents. For example, 3500 ×
// 5800 = 20,300,000, which gives 20300 cents.
const std::vector<Line> EXAMPLE_LINES = {
    {"Esstisch Eiche massiv, 180 × 90 cm, geölt", 1000, "Stk", 145000},
    {"Stuhl Eiche, Sitz mit Lederbezug", 6000, "Stk", 28900},
    {"Anlieferung und Montage vor Ort", 3500, "Std", 5800},
    {"Holzpflegeöl, Dose 1 l", 2000, "Stk", 2490},
    {"Anfahrtspauschale Dresden", 1000, "Stk", 4500},
};

// Cycles the size 3 to 11, whole quantities 1 to 7 (1000 to 7000 thousandths) and prices 10.00 to
// 46.63 €. Since quantities are whole, line totals never need rounding.
std::vector<Line> generated_lines(long count)
{
    std::vector<Line> lines;
    for (long i = 0; i < count; ++i) {
        lines.push_back({"Artikel " + std::to_string(i + 1) + " – Schraube verzinkt, Größe " + std::to_string(3 + i % 9),
                         1000 * (1 + i % 7), "Stk", 1000 + 37 * (i % 100)});
    }
    return lines;
}

// Excel's day number of a date (1900 date system).
double excel_serial(year_month_day date)
{
    // Days since the fixed base day, so the base plus one day gives 1. The cached due-date value
    // below adds 14 to this number.
    return static_cast<double>((sys_days(date) - sys_days(1899y / December / 30)).count());
}

lxw_datetime datetime(year_month_day date)
{
    // Time fields are zero, so the cell holds the whole day only.
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), 0, 0, 0.0};
}

// Half-even rounding of a thousandths-of-a-cent product to whole cents, as the workbook's
// ROUND would give for these values.
std::int64_t line_total_cents(const Line& line)
{
    // The product is in thousandths of a cent: 6000 × 28900 = 173,400,000, giving 173400 cents
    // with rest 0. A rest of exactly 500 rounds up only from an odd cent, so 1500 gives 2 cents.
    const std::int64_t exact = line.quantity_thousandths * line.price_cents;  // cents × 1000
    std::int64_t cents = exact / 1000;
    const std::int64_t rest = exact % 1000;
    if (rest > 500 || (rest == 500 && cents % 2 != 0))
        ++cents;
    return cents;
}

// For example, 348180 cents becomes 3481.8.
double money(std::int64_t cents)
{
    return static_cast<double>(cents) / 100.0;
}

// Builds an A1 reference from a 1-based row and a one-letter column. For example, 15 and 'C' give
// "C15".
std::string cell(int row, char column)
{
    return std::string(1, column) + std::to_string(row);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 2 || argc > 3) {
        std::fputs("Aufruf: make_example_workbook AUSGABE.xlsx [ZEILEN]\n", stderr);
        return 2;
    }
    // strtol returns 0 for a non-number, which the check below rejects. Trailing text after digits
    // is ignored.
    const long count = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (argc == 3 && count < 1) {
        std::fputs("ZEILEN muss eine ganze Zahl ab 1 sein.\n", stderr);
        return 2;
    }
    // Without a count, the five example lines are used. With a count, the generated lines replace
    // them entirely.
    const std::vector<Line> lines = argc == 3 ? generated_lines(count) : EXAMPLE_LINES;

    // The file is only written at workbook_close. A null here means the workbook could not be set
    // up.
    lxw_workbook* workbook = workbook_new(argv[1]);
    if (!workbook) {
        std::fprintf(stderr, "%s kann nicht angelegt werden.\n", argv[1]);
        return 1;
    }
    // A fixed creation time keeps the committed file identical to a fresh one.
    lxw_doc_properties properties = {};
    // The library's fields are non-const char pointers, hence the casts on these literals.
    properties.title = const_cast<char*>("Rechnung RE-2025-0042");
    properties.author = const_cast<char*>("Holzwerkstatt Sommer GmbH");
    properties.created = 1741939200;  // 2025-03-14 08:00 UTC
    workbook_set_properties(workbook, &properties);
    // The sheet name must match sheet_ref below, or every workbook name points at a missing sheet.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");

    lxw_format* title = workbook_add_format(workbook);
    format_set_bold(title);
    format_set_font_size(title, 18);
    format_set_align(title, LXW_ALIGN_CENTER);
    lxw_format* centered = workbook_add_format(workbook);
    format_set_align(centered, LXW_ALIGN_CENTER);
    format_set_font_size(centered, 9);
    lxw_format* small = workbook_add_format(workbook);
    format_set_font_size(small, 8);
    format_set_underline(small, LXW_UNDERLINE_SINGLE);
    lxw_format* heading = workbook_add_format(workbook);
    format_set_bold(heading);
    format_set_font_size(heading, 14);
    lxw_format* label = workbook_add_format(workbook);
    format_set_align(label, LXW_ALIGN_RIGHT);
    lxw_format* date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");
    format_set_align(date, LXW_ALIGN_LEFT);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00 \"€\"");
    lxw_format* quantity = workbook_add_format(workbook);
    format_set_num_format(quantity, "#,##0.0##");
    lxw_format* percent = workbook_add_format(workbook);
    format_set_num_format(percent, "0%");
    lxw_format* total = workbook_add_format(workbook);
    format_set_num_format(total, "#,##0.00 \"€\"");
    format_set_bold(total);
    format_set_top(total, LXW_BORDER_THIN);
    lxw_format* bold_label = workbook_add_format(workbook);
    format_set_bold(bold_label);
    format_set_align(bold_label, LXW_ALIGN_RIGHT);
    lxw_format* wrap = workbook_add_format(workbook);
    format_set_text_wrap(wrap);

    // Widths of columns A to F, which match the table's six columns.
    worksheet_set_column(sheet, 0, 0, 6, nullptr);
    worksheet_set_column(sheet, 1, 1, 44, nullptr);
    worksheet_set_column(sheet, 2, 3, 9, nullptr);
    worksheet_set_column(sheet, 4, 4, 18, nullptr);
    worksheet_set_column(sheet, 5, 5, 16, nullptr);
    worksheet_set_paper(sheet, 9);  // A4
    // One page wide and, with 0, as many pages tall as the lines need.
    worksheet_fit_to_pages(sheet, 1, 0);

    // Letterhead and sender line
    worksheet_merge_range(sheet, 0, 0, 0, 5, "Holzwerkstatt Sommer GmbH", title);
    worksheet_merge_range(sheet, 1, 0, 1, 5,
                          "Lindenstraße 12 · 04109 Leipzig · Tel. 0341 4711230 · rechnung@holzwerkstatt-sommer.de",
                          centered);
    worksheet_merge_range(sheet, 3, 0, 3, 2, "Holzwerkstatt Sommer GmbH · Lindenstraße 12 · 04109 Leipzig", small);

    // Buyer block, left
    worksheet_merge_range(sheet, 4, 0, 4, 2, "Bäckerei Krause OHG", nullptr);
    worksheet_merge_range(sheet, 5, 0, 5, 2, "Hauptstraße 7", nullptr);
    worksheet_merge_range(sheet, 6, 0, 6, 2, "01067 Dresden", nullptr);
    worksheet_merge_range(sheet, 7, 0, 7, 2, "buchhaltung@baeckerei-krause.de", nullptr);

    // Invoice data, right
    const year_month_day invoice_date = 2025y / March / 14;
    const year_month_day delivery_date = 2025y / March / 10;
    worksheet_write_string(sheet, 4, 4, "Rechnungsnummer:", label);
    worksheet_write_string(sheet, 4, 5, "RE-2025-0042", nullptr);
    worksheet_write_string(sheet, 5, 4, "Rechnungsdatum:", label);
    lxw_datetime invoice_datetime = datetime(invoice_date);
    worksheet_write_datetime(sheet, 5, 5, &invoice_datetime, date);
    worksheet_write_string(sheet, 6, 4, "Lieferdatum:", label);
    lxw_datetime delivery_datetime = datetime(delivery_date);
    worksheet_write_datetime(sheet, 6, 5, &delivery_datetime, date);
    worksheet_write_string(sheet, 7, 4, "Fällig am:", label);
    // F6 is the invoice date cell (row 5, 0-based), so the due date is 14 days after it. The
    // cached value is computed the same way.
    worksheet_write_formula_num(sheet, 7, 5, "=F6+14", date, excel_serial(invoice_date) + 14);
    worksheet_write_string(sheet, 8, 4, "Kundennummer:", label);
    worksheet_write_string(sheet, 8, 5, "K-1037", nullptr);
    worksheet_write_string(sheet, 9, 4, "Ihre Bestellung:", label);
    worksheet_write_string(sheet, 9, 5, "B-7781", nullptr);

    worksheet_merge_range(sheet, 11, 0, 11, 5, "Rechnung RE-2025-0042", heading);

    // The lines: a table with its header in row 14
    const int header_row = 13;
    // first is the first data row. With the five example lines, last is row 18 (0-based), Excel
    // row 19.
    const int first = header_row + 1;
    const int last = header_row + static_cast<int>(lines.size());
    lxw_table_column columns[6] = {};
    const char* headers[6] = {"Pos", "Beschreibung", "Menge", "Einheit", "Einzelpreis", "Gesamt"};
    // Seven entries for six columns: the last stays null and ends the list for the library.
    lxw_table_column* column_list[7] = {};
    for (int c = 0; c < 6; ++c) {
        columns[c].header = const_cast<char*>(headers[c]);
        column_list[c] = &columns[c];
    }
    lxw_table_options options = {};
    options.name = const_cast<char*>("Positionen");
    options.style_type = LXW_TABLE_STYLE_TYPE_LIGHT;
    options.style_type_number = 1;
    options.columns = column_list;
    // The table covers the header row and every line row, 13 to last inclusive.
    worksheet_add_table(sheet, header_row, 0, static_cast<lxw_row_t>(last), 5, &options);

    std::int64_t net_cents = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const auto row = static_cast<lxw_row_t>(first + static_cast<int>(i));
        // The library counts rows from 0 and formulas from 1, so row 14 is referenced as 15.
        const int excel_row = static_cast<int>(row) + 1;
        worksheet_write_number(sheet, row, 0, static_cast<double>(i + 1), nullptr);
        worksheet_write_string(sheet, row, 1, line.description.c_str(), wrap);
        worksheet_write_number(sheet, row, 2, static_cast<double>(line.quantity_thousandths) / 1000.0, quantity);
        worksheet_write_string(sheet, row, 3, line.unit.c_str(), nullptr);
        worksheet_write_number(sheet, row, 4, money(line.price_cents), amount);
        const std::int64_t line_cents = line_total_cents(line);
        net_cents += line_cents;
        // Each line total is a formula cached with the same cents that net_cents adds up. For
        // example, row 15 gives =ROUND(C15*E15,2).
        const std::string formula = "=ROUND(" + cell(excel_row, 'C') + "*" + cell(excel_row, 'E') + ",2)";
        worksheet_write_formula_num(sheet, row, 5, formula.c_str(), amount, money(line_cents));
    }

    // Totals below the table
    const std::int64_t vat_cents = (net_cents * 19 + 50) / 100;  // positive amounts: half-up = ROUND
    // One empty row separates the table from the totals. For the example lines, the net is in
    // Excel row 21.
    const auto net_row = static_cast<lxw_row_t>(last + 2);
    const int net_excel = static_cast<int>(net_row) + 1;
    worksheet_write_string(sheet, net_row, 4, "Nettobetrag:", label);
    // For the example lines this is =SUM(F15:F19), with the cached value 3481.80 €.
    const std::string net_formula = "=SUM(" + cell(first + 1, 'F') + ":" + cell(last + 1, 'F') + ")";
    worksheet_write_formula_num(sheet, net_row, 5, net_formula.c_str(), amount, money(net_cents));
    worksheet_write_string(sheet, net_row + 1, 3, "USt.", label);
    worksheet_write_number(sheet, net_row + 1, 4, 0.19, percent);
    const std::string vat_formula = "=ROUND(" + cell(net_excel, 'F') + "*" + cell(net_excel + 1, 'E') + ",2)";
    // For the example lines, (348180 × 19 + 50) / 100 = 66154 in integer division, giving 661.54
    // €. The formula references the rate cell E22.
    worksheet_write_formula_num(sheet, net_row + 1, 5, vat_formula.c_str(), amount, money(vat_cents));
    worksheet_write_string(sheet, net_row + 2, 4, "Gesamtbetrag:", bold_label);
    const std::string gross_formula = "=" + cell(net_excel, 'F') + "+" + cell(net_excel + 1, 'F');
    // For the example lines the gross total is 3481.80 + 661.54 = 4143.34 €.
    worksheet_write_formula_num(sheet, net_row + 2, 5, gross_formula.c_str(), total, money(net_cents + vat_cents));

    // Two rows below the gross total, leaving one empty row in between.
    const auto terms_row = static_cast<lxw_row_t>(net_row + 4);
    worksheet_merge_range(sheet, terms_row, 0, terms_row, 5,
                          "Zahlbar innerhalb von 14 Tagen ohne Abzug.", nullptr);
    worksheet_merge_range(sheet, terms_row + 2, 0, terms_row + 2, 5,
                          "Sparkasse Leipzig · IBAN DE89 3704 0044 0532 0130 00 · BIC COBADEFFXXX · "
                          "USt-IdNr. DE123456789 · Amtsgericht Leipzig HRB 12345",
                          centered);

    // Workbook names for the header fields
    const std::string sheet_ref = "=Rechnung!";
    // Each name gets the sheet prefix, so "$F$5", the invoice number in 0-based row 4, becomes
    // =Rechnung!$F$5.
    const auto define = [&](const char* name, const std::string& address) {
        workbook_define_name(workbook, name, (sheet_ref + address).c_str());
    };
    define("RechnungsNr", "$F$5");
    define("RechnungsDatum", "$F$6");
    define("Lieferdatum", "$F$7");
    define("Faelligkeit", "$F$8");
    define("Kundennummer", "$F$9");
    define("Bestellnummer", "$F$10");
    define("KundeName", "$A$5");
    define("KundeStrasse", "$A$6");
    define("KundePLZOrt", "$A$7");
    define("KundeEmail", "$A$8");
    // These four names follow the totals, whose rows move with the line count.
    define("Nettobetrag", "$F$" + std::to_string(net_excel));
    define("Steuersatz", "$E$" + std::to_string(net_excel + 1));
    define("Umsatzsteuer", "$F$" + std::to_string(net_excel + 1));
    define("Bruttobetrag", "$F$" + std::to_string(net_excel + 2));
    define("Zahlungsbedingungen", "$A$" + std::to_string(static_cast<int>(terms_row) + 1));

    // All errors from writing the file surface only here, which is why the status is checked.
    const lxw_error status = workbook_close(workbook);
    if (status != LXW_NO_ERROR) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden: %s\n", argv[1], lxw_strerror(status));
        return 1;
    }
    return 0;
}
