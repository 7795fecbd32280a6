// Reads a 10,000-line invoice workbook through ExcelReader, once with the lines as a row range
// (fixed cells) and once from a workbook table (named ranges): the whole read a conversion does,
// conversions, totals and checks included. Prints the time per read and the peak memory.
#include "excel_reader/excel_reader.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <string>

namespace {

constexpr int LINES = 10'000;

QString make_invoice(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rechnung_10000.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    lxw_format* date_format = workbook_add_format(workbook);
    format_set_num_format(date_format, "dd.mm.yyyy");
    worksheet_write_string(sheet, 0, 1, "R-2024-0815", nullptr);
    worksheet_write_number(sheet, 1, 1, 45306, date_format);
    worksheet_write_string(sheet, 2, 1, "Muster GmbH", nullptr);
    worksheet_write_string(sheet, 3, 1, "10115 Berlin", nullptr);
    worksheet_write_number(sheet, 4, 1, 0.19, nullptr);
    workbook_define_name(workbook, "Rechnungsnummer", "=Rechnung!$B$1");
    workbook_define_name(workbook, "Rechnungsdatum", "=Rechnung!$B$2");
    workbook_define_name(workbook, "Kunde", "=Rechnung!$B$3");
    workbook_define_name(workbook, "PlzOrt", "=Rechnung!$B$4");
    workbook_define_name(workbook, "Steuersatz", "=Rechnung!$B$5");
    const char* headers[] = {"Pos", "Artikel", "Beschreibung", "Menge", "Einheit", "Preis", "Summe"};
    for (int c = 0; c < 7; ++c) {
        worksheet_write_string(sheet, 9, static_cast<lxw_col_t>(c), headers[c], nullptr);
    }
    for (int i = 0; i < LINES; ++i) {
        const auto row = static_cast<lxw_row_t>(10 + i);
        const std::string text = "Beratungsleistung Nummer " + std::to_string(i);
        const std::string article = "ART-" + std::to_string(i % 500);
        worksheet_write_number(sheet, row, 0, i + 1, nullptr);
        worksheet_write_string(sheet, row, 1, article.c_str(), nullptr);
        worksheet_write_string(sheet, row, 2, text.c_str(), nullptr);
        worksheet_write_number(sheet, row, 3, i % 7 + 1, nullptr);
        worksheet_write_string(sheet, row, 4, "Stk", nullptr);
        worksheet_write_number(sheet, row, 5, 9.99 + i % 13, nullptr);
        const std::string formula = "=D" + std::to_string(row + 1) + "*F" + std::to_string(row + 1);
        worksheet_write_formula_num(sheet, row, 6, formula.c_str(), nullptr, (i % 7 + 1) * (9.99 + i % 13));
    }
    lxw_table_options options = {};
    options.name = const_cast<char*>("Positionen");
    worksheet_add_table(sheet, 9, 0, static_cast<lxw_row_t>(9 + LINES), 6, &options);
    workbook_close(workbook);
    return path;
}

const char* const COLUMNS = R"(
  columns: {position: A, article_id: B, description: C, quantity: D, unit: E, unit_price: F, line_total: G}
)";

void read(benchmark::State& state, const std::string& yaml)
{
    QLoggingCategory::setFilterRules(QStringLiteral("excel_reader=false"));
    const QTemporaryDir dir;
    const QString path = make_invoice(dir);
    const tabulon::ExcelReader reader(tabulon::ExcelMapping::from_yaml(YAML::Load(yaml)), tabulon::SellerConfig{});
    qsizetype lines = 0;
    for (auto _ : state) {
        const tabulon::Invoice invoice = reader.read(path);
        lines = invoice.line_items.size();
        benchmark::DoNotOptimize(invoice.gross_total);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void read_fixed_cells(benchmark::State& state)
{
    read(state, std::string("fields: {invoice_number: B1, invoice_date: B2, buyer_name: B3, buyer_postcode_city: B4, "
                            "vat_rate: B5}\nline_items:\n  start_row: 11\n") +
                    COLUMNS);
}

void read_named_ranges_table(benchmark::State& state)
{
    read(state, std::string("mode: named_ranges\nnamed_ranges: {invoice_number: Rechnungsnummer, invoice_date: "
                            "Rechnungsdatum, buyer_name: Kunde, buyer_postcode_city: PlzOrt, vat_rate: Steuersatz}\n"
                            "line_items_table: Positionen\nline_items:\n") +
                    COLUMNS);
}

}  // namespace

BENCHMARK(read_fixed_cells)->Unit(benchmark::kMillisecond);
BENCHMARK(read_named_ranges_table)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
