// Conversions clicked through the real window on real workbooks.

#include "app_harness.h"
#include "platform/smtp_credentials.h"
#include "smtp_peer.h"
#include "tabulon_gui/log_view.h"
#include "tabulon_gui/written_folder.h"
#include "workbook_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

namespace tabulon::test {

namespace {

// Absolute path of the shipped examples, built from the source directory given at build time; the
// trailing slash lets file names be appended directly.
const QString EXAMPLES = QStringLiteral(TABULON_SOURCE_DIR "/examples/");

// The lines of the log view.
QStringList log_lines(App& app)
{
    // Splits the plain text of the window's LogView named "log_view"; SkipEmptyParts drops blank
    // lines, so an empty log yields an empty list, which the first test relies on right after its
    // click.
    return app.findChild<LogView*>("log_view")->toPlainText().split('\n', Qt::SkipEmptyParts);
}

}  // namespace

// The example company (a joinery whose workbook names its cells) as the only company, writing
// into a temporary folder.
class Conversion : public AppHarness
{
protected:
    // Points the example company's output and archive folders into this test's temporary folder,
    // so no run writes into the source tree.
    Conversion()
    {
        QByteArray config = read(EXAMPLES + "company/config.yaml");
        // The archive line goes first: "directory: ../../out" also occurs inside it. After this
        // replacement it reads "archive_directory: <tmp>/aus/Archiv", so the next replacement only
        // matches the output directory line.
        config.replace("archive_directory: ../../out/Archiv", "archive_directory: " + out().toUtf8() + "/Archiv");
        config.replace("directory: ../../out", "directory: " + out().toUtf8());
        // The window is under test, not the page: the own layout spares a LibreOffice start per run.
        config.append("pdf:\n  page_source: own_layout\n");
        // Written before any open_window(), so the window finds this company; the slug is what
        // config_path() and the other helpers look up.
        add_company("holzwerkstatt", config, read(EXAMPLES + "company/excel_mapping.yaml"));
    }

    // Not created here: the refusal test checks that it still does not exist afterwards.
    QString out() const { return temp("aus"); }
    // The store's path for the example company's config.yaml; tests read it to see which window
    // choices a run saved back.
    QString config_path() const { return store()._company_config("holzwerkstatt"); }

    // Looks a widget up by object name; a missing name records a failure naming the widget and
    // yields nullptr.
    template <typename T>
    T* child(const char* name)
    {
        T* found = window().findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The answer has to be queued before the click: ScriptedDesktop takes the front of
    // file_answers, and an empty queue fails the test and counts as cancelled.
    void choose_workbook(const QString& path)
    {
        desktop.file_answers.push_back(path);
        QTest::mouseClick(child<QPushButton>("browse_excel"), Qt::LeftButton);
    }

    void click_create() { QTest::mouseClick(child<QPushButton>("create_button"), Qt::LeftButton); }

    // Waits for the result box of the run.
    void wait_for_result(std::size_t boxes_before = 0)
    {
        // Polls for up to 60 s until more boxes are recorded than boxes_before. Pass the number
        // already shown, e.g. 1 when the set-up box came first.
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.shown.size() > boxes_before; }, 60000));
    }
};

