#include "page_source/mac_excel_export.h"

#include "platform/qprocess_runner.h"

#include "log_capture.h"
#include "temp_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tabulon {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;

// Time that moves only when someone sleeps; a hook sees every sleep (a file growing meanwhile).
class FakeClock : public Clock
{
public:
    // The time point is default-constructed, so it starts at the steady_clock epoch and advances
    // only through sleep_for.
    std::chrono::steady_clock::time_point now() const override { return now_; }
    void sleep_for(std::chrono::milliseconds duration) override
    {
        // Time advances before the hook runs, so a file the hook changes is seen at the next size
        // check after this wait.
        now_ += duration;
        if (on_sleep) {
            on_sleep();
        }
    }
    std::chrono::milliseconds elapsed() const
    {
        // Total sleep since construction or since the clock was reassigned, because now_ started
        // at the default time point.
        return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - std::chrono::steady_clock::time_point());
    }
    std::function<void()> on_sleep;

private:
    std::chrono::steady_clock::time_point now_;
};

// Which of the three scripts an osascript call runs.
QString script_of(const QStringList& arguments)
{
    // Argument 1 is the script text, compared whole against each script constant. Any other text
    // yields "?", which then shows up in the journal and fails an exact comparison.
    const QString text = arguments.value(1);
    if (text == QString::fromUtf8(MAC_IS_OPEN_SCRIPT)) {
        return QStringLiteral("is-open");
    }
    if (text == QString::fromUtf8(MAC_EXPORT_SCRIPT)) {
        return QStringLiteral("export");
    }
    if (text == QString::fromUtf8(MAC_CLOSE_SCRIPT)) {
        return QStringLiteral("close");
    }
    return QStringLiteral("?");
}

// Stands in for osascript and open; answers through `respond` and keeps a journal.
class FakeRunner : public ProcessRunner
{
public:
    ProcessResult run(const QString& program, const QStringList& arguments, std::chrono::milliseconds timeout) override
    {
        // Other programs, such as open, are journaled under their own name.
        const QString call = program == u"osascript" ? script_of(arguments) : program;
        // Integer seconds: a 200000 ms timeout is logged as "200s", and anything under a second as
        // "0s".
        journal.append(QStringLiteral("%1 %2s").arg(call).arg(timeout.count() / 1000));
        // For osascript the first two arguments (the flag and the script text) are dropped, so
        // calls and respond see only the values handed to the script.
        calls.append({call, program == u"osascript" ? arguments.mid(2) : arguments});
        return respond(call, calls.back().second);
    }

    QStringList journal;
    QList<QPair<QString, QStringList>> calls;
    std::function<ProcessResult(const QString& call, const QStringList& arguments)> respond;
};

ProcessResult output(const QString& text)
{
    // Exit code 0 with the trailing newline a real command prints, so the exporter is fed output
    // as osascript would end it.
    return ProcessResult{0, text + u'\n', QString()};
}

