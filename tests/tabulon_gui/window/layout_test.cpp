/*
 * Checks the main window as it opens on an empty data root: every fixed text, the one default
 * company and its preset choices, the empty progress bar and the window's starting and minimum
 * sizes.
 */
#include "app_harness.h"
#include "tabulon_gui/app_version.h"
#include "tabulon_gui/sheet_list.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::IsSupersetOf;

namespace tabulon::test {

namespace {

// Collects the texts of all labels and all buttons, check boxes included, since both derive from
// QAbstractButton; order does not matter for the superset check.
QStringList texts_of_labels(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>())
        texts << label->text();
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

}  // namespace

using WindowLayout = AppHarness;

TEST_F(WindowLayout, ShowsEveryTextOfTheDrawingOnAFreshDataRoot)
{
    App& app = open_window();
    // A superset: the window may show more texts than these. "&&" is how Qt writes a literal "&"
    // in a button's text.
    EXPECT_THAT(texts_of_labels(app),
                IsSupersetOf({QString("Tabulon"), "ZUGFeRD / XRechnung Converter · v" + APP_VERSION, QString("Firma"),
                              QString("Excel-Datei"), QString("Tabellenblatt"), QString("Ausgabe-Ordner"),
                              QString("Optionen"), QString("ZUGFeRD PDF+XML erzeugen (empfohlen)"),
                              QString("XRechnung XML zusätzlich speichern"), QString("Per E-Mail versenden"),
                              QString("Ausgabe-Ordner nach Erstellen öffnen"), QString("  eRechnung erstellen  "),
                              QString("Einstellungen …"), QString("Hilfe"), QString("Bereit."), QString("Protokoll"),
                              "Version " + APP_VERSION, QString("Über && Rechtliches")}));
    // Exactly one button for choosing the workbook.
    EXPECT_EQ(app.findChildren<QPushButton*>("browse_excel").size(), 1);
    EXPECT_EQ(app.findChild<QPushButton*>("browse_output")->text(), "Auswählen …");

    // A development run without legacy files: one company meine-firma with the defaults.
    EXPECT_EQ(app.windowTitle(), "Tabulon — meine-firma");
    EXPECT_EQ(app.findChild<QComboBox*>("company_combo")->currentText(), "meine-firma");
    EXPECT_EQ(app.findChild<QComboBox*>("sheet_combo")->currentText(), ALL_SHEETS);
    // With no saved output folder the default lies under the home folder.
    EXPECT_EQ(app.findChild<QLineEdit*>("output_field")->text(), QDir::homePath() + "/eRechnungen");
    EXPECT_TRUE(app.findChild<QCheckBox*>("zugferd_box")->isChecked());
    EXPECT_FALSE(app.findChild<QCheckBox*>("xrechnung_box")->isChecked());
    EXPECT_FALSE(app.findChild<QCheckBox*>("email_box")->isChecked());
    EXPECT_TRUE(app.findChild<QCheckBox*>("open_after_box")->isChecked());
    EXPECT_EQ(app.findChild<QProgressBar*>("progress_bar")->value(), 0);
    // The starting size and the smallest size the window can be made.
    EXPECT_EQ(app.size(), QSize(720, 620));
    EXPECT_EQ(app.minimumSize(), QSize(620, 540));
}

}  // namespace tabulon::test