TEST_F(Conversion, ClickedRunWritesBothFilesAndReportsProgressInOrder)
{
    open_window();
    choose_workbook(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    // The chooser was asked with this title and filter, recorded by ScriptedDesktop in the
    // request's detail.
    EXPECT_EQ(desktop.file_requests.at(0).title, "Excel-Rechnung auswählen");
    EXPECT_EQ(desktop.file_requests.at(0).detail, "Excel-Dateien (*.xlsx *.xls);;Alle Dateien (*.*)");
    // Choosing the workbook alone fills the sheet list and selects the sheet named "Rechnung".
    EXPECT_EQ(child<QComboBox>("sheet_combo")->currentText(), "Rechnung");
    child<QCheckBox>("xrechnung_box")->setChecked(true);
    // Attached before the click so that every valueChanged of the run is recorded, in order.
    QSignalSpy progress(child<QProgressBar>("progress_bar"), &QProgressBar::valueChanged);
    qWarning("vor dem Lauf");
    // QTRY_VERIFY keeps processing events until the message shows up as a "WARNING:" line, so the
    // log is known to be non-empty before the click.
    QTRY_VERIFY(log_lines(window()).contains("WARNING: vor dem Lauf"));

    click_create();
    // Starting a run clears the log; the refusal test checks the opposite for clicks that start
    // nothing.
    EXPECT_TRUE(log_lines(window()).isEmpty());
    // Checked at once after the click returns: the run goes on in the background, with the button
    // locked.
    EXPECT_FALSE(child<QPushButton>("create_button")->isEnabled());
    EXPECT_TRUE(window().conversion_running());
    wait_for_result();

    QList<int> percents;
    for (const QList<QVariant>& signal : progress)
        percents << signal.at(0).toInt();
    // Exact order and count: 10, 30, 50, 65, 80, 100, one signal per step.
    EXPECT_THAT(percents, ElementsAre(10, 30, 50, 65, 80, 100));
    const QStringList pdfs = QDir(out()).entryList({"*.pdf"});
    const QStringList xmls = QDir(out()).entryList({"*.xml"});
    ASSERT_EQ(pdfs.size(), 1);
    ASSERT_EQ(xmls.size(), 1);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Information);
    EXPECT_EQ(boxes.shown[0].title, "Erfolg");
    EXPECT_EQ(boxes.shown[0].parent, &window());
    // Only the start is fixed; the text may go on after the XML path.
    EXPECT_THAT(boxes.shown[0].text.toStdString(),
                StartsWith(("eRechnung erfolgreich erstellt!\n\nPDF:  " + out() + "/" + pdfs[0] + "\nXML:  " + out()
                            + "/" + xmls[0])
                               .toStdString()));
    // "Open after" is checked by default, so the folder the files went to is opened exactly once.
    EXPECT_THAT(desktop.opened_folders, ElementsAre(out()));
    EXPECT_TRUE(child<QPushButton>("create_button")->isEnabled());
    EXPECT_FALSE(window().conversion_running());
    // After the run the status line is reset and the bar stays at 100.
    EXPECT_EQ(child<QLabel>("status_line")->text(), "Bereit.");
    EXPECT_EQ(child<QProgressBar>("progress_bar")->value(), 100);
    const QStringList lines = log_lines(window());
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.front().toStdString(), "INFO: [ 10%] Excel-Datei lesen …");
    EXPECT_EQ(lines.back().toStdString(), "INFO: [100%] Fertig!");

    // The run stored the window's choices; the open-after box is not stored.
    const QByteArray config = read(config_path());
    // The checked XRechnung box is saved as a second entry in the formats list.
    EXPECT_THAT(config.toStdString(), HasSubstr("  formats:\n    - zugferd\n    - xrechnung_xml\n"));
    EXPECT_THAT(config.toStdString(), HasSubstr("  archive_directory: " + out().toStdString() + "/Archiv\n"));
    EXPECT_THAT(config.toStdString(), HasSubstr("  filename_pattern: RE_{RechnungsNr}_{KundeName}\n"));
}

TEST_F(Conversion, RefusalsWriteNothingStartNothingAndKeepTheLog)
{
    // The workbook exists (content "x"), so the mapping case is refused for the missing mapping,
    // not for a missing file.
    write(temp("rechnung.xlsx"), "x");
    // A second company with a seller but no mapping file.
    add_company("ohne-mapping", "seller:\n  name: Ohne Mapping\n");
    const QByteArray config_before = read(config_path());
    // Whitespace only gives "Keine Datei", a missing file "Datei fehlt", an existing file under a
    // company without a mapping "Kein Mapping vorhanden". Cases run in this order, and the switch
    // in the last one is never undone.
    const struct {
        QString workbook;
        bool without_mapping;
        ScriptedMessageBoxes::Kind kind;
        QString title;
    } cases[] = {
        {"   ", false, ScriptedMessageBoxes::Kind::Warning, "Keine Datei"},
        {temp("fehlt.xlsx"), false, ScriptedMessageBoxes::Kind::Critical, "Datei fehlt"},
        {temp("rechnung.xlsx"), true, ScriptedMessageBoxes::Kind::Warning, "Kein Mapping vorhanden"},
    };
    open_window();
    for (const auto& c : cases) {
        // Only the last case switches, so the first two still run under holzwerkstatt.
        if (c.without_mapping)
            window().switch_company("ohne-mapping");
        // Snapshot of the active company's config, to show that a refused click saves none of the
        // window's options.
        const QByteArray active_before = read(store()._company_config(window().active_slug()));
        child<QLineEdit>("excel_field")->setText(c.workbook);
        // A marker that must survive the refused click: unlike a started run, a refusal keeps the
        // log.
        qInfo("vor dem Klick");
        QTRY_VERIFY(log_lines(window()).contains("INFO: vor dem Klick"));
        const std::size_t before = boxes.shown.size();
        click_create();
        // The refusal is shown synchronously by the click itself, without waiting.
        ASSERT_EQ(boxes.shown.size(), before + 1) << c.title.toStdString();
        EXPECT_EQ(boxes.shown.back().kind, c.kind);
        EXPECT_EQ(boxes.shown.back().title, c.title);
        EXPECT_EQ(boxes.shown.back().parent, &window());
        EXPECT_TRUE(child<QPushButton>("create_button")->isEnabled());
        EXPECT_FALSE(window().conversion_running());
        EXPECT_TRUE(log_lines(window()).contains("INFO: vor dem Klick"));
        EXPECT_EQ(read(store()._company_config(window().active_slug())), active_before);
    }
    EXPECT_EQ(read(config_path()), config_before);
    // A refused run never even creates the output folder.
    EXPECT_FALSE(QFileInfo::exists(out()));
}

