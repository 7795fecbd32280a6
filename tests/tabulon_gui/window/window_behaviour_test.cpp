// The window between conversions: company switch, log view, start-up hints, initial workbook.

#include "app_harness.h"
#include "log_capture.h"
#include "platform/logging.h"
#include "tabulon_gui/log_view.h"
#include "tabulon_gui/sheet_list.h"
#include "workbook_files.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QThread>

#include <gmock/gmock.h>

#include <cstdlib>

using ::testing::ElementsAre;

namespace tabulon::test {

namespace {

// The lines of the log view with the colour each is shown in.
std::vector<std::pair<QString, QColor>> coloured_lines(App& app)
{
    // Walks every text block of the log view's document and skips empty ones. Each line's text is
    // paired with the foreground colour of its first fragment only, so a line is reported in the
    // colour it starts with.
    std::vector<std::pair<QString, QColor>> lines;
    const QTextDocument* document = app.findChild<LogView*>("log_view")->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (block.text().isEmpty())
            continue;
        const QTextFragment fragment = block.begin().fragment();
        lines.emplace_back(block.text(), fragment.charFormat().foreground().color());
    }
    return lines;
}

QStringList log_texts(App& app)
{
    QStringList texts;
    for (const auto& [text, colour] : coloured_lines(app))
        texts << text;
    return texts;
}

}  // namespace

using WindowBehaviour = AppHarness;

TEST_F(WindowBehaviour, CompanySwitchReloadsFolderAndBoxesButKeepsWorkbookAndOpenAfter)
{
    // The workbook holds both sheets and each company maps a different one, so the preselected
    // sheet shows whose mapping was read.
    add_company("alpha", "seller:\n  name: Alpha\noutput:\n  directory: /a/aus\n  formats: [zugferd]\n",
                "sheet: Rechnung\n");
    add_company("beta", "seller:\n  name: Beta\noutput:\n  directory: /b/aus\n  formats: [xrechnung_xml]\n"
                        "email:\n  enabled: true\n",
                "sheet: Daten\n");
    write(root() + "/companies.json", R"({"active": "alpha"})");
    write_sheets(temp("rechnung.xlsx"), {"Rechnung", "Daten"});
    App& app = open_window(AppOptions{temp("rechnung.xlsx"), {}});
    auto* combo = app.findChild<QComboBox*>("company_combo");
    EXPECT_EQ(app.windowTitle(), "Tabulon — Alpha");
    EXPECT_EQ(app.findChild<QComboBox*>("sheet_combo")->currentText(), "Rechnung");
    // Unchecked by hand before the switch and expected to stay unchecked: the switch reloads
    // folder and format boxes but keeps this choice.
    app.findChild<QCheckBox*>("open_after_box")->setChecked(false);
    // Snapshot of Alpha's config, taken so the test can show that leaving Alpha writes nothing
    // into Alpha's file.
    const QByteArray alpha_before = read(store()._company_config("alpha"));

    // Chosen by the user in the selector.
    combo->showPopup();
    // One step down from Alpha, then Return, picks Beta as a keyboard user would, so the change
    // goes through the selector rather than a direct call.
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);

    EXPECT_EQ(app.active_slug(), "beta");
    EXPECT_EQ(store().active_config_path(), store()._company_config("beta"));
    EXPECT_EQ(app.windowTitle(), "Tabulon — Beta");
    EXPECT_EQ(app.findChild<QLineEdit*>("output_field")->text(), "/b/aus");
    EXPECT_FALSE(app.findChild<QCheckBox*>("zugferd_box")->isChecked());
    EXPECT_TRUE(app.findChild<QCheckBox*>("xrechnung_box")->isChecked());
    EXPECT_TRUE(app.findChild<QCheckBox*>("email_box")->isChecked());
    EXPECT_FALSE(app.findChild<QCheckBox*>("open_after_box")->isChecked());
    EXPECT_EQ(app.excel_path(), temp("rechnung.xlsx"));
    EXPECT_EQ(app.findChild<QComboBox*>("sheet_combo")->currentText(), "Daten");
    EXPECT_EQ(app.findChild<QLabel*>("status_line")->text(), "Firma: Beta");
    // The active choice is written back to companies.json, indented by two spaces and ending in a
    // newline.
    EXPECT_EQ(read(root() + "/companies.json"), "{\n  \"active\": \"beta\"\n}\n");
    EXPECT_EQ(read(store()._company_config("alpha")), alpha_before);
    // Log lines reach the view only as events are processed, which QTRY_VERIFY does while it
    // retries.
    QTRY_VERIFY(log_texts(app).contains("INFO: Firma gewechselt: Beta"));
}

