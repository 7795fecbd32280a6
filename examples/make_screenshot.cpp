// Writes the README's picture of the main window: the example company after converting the
// example invoice, drawn under the offscreen platform (or the display of QT_QPA_PLATFORM).
//
//    build/default/examples/make_screenshot examples/hauptfenster.png
#include "quiet_seams.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/profiles/company_store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

using namespace tabulon;
using namespace tabulon::examples;

// QFile::copy does not create missing folders, so the target's folder is made first; the copy also
// fails, and the program exits with 1, if the source is missing.
bool copy(const QString& from, const QString& to)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(from, to);
}

}  // namespace

int main(int argc, char** argv)
{
    // Exit code 2 marks a wrong call; every later failure exits with 1.
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: make_screenshot BILD.png\n");
        return 2;
    }
    // A platform already set in the environment is kept, otherwise offscreen is used; this has to
    // happen before QApplication is constructed, since that is when the platform is chosen.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("offscreen")).toUtf8());
    QApplication app(argc, argv);
    // Made absolute before the working directory changes below, so a relative argument still means
    // a path under the caller's directory.
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    const QString examples = QStringLiteral(TABULON_EXAMPLES_DIR);

    // The example company in a data folder of its own; the run writes into out/ there.
    QTemporaryDir dir;
    // With the temporary folder as the working directory, the relative invoice name given to the
    // window and the out/ folder of the run both resolve inside it, and everything is removed when
    // dir goes out of scope.
    QDir::setCurrent(dir.path());
    const QString company = dir.filePath(QStringLiteral("daten/firmen/holzwerkstatt-sommer/"));
    if (!copy(examples + QStringLiteral("/company/config.yaml"), company + QStringLiteral("config.yaml"))
        || !copy(examples + QStringLiteral("/company/excel_mapping.yaml"), company + QStringLiteral("excel_mapping.yaml"))
        || !copy(examples + QStringLiteral("/Rechnung_RE-2025-0042.xlsx"), dir.filePath(QStringLiteral("Rechnung_RE-2025-0042.xlsx"))))
        return 1;
    CompanyStore store({dir.filePath(QStringLiteral("daten")), QStringLiteral(TABULON_RESOURCES_DIR), false});

    QuietBoxes boxes;
    NoDesktop desktop;
    NoCredentials credentials;
    // The quiet seams answer every box at once and cancel every chooser, so no dialog can block
    // the run while the window converts the invoice it was given.
    App window(store, AppSeams{boxes, desktop, credentials}, AppOptions{QStringLiteral("Rechnung_RE-2025-0042.xlsx"), {}});
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("create_button")), Qt::LeftButton);
    // Waits up to 60000 ms for the conversion to end; success is read from the title of the last
    // box, and on failure that title, plus the text of an error box, is printed.
    if (!QTest::qWaitFor([&] { return !window.conversion_running(); }, 60000) || boxes.last != QStringLiteral("Erfolg")) {
        std::fprintf(stderr, "Die Beispielrechnung wurde nicht erstellt: %s\n", qPrintable(boxes.last));
        return 1;
    }
    // Processes events for another 100 ms so that the window has repainted its final state before
    // it is grabbed.
    QTest::qWait(100);
    // The image format follows the file's suffix; a failed save is reported with the absolute
    // path.
    if (!window.grab().save(target)) {
        std::fprintf(stderr, "%s kann nicht geschrieben werden\n", qPrintable(target));
        return 1;
    }
    std::printf("%s\n", qPrintable(target));
    return 0;
}
