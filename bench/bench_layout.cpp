// Time to draw the own invoice layout for 1, 100, 1,000 and 10,000 item lines; grows linearly.
#include "zugferd/zugferd_generator.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// Every line is 3 × 12 = 36, so the net total is 36 × lines. For 100 lines that is 3,600, with VAT
// of 3,600 × 0.19 = 684.00.
tabulon::Invoice invoice_with_lines(int lines)
{
    tabulon::Invoice invoice;
    invoice.invoice_number = QStringLiteral("RE-1");
    invoice.invoice_date = QDate(2024, 1, 2);
    invoice.buyer.name = QStringLiteral("Kunde GmbH");
    invoice.iban = QStringLiteral("DE89370400440532013000");
    for (int i = 1; i <= lines; ++i) {
        invoice.line_items.append(tabulon::LineItem(i, tabulon::Decimal(3), QStringLiteral("Stk"),
                                                    QStringLiteral("A-%1").arg(i),
                                                    QStringLiteral("Wartung und Prüfung der Anlage Nr. %1").arg(i),
                                                    tabulon::Decimal(12), tabulon::Decimal(36)));
    }
    invoice.net_total = tabulon::Decimal(36) * tabulon::Decimal(lines);
    invoice.vat_amount = (invoice.net_total * tabulon::Decimal::from_string(u"0.19")).quantize(2);
    return invoice;
}

void BM_BuildPdf(benchmark::State& state)
{
    const tabulon::Invoice invoice = invoice_with_lines(static_cast<int>(state.range(0)));
    const tabulon::ZUGFeRDGenerator generator;
    for (auto _ : state) {
        // Each iteration draws the same invoice, built once outside the loop. DoNotOptimize keeps
        // the result, so the drawing is not optimised away.
        benchmark::DoNotOptimize(generator._build_pdf(invoice));
    }
    state.SetComplexityN(state.range(0));
}
// Complexity(oN) fits the four timings against linear growth in the number of lines.
BENCHMARK(BM_BuildPdf)->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);  // the fonts are looked for beside the program
    // Initialize reads the benchmark flags after the application object has been created from the
    // same argc/argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