TEST_F(WindowBehaviour, TwoCompaniesOfOneNameCanEachBeChosen)
{
    // Two companies share the name Gleich. Going by the expected labels, Andere sits at index 0
    // and each Gleich entry carries its slug in brackets.
    add_company("erste", "seller:\n  name: Gleich\n");
    add_company("zweite", "seller:\n  name: Gleich\n");
    add_company("andere", "seller:\n  name: Andere\n");
    write(root() + "/companies.json", R"({"active": "andere"})");
    App& app = open_window();
    auto* combo = app.findChild<QComboBox*>("company_combo");
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(1), "Gleich (erste)");
    EXPECT_EQ(combo->itemText(2), "Gleich (zweite)");

    // Opens the popup, moves the given number of steps from the current item (down if positive, up
    // if negative), then confirms. From index 0, choose(2) lands on zweite at index 2; choose(-1)
    // then lands on erste at index 1.
    const auto choose = [&](int steps) {
        combo->showPopup();
        for (int i = 0; i < std::abs(steps); ++i)
            QTest::keyClick(combo->view(), steps > 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(combo->view(), Qt::Key_Return);
    };
    choose(2);
    EXPECT_EQ(app.active_slug(), "zweite");
    EXPECT_EQ(store().active_config_path(), store()._company_config("zweite"));
    EXPECT_EQ(combo->currentText(), "Gleich (zweite)");
    EXPECT_EQ(app.windowTitle(), "Tabulon — Gleich (zweite)");
    choose(-1);
    EXPECT_EQ(app.active_slug(), "erste");
    EXPECT_EQ(combo->currentIndex(), 1);
}

TEST_F(WindowBehaviour, LogViewColoursByLevelDropsDebugAndKeepsTheWorkersOrder)
{
    App& app = open_window();
    // Debug logging is switched on while the debug record is written, yet no expected line holds
    // it, so the view drops debug records even then.
    set_debug_logging(true);
    qCDebug(lc_pipeline) << "unsichtbar";
    set_debug_logging(false);
    qInfo("eins");
    qCWarning(lc_excel_reader, "zwei");
    // Expected as three red lines: the message at error level, then each line of the exception's
    // text on its own.
    log_exception(lc_pipeline(), "drei", std::runtime_error("Zeile A\nZeile B"));
    // 200 records from another thread must appear after the main thread's records, in the order
    // they were written.
    QThread* worker = QThread::create([] {
        for (int i = 0; i < 200; ++i)
            qCInfo(lc_pipeline, "Arbeiter %d", i);
    });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    // Five lines come from the main thread (one info, one warning, three for the exception) plus
    // the worker's 200. QTRY_COMPARE processes events while it waits for them.
    QTRY_COMPARE(log_texts(app).size(), 5 + 200);

    const auto lines = coloured_lines(app);
    const QColor green("#30D158"), orange("#FF9F0A"), red("#FF453A");
    EXPECT_EQ(lines[0], std::make_pair(QString("INFO: eins"), green));
    EXPECT_EQ(lines[1], std::make_pair(QString("WARNING: zwei"), orange));
    EXPECT_EQ(lines[2], std::make_pair(QString("ERROR: drei"), red));
    EXPECT_EQ(lines[3], std::make_pair(QString("Zeile A"), red));
    EXPECT_EQ(lines[4], std::make_pair(QString("Zeile B"), red));
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(lines[std::size_t(5 + i)].first, QString("INFO: Arbeiter %1").arg(i));
}

