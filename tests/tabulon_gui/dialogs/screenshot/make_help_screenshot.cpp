// Makes the pictures of the mapping dialog that the help page shows:
//
//   make_help_screenshot resources/docs/mapping_dialog.png
//   make_help_screenshot --vorschlag resources/docs/mapping_vorschlag.png
//
// The first opens the dialog on the example company and workbook and shows the preview; the
// second opens it on a company without a mapping and lets Tabulon propose one for a craftsman's
// workbook written here, so the unsure entries show their colour. Runs headless (offscreen) and
// writes nothing but the picture (the workbook lies in a temporary folder).
#include "scripted_desktop.h"
#include "scripted_message_boxes.h"
#include "xlsx_builder.h"

#include "tabulon_gui/mapping_dialog.h"

#include <QApplication>
#include <QDate>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void click(QWidget* dialog, const QString& text)
{
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == text)
            button->click();
    }
}

// A plumber's invoice: letterhead, the buyer's address without a label, the date typed as text.
QString write_craft_workbook(const QString& path)
{
    tabulon::test::XlsxBuilder book(path);
    book.sheet("Rechnung")
        .image("A1", QStringLiteral(TABULON_SOURCE_DIR "/resources/assets/logo.png"))
        .text("E1", "Muster Haustechnik GmbH").text("E2", "Hauptstraße 5").text("E3", "10115 Berlin")
        .text("A8", "Gasthaus Lindenhof GmbH").text("A9", "Am Markt 3").text("A10", "04109 Leipzig")
        .text("E8", "Rechnung Nr.:").text("F8", "RE-2025-117")
        .text("E9", "Datum:").text("F9", "14.11.2025")
        .text("E10", "Kunden-Nr.:").number("F10", 10233)
        .text("A13", "Pos.").text("B13", "Bezeichnung").text("C13", "Menge").text("D13", "Einheit")
        .text("E13", "Einzelpreis").text("F13", "Gesamt");
    book.number("A14", 1).text("B14", "Montage Heizkörper").number("C14", 2).text("D14", "Std").number("E14", 58)
        .formula_number("F14", "=C14*E14", 116);
    book.number("A15", 2).text("B15", "Kupferrohr 15 mm").number("C15", 12).text("D15", "m").number("E15", 7.5)
        .formula_number("F15", "=C15*E15", 90);
    book.text("E18", "Netto").formula_number("F18", "=SUM(F14:F16)", 206)
        .text("E19", "MwSt. 19 %").formula_number("F19", "=ROUND(F18*0.19,2)", 39.14)
        .text("E20", "Gesamtbetrag").formula_number("F20", "=F18+F19", 245.14)
        .text("A22", "Zahlbar innerhalb von 14 Tagen ohne Abzug.");
    return book.save();
}

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    const bool proposal = argc == 3 && std::strcmp(argv[1], "--vorschlag") == 0;
    if (argc != 2 && !proposal) {
        std::fputs("Aufruf: make_help_screenshot [--vorschlag] BILD.png\n", stderr);
        return 2;
    }
    const QString picture = QString::fromLocal8Bit(argv[argc - 1]);
    tabulon::test::ScriptedMessageBoxes boxes;
    tabulon::test::ScriptedDesktop desktop;
    QTemporaryDir dir;
    const QString mapping = proposal ? dir.filePath(QStringLiteral("excel_mapping.yaml"))
                                     : QStringLiteral(TABULON_SOURCE_DIR "/examples/company/excel_mapping.yaml");
    const QString workbook = proposal ? write_craft_workbook(dir.filePath(QStringLiteral("Rechnung_RE-2025-117.xlsx")))
                                      : QStringLiteral(TABULON_SOURCE_DIR "/examples/Rechnung_RE-2025-0042.xlsx");
    auto* dialog = tabulon::MappingDialog::open(nullptr, mapping, boxes, desktop, workbook);
    click(dialog, proposal ? QStringLiteral("Mapping vorschlagen") : QStringLiteral("Vorschau …"));
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("preview.status"));
    if (!QTest::qWaitFor([&] { return status->text().startsWith(QStringLiteral("„")); }, 30000)) {
        std::fprintf(stderr, "Vorschau nicht fertig: %s\n", status->text().toLocal8Bit().constData());
        return 1;
    }
    dialog->resize(1140, 720);
    QTest::qWait(200);
    if (!dialog->grab().save(picture)) {
        std::fprintf(stderr, "Bild nicht geschrieben: %s\n", argv[argc - 1]);
        return 1;
    }
    return 0;
}