// A company set up without seller data: the files are written for inspection, the box warns that
// the invoice is not valid and names the dialog fields to fill; nothing is archived.
TEST_F(Conversion, InvalidInvoiceIsReportedAsNotValidWithTheFieldsToFill)
{
    QString config = QString::fromUtf8(read(config_path()));
    // The example must have a seller section for this test to mean anything.
    const qsizetype seller = config.indexOf(QStringLiteral("seller:"));
    ASSERT_GE(seller, 0);
    // Up to the next top-level key, or to the end.
    const qsizetype next_section = config.indexOf(QRegularExpression(QStringLiteral("\n[a-z]")), seller + 1);
    // With seller at 10 and the next key's newline at 40, the call removes 31 characters, 10
    // through 40, so the next key keeps its start of line. Without a next key, everything from
    // seller to the end goes.
    config.remove(seller, next_section < 0 ? config.size() - seller : next_section + 1 - seller);
    write(config_path(), config.toUtf8());
    open_window();
    // Without a seller the window first asks for the set-up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.shown.empty(); }, 10000));
    EXPECT_EQ(boxes.shown[0].title, "Ersteinrichtung erforderlich");
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    click_create();
    // The set-up box is already recorded, so the result is the second box.
    wait_for_result(1);
    ASSERT_EQ(boxes.shown.size(), 2u);
    const auto& result = boxes.shown[1];
    EXPECT_EQ(result.kind, ScriptedMessageBoxes::Kind::Warning);
    EXPECT_EQ(result.title, "eRechnung erstellt – nicht gültig");
    const std::string text = result.text.toStdString();
    EXPECT_THAT(text, HasSubstr("Einstellungen › Verkäufer › Firmenname"));
    // An invalid invoice goes to the "Zu prüfen" subfolder, not beside the valid ones.
    EXPECT_THAT(text, HasSubstr(("PDF:  " + out() + "/Zu prüfen/").toStdString()));
    // The text names dialog fields to fill instead of pointing at the file.
    EXPECT_THAT(text, Not(HasSubstr("config.yaml")));
    EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty());
    EXPECT_EQ(QDir(out() + "/Zu prüfen").entryList({"*.pdf"}).size(), 1);
    // Nothing is written directly into the output folder, one PDF lands in "Zu prüfen", and
    // nothing is archived.
    EXPECT_TRUE(QDir(out() + "/Archiv").entryList(QDir::Files).isEmpty());
}

// The password comes from the credential store, asked on the GUI thread before the run; the
// worker sends with it through a real SMTP server on loopback.
TEST_F(Conversion, MailGoesOutWithThePasswordLookedUpBeforeTheRun)
{
    SmtpPeer peer;
    QString reason;
    bool missing = false;
    // Skipped when the server cannot run here (missing is set), failed for any other reason.
    if (!peer.start("starttls", reason, missing)) {
        if (missing)
            GTEST_SKIP() << reason.toStdString();
        FAIL() << reason.toStdString();
    }
    QByteArray config = read(config_path());
    // Adds host, user, sender and the peer's port under the email section; the mail box is
    // switched on in the window, not here.
    config.replace("email:\n  enabled: false\n",
                   "email:\n  enabled: false\n  smtp_host: localhost\n  smtp_user: rechnung\n"
                   "  from_address: rechnung@holzwerkstatt-sommer.de\n  smtp_port: "
                       + QByteArray::number(peer.port()) + "\n");
    // Drops the example's own port line, so only the peer's port is left.
    config.replace("  smtp_port: 587\n", "");
    write(config_path(), config);
    // The password lives only in the credential store, under the host and SmtpPeer::USER, never in
    // config.yaml.
    store_smtp_password(credentials, "localhost", SmtpPeer::USER, QString::fromUtf8(SmtpPeer::PASSWORD));
    AppOptions options;
    // The run's SMTP client is given the test certificates' CA file and a 10 s timeout.
    options.pipeline.smtp.ca_file = test_certificates(reason)->ca_file;
    options.pipeline.smtp.timeout = std::chrono::seconds(10);
    open_window(options);
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    child<QCheckBox>("email_box")->setChecked(true);
    // Opening the window may already read the store; resetting the counter here counts only the
    // click's reads.
    credentials.reads = 0;

    click_create();
    // Already 1 as the click returns: the lookup happens on the GUI thread before the run starts.
    EXPECT_EQ(credentials.reads, 1);
    wait_for_result();
    EXPECT_EQ(boxes.shown.at(0).title, "Erfolg");
    EXPECT_THAT(boxes.shown.at(0).text.toStdString(), Not(HasSubstr("Hinweise")));
    EXPECT_EQ(peer.mails().size(), 1);
    // Still 1 after the run: the worker sent without looking the password up again.
    EXPECT_EQ(credentials.reads, 1);
    for (const QString& line : log_lines(window()))
        EXPECT_FALSE(line.contains(QString::fromUtf8(SmtpPeer::PASSWORD)));
}