// The test has no assertions: it passes if logging after the window is closed, from the main
// thread and from a worker, neither crashes nor hangs. The short wait lets any queued delivery
// run.
TEST_F(WindowBehaviour, RecordsAfterTheWindowIsGoneAreDropped)
{
    open_window();
    qInfo("noch da");
    close_window();
    qInfo("schon weg");
    QThread* worker = QThread::create([] { qCWarning(lc_pipeline, "vom Arbeiter"); });
    worker->start();
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    QTest::qWait(50);
}

TEST_F(WindowBehaviour, FirstStartHintComesAfterAMomentOnlyWithoutASellerName)
{
    // A fresh data root: meine-firma without a seller name.
    open_window();
    // Nothing is shown right after opening; the hint must arrive later, which QTRY_COMPARE waits
    // for.
    EXPECT_TRUE(boxes.shown.empty());
    QTRY_COMPARE(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Information);
    EXPECT_EQ(boxes.shown[0].title, "Ersteinrichtung erforderlich");
    EXPECT_EQ(boxes.shown[0].text,
              "Willkommen!\n\nBitte richten Sie zunächst Ihre Verkäuferdaten ein:\n→ Klicken Sie auf  "
              "'Einstellungen …'\n\nWeitere Firmen legen Sie dort im Reiter 'Firmen' an.");
    EXPECT_EQ(boxes.shown[0].parent, &window());

    // A company with a name, or a later switch to one without: nothing.
    close_window();
    boxes.shown.clear();
    // A name padded with spaces still counts as a name.
    add_company("benannt", "seller:\n  name: '  Benannt '\n");
    write(root() + "/companies.json", R"({"active": "benannt"})");
    App& app = open_window();
    QTest::qWait(200);
    // Switching to the nameless company afterwards shows no hint either; only a start shows it.
    app.switch_company("meine-firma");
    QTest::qWait(200);
    EXPECT_TRUE(boxes.shown.empty()) << boxes.titles().join(',').toStdString();
}

// A real CompanyStore in installed mode, using the source tree's resources as the shipped
// templates and an empty data root.
TEST_F(WindowBehaviour, AFreshInstallationGreetsAndRemovesNoCredentials)
{
    // The installed program on an empty data root: the shipped templates become the first company.
    CompanyStore installed(StoreLocations{temp("home/Nordhalm/Tabulon"), TABULON_SOURCE_DIR "/resources", true});
    App app(installed, AppSeams{boxes, desktop, credentials});
    app.show();
    // Long enough for the delayed hint to appear. The templates' credentials are not counted as
    // removed, and the greeting is the only box shown.
    QTest::qWait(600);
    EXPECT_EQ(installed.scrubbed_count(), 0);
    EXPECT_EQ(boxes.titles(), QStringList{"Ersteinrichtung erforderlich"});
}

