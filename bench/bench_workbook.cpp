// Reads a 10,000-line invoice workbook the way the Excel input does: header fields through
// defined names, the lines from a table. Prints the time per read and the peak memory.
// With BENCH_WORKBOOK_SAVE_AS set, the generated workbook is also copied there, so that other
// readers can be timed on the same file.
#include "platform/workbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

constexpr int LINES = 10'000;

QString _make_invoice(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("rechnung_10000.xlsx"));
    lxw_workbook* workbook = workbook_new(path.toUtf8().constData());
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Rechnung");
    lxw_format* date_format = workbook_add_format(workbook);
    format_set_num_format(date_format, "dd.mm.yyyy");
    worksheet_write_string(sheet, 0, 1, "R-2024-0815", nullptr);
    worksheet_write_number(sheet, 1, 1, 45306, date_format);
    worksheet_write_string(sheet, 2, 1, "Muster GmbH", nullptr);
    workbook_define_name(workbook, "Rechnungsnummer", "=Rechnung!$B$1");
    workbook_define_name(workbook, "Rechnungsdatum", "=Rechnung!$B$2");
    workbook_define_name(workbook, "Kunde", "=Rechnung!$B$3");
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
    const QString copy = qEnvironmentVariable("BENCH_WORKBOOK_SAVE_AS");
    if (!copy.isEmpty()) {
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return path;
}

void read_invoice(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = _make_invoice(dir);
    std::size_t cells = 0;
    for (auto _ : state) {
        const tabulon::Workbook workbook(path);
        for (const char* name : {"Rechnungsnummer", "Rechnungsdatum", "Kunde"}) {
            const auto target = workbook.find_defined_name(QString::fromUtf8(name))->first_cell();
            benchmark::DoNotOptimize(workbook.sheet_by_name(target->sheet)->cell(target->cell.row, target->cell.column));
        }
        const tabulon::TableInfo* table = workbook.find_table(QStringLiteral("Positionen"));
        const tabulon::Worksheet& sheet = *workbook.sheet_by_name(table->sheet);
        cells = 0;
        for (int row = table->ref.first.row + 1; row <= table->ref.last.row; ++row) {
            for (int column = table->ref.first.column; column <= table->ref.last.column; ++column) {
                cells += sheet.cell(row, column).is_empty() ? 0U : 1U;
            }
        }
        benchmark::DoNotOptimize(cells);
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

}  // namespace

BENCHMARK(read_invoice)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