TEST_F(Conversion, OpenAfterShowsTheFolderTheFilesWereWrittenTo)
{
    // Restores HOME when the test ends, even when an ASSERT leaves it early.
    struct HomeBack {
        QByteArray home = qgetenv("HOME");
        ~HomeBack() { qputenv("HOME", home); }
    } home_back;
    // "~" in the output directory then expands into the test's temporary folder.
    qputenv("HOME", temp("heim").toUtf8());
    const struct {
        const char* written;
        QString folder;
    } cases[] = {
        // Beside config.yaml, wherever the program was started.
        {"rechnungen", store()._company_dir("holzwerkstatt") + "/rechnungen"},
        {"../../ablage", root() + "/ablage"},
        {"~/eRechnungen/Holz", temp("heim/eRechnungen/Holz")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        QByteArray config = read(EXAMPLES + "company/config.yaml");
        // An empty archive folder, so the opened folder can only be the one the files were written
        // to.
        config.replace("archive_directory: ../../out/Archiv", "archive_directory: ''");
        config.replace("directory: ../../out", QByteArray("directory: ") + c.written);
        config.append("pdf:\n  page_source: own_layout\n");
        // The company is rewritten for every case before a window is opened, so the new window
        // reads this case's folder.
        add_company("holzwerkstatt", config, read(EXAMPLES + "company/excel_mapping.yaml"));
        desktop.opened_folders.clear();
        // Clear the previous case's records, so each case is checked on its own.
        boxes.shown.clear();
        open_window();
        child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
        ASSERT_TRUE(child<QCheckBox>("open_after_box")->isChecked());
        click_create();
        wait_for_result();
        // Prints the text of the first box if anything other than a single "Erfolg" box was shown.
        ASSERT_EQ(boxes.titles(), QStringList{"Erfolg"}) << boxes.shown[0].text.toStdString();
        EXPECT_EQ(QDir(c.folder).entryList({"*.pdf"}).size(), 1);
        EXPECT_THAT(desktop.opened_folders, ElementsAre(c.folder));
        // Closed so that the next case opens a fresh window on the rewritten config.
        close_window();
    }
}

// The folder of the PDF wins over that of the XML, and that wins over the output directory, which
// is resolved against the folder of config.yaml: "aus" beside firma/config.yaml gives firma/aus.
TEST(WrittenFolder, IsTheFolderOfTheWrittenFileElseTheResolvedOutputFolder)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("firma/config.yaml");
    write_test_file(config, "output:\n  directory: aus\n");
    PipelineResult result;
    EXPECT_EQ(written_folder(result, config), dir.filePath("firma/aus"));
    result.xml_path = dir.filePath("xml/RE_1.xml");
    EXPECT_EQ(written_folder(result, config), dir.filePath("xml"));
    result.pdf_path = dir.filePath("pdf/RE_1.pdf");
    EXPECT_EQ(written_folder(result, config), dir.filePath("pdf"));
}

