// Makes the picture of the mapping dialog with its preview that the help page shows:
//
//   make_help_screenshot resources/docs/mapping_dialog.png
//
// It opens the dialog on the example company and workbook, shows the preview and saves what the
// window looks like. Runs headless (offscreen) and writes nothing but the picture.
#include "scripted_desktop.h"
#include "scripted_message_boxes.h"

#include "tabulon_gui/mapping_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    if (argc != 2) {
        std::fputs("Aufruf: make_help_screenshot BILD.png\n", stderr);
        return 2;
    }
    tabulon::test::ScriptedMessageBoxes boxes;
    tabulon::test::ScriptedDesktop desktop;
    auto* dialog = tabulon::MappingDialog::open(nullptr, QStringLiteral(TABULON_SOURCE_DIR "/examples/company/excel_mapping.yaml"),
                                                boxes, desktop,
                                                QStringLiteral(TABULON_SOURCE_DIR "/examples/Rechnung_RE-2025-0042.xlsx"));
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Vorschau …"))
            button->click();
    }
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("preview.status"));
    if (!QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„")); }, 30000)) {
        std::fprintf(stderr, "Vorschau nicht fertig: %s\n", status->text().toLocal8Bit().constData());
        return 1;
    }
    dialog->resize(1140, 720);
    QTest::qWait(200);
    if (!dialog->grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "Bild nicht geschrieben: %s\n", argv[1]);
        return 1;
    }
    return 0;
}
