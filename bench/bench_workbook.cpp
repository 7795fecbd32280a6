// Reads a 10,000-line invoice workbook the way the Excel input does: header fields through
// defined names, the lines from a table. Prints the time per read and the peak memory.
// BENCH_WORKBOOK_SAVE_AS keeps a copy of the workbook for timing other readers on it.
#include "workbook/workbook.h"

#include "invoice_workbook.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void read_invoice(benchmark::State& state)
{
    const QTemporaryDir dir;
    const QString path = tabulon::bench::make_invoice_workbook(dir);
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
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["peak_rss_MB"] = tabulon::bench::peak_rss_mb();
}

}  // namespace

BENCHMARK(read_invoice)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
