// Reads a 10,000-line invoice workbook through ExcelReader, once with the lines as a row range
// (fixed cells) and once from a workbook table (named ranges): the whole read a conversion does,
// conversions, totals and checks included. Prints the time per read and the peak memory.
#include "excel_reader/excel_reader.h"

#include "invoice_workbook.h"

#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

const char* const COLUMNS = R"(
  columns: {position: A, article_id: B, description: C, quantity: D, unit: E, unit_price: F, line_total: G}
)";

void read(benchmark::State& state, const std::string& yaml)
{
    QLoggingCategory::setFilterRules(QStringLiteral("excel_reader=false"));
    const QTemporaryDir dir;
    const QString path = tabulon::bench::make_invoice_workbook(dir);
    const tabulon::ExcelReader reader(tabulon::ExcelMapping::from_yaml(YAML::Load(yaml)), tabulon::SellerConfig{});
    qsizetype lines = 0;
    for (auto _ : state) {
        const tabulon::Invoice invoice = reader.read(path);
        lines = invoice.line_items.size();
        benchmark::DoNotOptimize(invoice.gross_total);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["peak_rss_MB"] = tabulon::bench::peak_rss_mb();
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