TEST_F(Conversion, AFailedRunShowsTheErrorBoxAndOpensNoFolder)
{
    // Not a zip, so reading the workbook fails in the run, which ends with the error box.
    write(temp("kaputt.xlsx"), "kein Zip");
    open_window();
    child<QLineEdit>("excel_field")->setText(temp("kaputt.xlsx"));
    click_create();
    wait_for_result();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].kind, ScriptedMessageBoxes::Kind::Critical);
    EXPECT_EQ(boxes.shown[0].title, "Fehler bei der Erstellung");
    // The reader's message follows this fixed start.
    EXPECT_THAT(boxes.shown[0].text.toStdString(), StartsWith("Fehler:\n\nExcel konnte nicht gelesen werden:\n"));
    EXPECT_TRUE(desktop.opened_folders.isEmpty());
    EXPECT_TRUE(child<QPushButton>("create_button")->isEnabled());
    EXPECT_EQ(child<QLabel>("status_line")->text(), "Bereit.");
}

TEST_F(Conversion, AnOutputFolderThatCannotBeCreatedIsReportedAndNothingIsWritten)
{
    // "datei" is a file, so the folder "datei/aus" cannot be created below it.
    write(temp("datei"), "x");
    open_window();
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    child<QLineEdit>("output_field")->setText(temp("datei/aus"));
    click_create();
    wait_for_result();
    EXPECT_EQ(boxes.shown.at(0).kind, ScriptedMessageBoxes::Kind::Critical);
    EXPECT_EQ(boxes.shown.at(0).title, "Fehler bei der Erstellung");
    EXPECT_THAT(boxes.shown.at(0).text.toStdString(), StartsWith("Fehler:\n\n"));
    EXPECT_THAT(boxes.shown.at(0).text.toStdString(), HasSubstr(temp("datei/aus").toStdString()));
    // The click cleared the log, so the pipeline's error is the first line.
    EXPECT_TRUE(log_lines(window()).front().startsWith("ERROR: Pipeline-Fehler"));
    EXPECT_TRUE(desktop.opened_folders.isEmpty());
    EXPECT_TRUE(child<QPushButton>("create_button")->isEnabled());
}

TEST_F(Conversion, ABrokenConfigurationStopsTheClickWithItsMessage)
{
    write(temp("rechnung.xlsx"), "x");
    open_window();
    // Broken after the window opened, so the click itself re-reads config.yaml and stops there.
    write(config_path(), "seller: [kaputt\n");
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    click_create();
    // Checked right after the click with no wait: the refusal comes before any run starts.
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Fehler bei der Erstellung");
    EXPECT_THAT(boxes.shown[0].text.toStdString(), HasSubstr("config.yaml"));
    // The window's options are not written over the broken file.
    EXPECT_EQ(read(config_path()), "seller: [kaputt\n");
    EXPECT_TRUE(child<QPushButton>("create_button")->isEnabled());
    EXPECT_FALSE(window().conversion_running());
}

// The window writes its options into config.yaml before every run; a file in another encoding
// would come back with replacement characters for its umlauts.
TEST_F(Conversion, AConfigurationNotInUtf8IsNeitherReadNorSavedBack)
{
    open_window();
    QByteArray ansi = read(config_path());
    // The UTF-8 "ß" of the street name becomes its single-byte form, so the file is no longer
    // valid UTF-8.
    ansi.replace("Lindenstra\xC3\x9F" "e", "Lindenstra\xDF" "e");
    // The example must contain the street name, or nothing was changed.
    ASSERT_NE(ansi, read(config_path()));
    write(config_path(), ansi);
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    click_create();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].title, "Fehler bei der Erstellung");
    EXPECT_THAT(boxes.shown[0].text.toStdString(), HasSubstr("config.yaml“ ist nicht in UTF-8 gespeichert: Zeile "));
    // The file keeps its bytes; writing the options back would have replaced them.
    EXPECT_EQ(read(config_path()), ansi);
    EXPECT_FALSE(window().conversion_running());
}

TEST_F(Conversion, ClosingTheWindowDuringARunLetsTheRunFinishUnobserved)
{
    open_window();
    child<QLineEdit>("excel_field")->setText(EXAMPLES + "Rechnung_RE-2025-0042.xlsx");
    click_create();
    // Closed at once, while the run is still going.
    close_window();
    // The window waited for the run, which uses the application's fonts and painter and so must
    // end before the program does: its files are complete, its reports go nowhere.
    EXPECT_EQ(QDir(out() + "/Archiv").entryList(QDir::Files).size(), 2);
    // No hidden temporary files left in the output folder: the run finished its writes.
    EXPECT_TRUE(QDir(out()).entryList({".*.tmp"}, QDir::Files | QDir::Hidden).isEmpty());
    // Gives any queued reports of the run time to arrive; none may show a box or open a folder.
    QTest::qWait(300);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(desktop.opened_folders.isEmpty());
}

}  // namespace tabulon::test
