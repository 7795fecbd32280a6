/*
 * Times CII and UBL (XRechnung) XML generation for invoices of 1, 1,000 and 10,000 lines, and lets
 * the benchmark library fit the growth over those sizes. Every line is 2 × 12.50 = 25.00, so the
 * totals follow the line count. The invoice is built once per size, outside the timed loop, so
 * only generation is measured.
 */
#include "cii_xml/cii_generator.h"
#include "xrechnung/xrechnung_generator.h"

#include <QLoggingCategory>

#include <benchmark/benchmark.h>

namespace {

using tabulon::Decimal;

tabulon::Invoice invoice_with_lines(std::int64_t count)
{
    tabulon::Invoice invoice;
    invoice.invoice_number = QStringLiteral("RE-2025-1");
    invoice.invoice_date = QDate(2025, 3, 1);
    invoice.seller.name = QStringLiteral("Müller GmbH");
    invoice.buyer.name = QStringLiteral("Kunde AG");
    invoice.iban = QStringLiteral("DE89 3704 0044 0532 0130 00");
    for (std::int64_t i = 1; i <= count; ++i) {
        invoice.line_items.append(tabulon::LineItem(static_cast<int>(i), Decimal(2), QStringLiteral("Stk"),
                                                    QStringLiteral("A-%1").arg(i),
                                                    QStringLiteral("Artikel Nummer %1 mit Beschreibung").arg(i),
                                                    Decimal::from_string(u"12.50"), Decimal::from_string(u"25.00")));
    }
    // For 10,000 lines the net total is 25.00 × 10,000 = 250,000.00, and VAT is 250,000.00 × 0.19
    // = 47,500.00.
    invoice.net_total = Decimal::from_string(u"25.00") * Decimal(static_cast<long long>(count));
    invoice.vat_amount = (invoice.net_total * Decimal::from_string(u"0.19")).quantize(2);
    return invoice;
}

void BM_generate_cii(benchmark::State& state)
{
    const tabulon::Invoice invoice = invoice_with_lines(state.range(0));
    for (auto _ : state) {
        // DoNotOptimize keeps each generated document, so the generation cannot be optimised away.
        benchmark::DoNotOptimize(tabulon::generate_cii(invoice));
    }
    // Records the line count as N for the Complexity() fit requested at registration.
    state.SetComplexityN(state.range(0));
}

void BM_generate_ubl(benchmark::State& state)
{
    // Switches off the xrechnung info log, so log output is not timed along with generation. The
    // generator itself is built once, before the loop.
    QLoggingCategory::setFilterRules(QStringLiteral("xrechnung.info=false"));
    const tabulon::Invoice invoice = invoice_with_lines(state.range(0));
    const tabulon::XRechnungGenerator generator;
    for (auto _ : state) {
        benchmark::DoNotOptimize(generator.generate(invoice));
    }
    state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_generate_cii)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();
BENCHMARK(BM_generate_ubl)->Arg(1)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

BENCHMARK_MAIN();