void write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed ASSERT here returns only from this helper; the calling test keeps running.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Public members: the table of failure cases arranges the fixture from outside.
class MacExcelExportTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The exporter is given this bundle directory; the "not installed" case deletes it, and
        // SetUp recreates it.
        excel_app_ = dir_.filePath(QStringLiteral("Microsoft Excel.app"));
        QDir().mkpath(excel_app_);
        // Only the path is set here; the directory itself is not created, and the leftover test
        // creates it before planting files.
        export_dir_ = dir_.filePath(QStringLiteral("Library/Application Support/Nordhalm/Tabulon/PDF-Export"));
        workbook_ = dir_.filePath(QStringLiteral("Rechnung 7.xlsx"));
        write_file(workbook_, "xlsx");
        // A normal Excel: the workbook is open after `open`, the export writes a PDF at once.
        runner_.respond = [this](const QString& call, const QStringList& arguments) {
            if (call == u"is-open") {
                return output(opened_ ? u"ja"_qs : u"nein"_qs);
            }
            if (call == u"open") {
                opened_ = true;
                return output(QString());
            }
            if (call == u"export") {
                // Kept so tests can check afterwards that the exporter deleted its temporary PDF.
                exported_path_ = arguments.value(0);
                // These bytes are 18 long, which is the base size in the growth test.
                write_file(exported_path_, "%PDF-1.6 Druckbild");
                return output(u"ok"_qs);
            }
            return output(QString());
        };
    }

    // A new exporter per call, sharing the fixture's runner and clock, so journal and elapsed time
    // add up across calls.
    MacExcelExport exporter() { return MacExcelExport(runner_, clock_, export_dir_, excel_app_); }

    // Returns the exception text, or an empty string when the export succeeds.
    QString message_of(const std::optional<QString>& sheet = std::nullopt)
    {
        try {
            exporter().export_pdf(workbook_, sheet);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    QTemporaryDir dir_;
    QString excel_app_;
    QString export_dir_;
    QString workbook_;
    FakeRunner runner_;
    FakeClock clock_;
    bool opened_ = false;
    QString exported_path_;
};

TEST_F(MacExcelExportTest, ExportsAnOpenWorkbookAndLeavesItOpen)
{
    // The workbook counts as already open, so the exporter must neither open nor close it.
    opened_ = true;
    LogCapture log;
    EXPECT_EQ(exporter().export_pdf(workbook_, QStringLiteral("Rechnung")), QByteArray("%PDF-1.6 Druckbild"));
    // An exact journal: one probe and one export, with no open and no close.
    EXPECT_EQ(runner_.journal, (QStringList{u"is-open 60s"_qs, u"export 200s"_qs}));
    // The is-open script is given the workbook's file name, not its path.
    EXPECT_EQ(runner_.calls[0].second, QStringList{u"Rechnung 7.xlsx"_qs});
    const QStringList export_arguments = runner_.calls[1].second;
    ASSERT_EQ(export_arguments.size(), 3);
    // The temporary PDF goes into the export directory under a name made of "~$", 32 hex digits
    // and ".pdf".
    EXPECT_EQ(QFileInfo(export_arguments[0]).absolutePath(), QDir(export_dir_).absolutePath());
    EXPECT_TRUE(QFileInfo(export_arguments[0]).fileName().contains(QRegularExpression(u"^~\\$[0-9a-f]{32}\\.pdf$"_qs)));
    // The export script gets the temporary path, the sheet name and the file name, in that order.
    EXPECT_EQ(export_arguments.mid(1), (QStringList{u"Rechnung"_qs, u"Rechnung 7.xlsx"_qs}));
    // The temporary file is gone once its bytes have been returned.
    EXPECT_FALSE(QFile::exists(exported_path_));
    EXPECT_EQ(log.lines(), QStringList{u"INFO: PDF-Export auf Tabellenblatt 'Rechnung' beschränkt."_qs});
    // Three equal sizes in a row: two waits of a quarter second.
    EXPECT_EQ(clock_.elapsed(), 500ms);
}

TEST_F(MacExcelExportTest, EmptySheetNameExportsTheWholeWorkbookWithoutNamingASheet)
{
    opened_ = true;
    LogCapture log;
    // An empty sheet name, unlike nullopt, is still a given value; it must behave like no sheet.
    EXPECT_EQ(exporter().export_pdf(workbook_, QString()), QByteArray("%PDF-1.6 Druckbild"));
    ASSERT_EQ(runner_.calls.size(), 2);
    // The sheet argument is passed as an empty string.
    EXPECT_EQ(runner_.calls[1].second.value(1), QString());
    // No sheet is named, so nothing is logged; on failure the captured lines are printed.
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
}

TEST_F(MacExcelExportTest, OpensAClosedWorkbookInTheBackgroundAndClosesIt)
{
    int probes = 0;
    // The default responder is kept so the wrapper can delegate every call it does not override.
    const auto normal = runner_.respond;
    runner_.respond = [&](const QString& call, const QStringList& arguments) {
        // Excel takes two more polls after `open` until it reports the workbook.
        if (call == u"is-open" && opened_ && ++probes <= 2) {
            return output(u"nein"_qs);
        }
        return normal(call, arguments);
    };
    EXPECT_EQ(exporter().export_pdf(workbook_, std::nullopt), QByteArray("%PDF-1.6 Druckbild"));
    // Trace: the first probe says "nein", so open runs (30 s timeout). Then three probes follow,
    // the first two forced to "nein" and the third answered "ja" by the default responder. After
    // the export comes close, because the exporter opened the workbook.
    EXPECT_EQ(runner_.journal, (QStringList{u"is-open 60s"_qs, u"open 30s"_qs, u"is-open 60s"_qs, u"is-open 60s"_qs,
                                            u"is-open 60s"_qs, u"export 200s"_qs, u"close 60s"_qs}));
    // open -g launches without bringing Excel to the front; the workbook is passed by its
    // canonical path.
    EXPECT_EQ(runner_.calls[1].second, (QStringList{u"-g"_qs, u"-a"_qs, u"Microsoft Excel"_qs,
                                                    QFileInfo(workbook_).canonicalFilePath()}));
    // nullopt reaches the export script as an empty sheet argument, the same as an empty string.
    EXPECT_EQ(runner_.calls[5].second.value(1), QString());
    // close, like is-open, is given the file name only.
    EXPECT_EQ(runner_.calls[6].second, QStringList{u"Rechnung 7.xlsx"_qs});
    // The 1000 ms are spent between the probes after open; the 500 ms are the two file-size waits
    // seen in the first test.
    EXPECT_EQ(clock_.elapsed(), 1000ms + 500ms);
}

TEST_F(MacExcelExportTest, WaitsUntilTheFileStopsGrowing)
{
    opened_ = true;
    int sleeps = 0;
    // Each sleep runs this hook.
    clock_.on_sleep = [&] {
        // The file grows during the first three polls, then stays at its final size.
        if (++sleeps <= 3) {
            write_file(exported_path_, "%PDF-1.6 Druckbild" + QByteArray(sleeps * 100, 'x'));
        }
    };
    // The final file is 18 bytes of PDF text plus 3 × 100 filler bytes.
    EXPECT_EQ(exporter().export_pdf(workbook_, std::nullopt).size(), 18 + 300);
    // Trace of sizes read between sleeps: 18, 118, 218, 318, 318, 318. The third equal reading
    // ends the wait after five sleeps of 250 ms.
    EXPECT_EQ(clock_.elapsed(), 250ms * 5);
}

TEST_F(MacExcelExportTest, ReportsEveryFailureInGermanAndCleansUp)
{
    // closes says whether the journal must contain a close call, which happens only when the
    // exporter opened the workbook itself.
    struct Case {
        const char* name;
        std::function<void(MacExcelExportTest&)> arrange;
        QString message;
        bool closes;
    };
    const Case cases[] = {
        {"Excel not installed", [](MacExcelExportTest& t) { QDir(t.excel_app_).removeRecursively(); },
         u"Microsoft Excel ist nicht installiert"_qs, false},
        {"automation refused",
         [](MacExcelExportTest& t) {
             // Every call fails, so the very first probe fails. The message trims the stderr
             // whitespace and adds the Automation hint because of the code -1743.
             t.runner_.respond = [](const QString&, const QStringList&) {
                 return ProcessResult{1, QString(), u"  execution error: Not authorized to send Apple events to Microsoft Excel. (-1743)\n"_qs};
             };
         },
         u"Excel nicht erreichbar: execution error: Not authorized to send Apple events to Microsoft Excel. (-1743) – "
         u"Bitte in Systemeinstellungen › Datenschutz & Sicherheit › Automation erlauben, dass Tabulon Microsoft "
         u"Excel steuert."_qs,
         false},
        {"open fails",
         [](MacExcelExportTest& t) {
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal](const QString& call, const QStringList& arguments) {
                 return call == u"open" ? ProcessResult{1, QString(), u"LSOpenURLs failed"_qs} : normal(call, arguments);
             };
         },
         u"Excel konnte die Arbeitsmappe nicht öffnen: LSOpenURLs failed"_qs, false},
        {"never reported open",
         [](MacExcelExportTest& t) {
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal](const QString& call, const QStringList& arguments) {
                 // The workbook is never reported open, so the exporter gives up at 60 s but still
                 // closes what it opened.
                 return call == u"is-open" ? output(u"nein"_qs) : normal(call, arguments);
             };
         },
         u"Excel hat die Arbeitsmappe nicht innerhalb von 60 s geöffnet"_qs, true},
        {"export script fails (unknown sheet)",
         [](MacExcelExportTest& t) {
             // The workbook is already open, so no close follows the failure; the message comes
             // from the script's standard output.
             t.opened_ = true;
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal](const QString& call, const QStringList& arguments) {
                 return call == u"export" ? ProcessResult{1, u"Blatt nicht gefunden"_qs, QString()} : normal(call, arguments);
             };
         },
         u"Excel-Export fehlgeschlagen: Blatt nicht gefunden"_qs, false},
        {"no file (folder access cancelled)",
         [](MacExcelExportTest& t) {
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal](const QString& call, const QStringList& arguments) {
                 // The script reports success but writes nothing, so the exporter waits for a file
                 // until its time limit (see FileWaitGivesUpAfterThreeMinutes) and then names the
                 // likely cause.
                 return call == u"export" ? output(u"ok"_qs) : normal(call, arguments);
             };
         },
         u"Excel hat keine PDF-Datei geschrieben – wurde die Abfrage „Dateizugriff erteilen“ abgebrochen? Beim "
         u"nächsten Mal „Auswählen …“ klicken und den Ordner „PDF-Export“ bestätigen."_qs,
         true},
        {"not a PDF",
         [](MacExcelExportTest& t) {
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal, &t](const QString& call, const QStringList& arguments) {
                 if (call == u"export") {
                     t.exported_path_ = arguments.value(0);
                     // The file exists but has no PDF content; it must still be deleted, which the
                     // check below verifies.
                     write_file(t.exported_path_, "Fehlerseite");
                     return output(u"ok"_qs);
                 }
                 return normal(call, arguments);
             };
         },
         u"Excel hat kein gültiges PDF erzeugt"_qs, true},
        {"osascript time-out",
         [](MacExcelExportTest& t) {
             const auto normal = t.runner_.respond;
             t.runner_.respond = [normal](const QString& call, const QStringList& arguments) -> ProcessResult {
                 if (call == u"export") {
                     // The runner's ProcessError text reaches the caller unchanged, and the close
                     // still runs.
                     throw ProcessError("Zeitüberschreitung: osascript lief länger als 200 s");
                 }
                 return normal(call, arguments);
             };
         },
         u"Zeitüberschreitung: osascript lief länger als 200 s"_qs, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MacExcelExportTest& t = *this;
        // SetUp recreates the app bundle, rewrites the workbook and restores the default
        // responder. The state SetUp leaves alone is reset by hand below; the clock reset matters
        // because the time limits are measured from it.
        t.SetUp();
        t.runner_.journal.clear();
        t.runner_.calls.clear();
        t.opened_ = false;
        t.exported_path_.clear();
        t.clock_ = FakeClock();
        c.arrange(t);
        EXPECT_EQ(t.message_of(), c.message);
        // On failure the whole journal is printed.
        EXPECT_EQ(t.runner_.journal.contains(u"close 60s"_qs), c.closes) << t.runner_.journal.join(u", ").toStdString();
        // Only cases that reached the export step have a temporary path to check.
        if (!t.exported_path_.isEmpty()) {
            EXPECT_FALSE(QFile::exists(t.exported_path_));
        }
    }
}

