// The desktop program's two speed figures:
//  - start: from process start to the main window shown (the program's own start-up path, each
//    run a fresh process on one data root; the first run creates the company);
//  - stall: the longest time the GUI event loop does not turn while the window converts a
//    10,000-line workbook (ZUGFeRD PDF and XRechnung XML) on its worker thread.
//
//    build/default/bench/bench_window [--runs N]
//
// Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise; the log goes to
// standard error.
#include "invoice_workbook.h"
#include "quiet_seams.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/desktop_program.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace tabulon;
using namespace tabulon::examples;
using Clock = std::chrono::steady_clock;

qint64 now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void write(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::exit(1);
    file.write(content);
}

// A child process: the desktop program's start on `data_root`; prints the moment the window is
// exposed (steady clock, which all processes share).
int child_start(int argc, char** argv, const QString& data_root)
{
    QApplication app(argc, argv);
    DesktopProgram program(StoreLocations{data_root, data_root + QStringLiteral("/resources"), false}, CommandLine());
    program.window().show();
    if (!QTest::qWaitForWindowExposed(&program.window()))
        return 1;
    std::printf("%lld\n", static_cast<long long>(now_ns()));
    return 0;
}

std::vector<double> measure_start(const QString& program, int runs)
{
    QTemporaryDir root;
    // The single-company file of earlier versions, with a seller name, so that the first start
    // migrates it and no first-start hint (a modal box) can hold a start up.
    write(root.filePath(QStringLiteral("config.yaml")), "seller:\n  name: Bench GmbH\n");
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const qint64 started = now_ns();
        child.start(program, {QStringLiteral("--child-start"), root.path()});
        if (!child.waitForFinished(60000))
            child.kill();
        const qint64 shown = child.readAllStandardOutput().trimmed().toLongLong();
        if (child.exitCode() != 0 || shown == 0) {
            std::fprintf(stderr, "Start fehlgeschlagen: %s\n", child.readAllStandardError().constData());
            std::exit(1);
        }
        times.push_back(double(shown - started) / 1e6);
    }
    return times;
}



struct StallRun {
    double longest_ms = 0;
    double total_ms = 0;
};

// Clicks "eRechnung erstellen" on the 10,000-line workbook and watches a 1 ms timer on the GUI
// thread until the result box: the longest gap between its ticks is the longest stall.
StallRun measure_stall(const QString& workbook, const QString& folder)
{
    const QString root = folder + QStringLiteral("/daten");
    QDir(folder).removeRecursively();
    CompanyStore store({root, root + QStringLiteral("/resources"), false});
    write(root + QStringLiteral("/firmen/bench/config.yaml"),
          "seller: {name: Bench GmbH, street: Weg 1, postcode: '10115', city: Berlin, tax_id: DE123456789}\n"
          "output: {directory: '" + (folder + QStringLiteral("/aus")).toUtf8() + "', formats: [zugferd, xrechnung_xml]}\n");
    write(root + QStringLiteral("/firmen/bench/excel_mapping.yaml"),
          "mode: named_ranges\nnamed_ranges: {invoice_number: Rechnungsnummer, invoice_date: Rechnungsdatum, "
          "buyer_name: Kunde, buyer_postcode_city: PlzOrt, vat_rate: Steuersatz}\nline_items_table: Positionen\n"
          "line_items:\n  columns: {position: A, article_id: B, description: C, quantity: D, unit: E, unit_price: F, "
          "line_total: G}\n");
    QuietBoxes boxes;
    NoDesktop desktop;
    NoCredentials credentials;
    App window(store, AppSeams{boxes, desktop, credentials});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::exit(1);
    window.findChild<QLineEdit*>(QStringLiteral("excel_field"))->setText(workbook);

    StallRun run;
    QElapsedTimer since_tick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        run.longest_ms = std::max(run.longest_ms, double(since_tick.nsecsElapsed()) / 1e6);
        since_tick.restart();
    });
    QElapsedTimer total;
    total.start();
    since_tick.start();
    ticker.start();
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("create_button")), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !window.conversion_running(); }, 120000) || boxes.last != QStringLiteral("Erfolg")) {
        std::fprintf(stderr, "Konvertierung fehlgeschlagen: %s\n", qPrintable(boxes.last));
        std::exit(1);
    }
    run.total_ms = double(total.nsecsElapsed()) / 1e6;
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    if (argc == 3 && QByteArray(argv[1]) == "--child-start")
        return child_start(argc, argv, QString::fromLocal8Bit(argv[2]));
    int runs = 5;
    if (argc == 3 && QByteArray(argv[1]) == "--runs")
        runs = std::max(1, std::atoi(argv[2]));

    QApplication app(argc, argv);
    const std::vector<double> starts = measure_start(QCoreApplication::applicationFilePath(), runs);
    std::printf("Start bis Fenster sichtbar: erster Start %.0f ms, Median %.0f ms (%d Läufe)\n", starts.front(),
                median(starts), runs);

    QTemporaryDir dir;
    const QString workbook = tabulon::bench::make_invoice_workbook(dir);
    std::vector<double> stalls;
    std::vector<double> totals;
    for (int i = 0; i < runs; ++i) {
        const StallRun run = measure_stall(workbook, dir.filePath(QStringLiteral("lauf")));
        stalls.push_back(run.longest_ms);
        totals.push_back(run.total_ms);
    }
    std::printf("10.000 Zeilen: längste Pause der Ereignisschleife Median %.1f ms, höchstens %.1f ms; "
                "Konvertierung Median %.0f ms (%d Läufe)\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()), median(totals), runs);
    return 0;
}