TEST_F(WindowBehaviour, RemovedExampleCredentialsAreAnnouncedOnce)
{
    // A config directly in the data root with e-mail enabled. Its example login carries a leading
    // space and capitals, and is still recognised as the example.
    write(root() + "/config.yaml", "seller:\n  name: Alt\nemail:\n  enabled: true\n  smtp_user: ' Rechnung@Example.com'\n");
    open_window();
    QTRY_COMPARE(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "E-Mail-Versand deaktiviert");
    EXPECT_EQ(boxes.shown[0].parent, &window());
    EXPECT_TRUE(boxes.shown[0].text.startsWith("In Ihrer Konfiguration standen noch die Beispiel-Zugangsdaten"));
    close_window();

    boxes.shown.clear();
    // A second start over the same root must stay silent, so the removal is announced once.
    open_window();
    QTest::qWait(500);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(WindowBehaviour, StartWorkbookIsTakenAsGivenWithItsMappedSheet)
{
    add_company("firma", "seller:\n  name: Firma\n", "sheet: Rechnung\n");
    // The mapped sheet is second in the workbook, so preselection follows the name, not the
    // position.
    write_sheets(temp("buch.xlsx"), {"Deckblatt", "Rechnung"});
    App& app = open_window(AppOptions{temp("buch.xlsx"), {}});
    EXPECT_EQ(app.excel_path(), temp("buch.xlsx"));
    EXPECT_EQ(app.findChild<QComboBox*>("sheet_combo")->currentText(), "Rechnung");
    close_window();

    // A missing workbook keeps its path in the field, and the sheet list falls back to the single
    // all-sheets entry.
    App& missing = open_window(AppOptions{temp("fehlt.xlsx"), {}});
    EXPECT_EQ(missing.excel_path(), temp("fehlt.xlsx"));
    auto* sheets = missing.findChild<QComboBox*>("sheet_combo");
    EXPECT_EQ(sheets->count(), 1);
    EXPECT_EQ(sheets->currentText(), ALL_SHEETS);
}

TEST_F(WindowBehaviour, TypingAPathRecomputesTheSheetsAndChoosersFillTheFields)
{
    add_company("firma", "seller:\n  name: Firma\n", "sheet: Daten\n");
    write_sheets(temp("a.xlsx"), {"Eins", "Daten"});
    App& app = open_window();
    auto* field = app.findChild<QLineEdit*>("excel_field");
    auto* sheets = app.findChild<QComboBox*>("sheet_combo");
    // Typing a.xls names no existing file, which gives only the all-sheets entry. The next key
    // makes a.xlsx, which exists, so the list is rebuilt per keystroke into all-sheets, Eins and
    // Daten, with the mapped Daten chosen.
    QTest::keyClicks(field, temp("a.xls"));
    EXPECT_EQ(sheets->count(), 1);
    QTest::keyClicks(field, "x");
    EXPECT_EQ(sheets->count(), 3);
    EXPECT_EQ(sheets->currentText(), "Daten");

    // A cancelled file chooser leaves the typed path as it was.
    desktop.file_answers.push_back(std::nullopt);
    QTest::mouseClick(app.findChild<QPushButton*>("browse_excel"), Qt::LeftButton);
    EXPECT_EQ(app.excel_path(), temp("a.xlsx"));
    desktop.folder_answers.push_back(temp("neu"));
    QTest::mouseClick(app.findChild<QPushButton*>("browse_output"), Qt::LeftButton);
    EXPECT_EQ(desktop.folder_requests.at(0).title, "Ausgabe-Ordner wählen");
    EXPECT_EQ(app.findChild<QLineEdit*>("output_field")->text(), temp("neu"));
}

TEST_F(WindowBehaviour, HooksOpenTheDialogsAndFoldersAreCreatedBeforeOpening)
{
    App& app = open_window();
    QStringList opened;
    // The hooks replace the dialogs, so each button only records what it would open and for which
    // company.
    app.set_settings_hook([&](App& owner) { opened << "Einstellungen " + owner.active_slug(); });
    app.set_help_hook([&](App&) { opened << "Hilfe"; });
    app.set_about_hook([&](App&) { opened << "Über"; });
    QTest::mouseClick(app.findChild<QPushButton*>("settings_button"), Qt::LeftButton);
    QTest::mouseClick(app.findChild<QPushButton*>("help_button"), Qt::LeftButton);
    QTest::mouseClick(app.findChild<QPushButton*>("about_link"), Qt::LeftButton);
    EXPECT_THAT(opened, ElementsAre("Einstellungen meine-firma", "Hilfe", "Über"));

    // A missing folder is created, nested levels included, before it is opened.
    app._open_folder(temp("tief/unten"));
    EXPECT_TRUE(QFileInfo(temp("tief/unten")).isDir());
    write(temp("datei"), "x");
    // Beneath a regular file the folder cannot be created, and nothing is opened for it; only the
    // first path reaches the desktop.
    app._open_folder(temp("datei/unten"));
    EXPECT_THAT(desktop.opened_folders, ElementsAre(temp("tief/unten")));
}

}  // namespace tabulon::test