TEST_F(MacExcelExportTest, FileWaitGivesUpAfterThreeMinutes)
{
    const auto normal = runner_.respond;
    runner_.respond = [normal](const QString& call, const QStringList& arguments) {
        return call == u"export" ? output(u"ok"_qs) : normal(call, arguments);
    };
    opened_ = true;
    message_of();
    // The wait gives up after three minutes and overshoots by less than one second.
    EXPECT_GE(clock_.elapsed(), 180s);
    EXPECT_LT(clock_.elapsed(), 181s);
}

TEST_F(MacExcelExportTest, RemovesOnlyOldLeftoverExportFiles)
{
    QDir().mkpath(export_dir_);
    const QDateTime two_hours_ago = QDateTime::currentDateTime().addSecs(-7200);
    struct Leftover {
        const char* name;
        QDateTime modified;
        bool stays;
    };
    // Only files with the "~$" prefix and a .pdf extension that are old enough are removed: a
    // ten-minute-old one stays, as do files named otherwise.
    const Leftover leftovers[] = {
        {"~$alt.pdf", two_hours_ago, false},
        {"~$jung.pdf", QDateTime::currentDateTime().addSecs(-600), true},
        {"bericht.pdf", two_hours_ago, true},
        {"~$alt.txt", two_hours_ago, true},
    };
    for (const Leftover& leftover : leftovers) {
        QFile file(QDir(export_dir_).filePath(QString::fromUtf8(leftover.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The modification time is set explicitly, since the files were just created.
        ASSERT_TRUE(file.setFileTime(leftover.modified, QFileDevice::FileModificationTime));
    }
    opened_ = true;
    // The cleanup happens as part of an export call.
    exporter().export_pdf(workbook_, std::nullopt);
    for (const Leftover& leftover : leftovers) {
        EXPECT_EQ(QFile::exists(QDir(export_dir_).filePath(QString::fromUtf8(leftover.name))), leftover.stays)
            << leftover.name;
    }
}

TEST(MacExcelExportCommands, RunsWithStandInOsascriptAndOpen)
{
    // Shell scripts named osascript and open play Excel; the real process runner finds them on PATH.
    QTemporaryDir dir;
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const auto script = [&](const QString& name, const QByteArray& body) {
        QFile file(QDir(bin).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nstate=\"$TABULON_STANDIN_STATE\"\n" + body);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    // $2 is the script text and $3 its first value. The PDF is written for the export script and
    // the close is logged; any other script is answered as the open probe.
    script(QStringLiteral("osascript"),
           "case \"$2\" in\n"
           "  *'save workbook as'*) printf '%%PDF-1.4 stand-in' > \"$3\"; echo ok ;;\n"
           "  *'close workbook'*) echo \"close $3\" >> \"$state/log\" ;;\n"
           "  *) if [ -f \"$state/opened\" ]; then echo ja; else echo nein; fi ;;\n"
           "esac\n");
    // Logs the arguments and leaves a marker, so that later probes answer "ja".
    script(QStringLiteral("open"), "echo \"open $*\" >> \"$state/log\"; touch \"$state/opened\"\n");
    const QString state = dir.filePath(QStringLiteral("state"));
    QDir().mkpath(state);
    const QString workbook = dir.filePath(QStringLiteral("Rechnung.xlsx"));
    write_file(workbook, "xlsx");
    const QString app = dir.filePath(QStringLiteral("Excel.app"));
    QDir().mkpath(app);

    const QByteArray old_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin) + ':' + old_path);
    qputenv("TABULON_STANDIN_STATE", QFile::encodeName(state));
    QProcessRunner runner;
    FakeClock clock;
    QByteArray pdf;
    // The fake clock means the exporter's waits cost no real time, even with a real runner.
    EXPECT_NO_THROW(pdf = MacExcelExport(runner, clock, dir.filePath(QStringLiteral("export")), app)
                              .export_pdf(workbook, std::nullopt));
    // The environment is restored before any ASSERT can leave the test early.
    qputenv("PATH", old_path);
    qunsetenv("TABULON_STANDIN_STATE");

    EXPECT_EQ(pdf, QByteArray("%PDF-1.4 stand-in"));
    QFile log(QDir(state).filePath(QStringLiteral("log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              u"open -g -a Microsoft Excel "_qs + QFileInfo(workbook).canonicalFilePath() + u"\nclose Rechnung.xlsx\n"_qs);
    // An empty export directory means the temporary PDF was deleted.
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("export"))).isEmpty());
}

TEST(QProcessRunnerTest, CapturesOutputAndKillsOnTimeOut)
{
    QProcessRunner runner;
    const ProcessResult result =
        runner.run(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo aus; echo fehler >&2; exit 3")}, 10s);
    EXPECT_EQ(result.exit_code, 3);
    EXPECT_EQ(result.standard_output, QStringLiteral("aus\n"));
    EXPECT_EQ(result.standard_error, QStringLiteral("fehler\n"));

    // A run past its timeout and a program that cannot start both throw ProcessError rather than
    // returning a result.
    EXPECT_THROW(runner.run(QStringLiteral("sleep"), {QStringLiteral("10")}, 200ms), ProcessError);
    EXPECT_THROW(runner.run(QStringLiteral("/gibt/es/nicht"), {}, 1s), ProcessError);
}

TEST(MacExcelExportError, AddsTheAutomationHintOnlyForRefusal)
{
    // With an empty stderr, the trimmed stdout is used.
    EXPECT_EQ(MacExcelExport::_osa_error({1, u" aus \n"_qs, QString()}), u"aus"_qs);
    // A non-empty stderr wins over stdout and is trimmed; neither of these two results carries a
    // hint.
    EXPECT_EQ(MacExcelExport::_osa_error({1, u"aus"_qs, u"\tfehler \n"_qs}), u"fehler"_qs);
    // The code -1743 on its own triggers the Automation hint.
    EXPECT_TRUE(MacExcelExport::_osa_error({1, QString(), u"(-1743)"_qs}).endsWith(u"Microsoft Excel steuert."_qs));
}

}  // namespace
}  // namespace tabulon
