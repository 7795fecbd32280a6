/*
 * Checks how ExcelReader has a scripted fake Excel recalculate a workbook's formulas before
 * reading it. SetUp builds two workbooks with the same formula in B1. The user's workbook stores 0
 * there, and the workbook that the fake's save_copy_as copies stores 119. A gross total of 119.0
 * therefore shows that the reader read Excel's copy, and 0.0 shows that it fell back to the stored
 * values. TMPDIR is pointed at a folder of the test's own, so any copy the reader leaves behind
 * can be listed. Each test checks the automation calls the fake recorded, the log lines, and that
 * this folder ends empty.
 */
#include "excel_reader/excel_reader.h"

#include "workbook/workbook_error.h"

#include "fake_excel.h"
#include "log_capture.h"
#include "xlsx_builder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tabulon;
using tabulon::test::FakeExcelScript;
using tabulon::test::XlsxBuilder;

namespace {

// Start of the INFO line that names the recalculated copy; the first test appends the redirected
// temp path to it, to prove the copy was written there.
const QString RECALCULATED_PREFIX = QStringLiteral("INFO: Formeln mit Excel neu berechnet: ");

// MD5 of the file's bytes, compared before and after a read to show the user's workbook was left
// unchanged. A failed open counts as a test failure but still returns the hash of no data.
QByteArray digest(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5);
}

// Points the system's temporary folder at a folder of the test's own, so that a copy left
// behind would show.
class RecalculationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put the variable back for later tests.
        old_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", temp_.path().toUtf8());
        // Stops the test early unless Qt reports the redirected folder as its temporary path; the
        // expected side is the folder's canonical path.
        ASSERT_EQ(QDir::tempPath(), QDir(temp_.path()).canonicalPath());
        // The user's workbook holds the totals a formula last stored; Excel's copy the new ones.
        XlsxBuilder stored(files_.filePath("rechnung.xlsx"));
        stored.sheet("Rechnung").text("A1", "R-1").formula_number("B1", "=SUM(C1:C9)", 0);
        workbook_ = stored.save();
        XlsxBuilder recalculated(files_.filePath("neu.xlsx"));
        recalculated.sheet("Rechnung").text("A1", "R-1").formula_number("B1", "=SUM(C1:C9)", 119);
        // Every save_copy_as of the fake copies this file to the target path the reader asks for.
        script_.recalculated_copy = recalculated.save();
    }
    void TearDown() override { qputenv("TMPDIR", old_tmpdir_); }

    // Maps A1 to the invoice number and B1 to the gross total. Each automation the factory makes
    // shares script_, so the settings and recorded calls carry over between reads within one test.
    Invoice read()
    {
        const ExcelReader reader(ExcelMapping::from_yaml(YAML::Load("fields: {invoice_number: A1, gross_total: B1}")),
                                 SellerConfig{}, [this] { return test::make_fake_excel(script_); });
        return reader.read(workbook_);
    }

    // Only files count; a copy left in the redirected folder makes the clean-up checks fail.
    QStringList left_in_temp() const { return QDir(temp_.path()).entryList(QDir::Files); }

    // Becomes TMPDIR in SetUp.
    QTemporaryDir temp_;
    // Holds the test's own workbooks apart from temp_, so that they are not taken for leftovers.
    QTemporaryDir files_;
    QByteArray old_tmpdir_;
    QString workbook_;
    FakeExcelScript script_;
};

}  // namespace

TEST_F(RecalculationTest, ExcelNotRunningIsStartedInvisiblyAndQuitAfterwards)
{
    const QByteArray before = digest(workbook_);
    test::LogCapture log;
    const Invoice invoice = read();
    EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("119.0"));
    // attach yields nothing here, so the reader starts Excel, hides it, silences alerts, searches
    // the open workbooks and opens the file itself. close and quit appear here but not in the
    // running case, where the reader neither opened the workbook nor started Excel.
    EXPECT_EQ(script_.calls, (QStringList{"attach", "start", "visible false", "alerts false", "workbooks",
                                          "open " + workbook_, "calculate_full", "save_copy_as " + workbook_,
                                          "close " + workbook_, "quit"}));
    const QStringList info = log.lines().filter(QRegularExpression(QStringLiteral("^INFO")));
    // Exactly two INFO lines: first the recalculated copy, then the read.
    ASSERT_EQ(info.size(), 2);
    EXPECT_TRUE(info[0].startsWith(RECALCULATED_PREFIX + temp_.path())) << info[0].toStdString();
    EXPECT_TRUE(info[0].endsWith(QStringLiteral(".xlsx")));
    // The copy is read, but the user's file is named.
    EXPECT_EQ(info[1], QStringLiteral("INFO: Lese Excel: rechnung.xlsx  (Blatt: Rechnung)"));
    EXPECT_TRUE(left_in_temp().isEmpty()) << left_in_temp().join(' ').toStdString();
    // The user's file stays byte-identical after the read.
    EXPECT_EQ(digest(workbook_), before);
}

TEST_F(RecalculationTest, WorkbookOpenInTheUsersExcelStaysOpenAndExcelKeepsRunning)
{
    script_.running = true;
    // Excel reports the path in its own spelling; a workbook whose path it cannot tell is passed over.
    script_.open_workbooks = {QStringLiteral("?"), QStringLiteral("C:\\Andere.xlsx"), workbook_.toUpper()};
    const Invoice invoice = read();
    EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("119.0"));
    // The uppercase entry matches, so no start, visible, open, close or quit is recorded, and the
    // saved name is Excel's spelling. The '?' entry throws from full_name without ending the
    // search.
    EXPECT_EQ(script_.calls,
              (QStringList{"attach", "alerts false", "workbooks", "calculate_full", "save_copy_as " + workbook_.toUpper()}));
    EXPECT_TRUE(left_in_temp().isEmpty());
}

TEST_F(RecalculationTest, FailuresFallBackToTheStoredValuesAndCleanUp)
{
    struct Case {
        const char* fail_at;
        bool running;
        QStringList calls_after_failure;  // the clean-up
    };
    // With running false the reader starts Excel and must quit it; with true it only attaches. A
    // workbook is closed only if the reader opened it. For example, a failure in calculate_full on
    // an attached Excel leaves close but no quit, while one in save_copy_as on a started Excel
    // leaves both.
    const Case cases[] = {
        {"attach", false, {}},
        {"start", false, {}},
        {"visible", false, {"quit"}},
        {"alerts", true, {}},
        {"open", true, {}},
        {"calculate_full", true, {"close " + workbook_}},
        {"save_copy_as", false, {"close " + workbook_, "quit"}},
    };
    for (const Case& c : cases) {
        // The script outlives each loop pass, so every case starts from an empty call list.
        script_.calls.clear();
        script_.fail_at = QLatin1String(c.fail_at);
        script_.running = c.running;
        test::LogCapture log;
        const Invoice invoice = read();
        EXPECT_EQ(invoice.gross_total.to_string(), QStringLiteral("0.0")) << c.fail_at;
        // QStringList::indexOf with a regular expression needs the whole entry to match, hence the
        // trailing .* for arguments such as the path after open.
        const qsizetype failed =
            script_.calls.indexOf(QRegularExpression(QRegularExpression::escape(QLatin1String(c.fail_at)) + ".*"));
        ASSERT_GE(failed, 0) << c.fail_at;
        EXPECT_EQ(script_.calls.mid(failed + 1), c.calls_after_failure) << c.fail_at;
        ASSERT_FALSE(log.lines().isEmpty());
        // The warning carries the exception text thrown by the fake for the failing call.
        EXPECT_EQ(log.lines().first(), QStringLiteral("WARNING: Formel-Vorberechnung fehlgeschlagen (lese gecachte "
                                                      "Werte): %1 abgelehnt")
                                           .arg(QLatin1String(c.fail_at)));
        EXPECT_TRUE(left_in_temp().isEmpty()) << c.fail_at;
    }
}

TEST_F(RecalculationTest, FailuresInTheCleanUpAreIgnored)
{
    // Excel is started here, so both close and quit are due. A failing close must not keep quit
    // from running, and the recalculated 119.0 is still read.
    for (const char* fail_at : {"close", "quit"}) {
        script_.calls.clear();
        script_.fail_at = QLatin1String(fail_at);
        EXPECT_EQ(read().gross_total.to_string(), QStringLiteral("119.0")) << fail_at;
        EXPECT_EQ(script_.calls.last(), QStringLiteral("quit"));
        EXPECT_TRUE(left_in_temp().isEmpty());
    }
}

TEST_F(RecalculationTest, CopyIsRemovedWhenReadingItFails)
{
    // Bytes that form no zip archive, so reading the copy fails.
    QFile garbage(files_.filePath("kaputt.xlsx"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("kein Zip");
    garbage.close();
    script_.recalculated_copy = garbage.fileName();
    // Unlike an automation failure, this one propagates as WorkbookError, yet the copy is still
    // deleted.
    EXPECT_THROW(read(), WorkbookError);
    EXPECT_TRUE(left_in_temp().isEmpty());
}

TEST_F(RecalculationTest, WithoutExcelTheStoredValuesAreRead)
{
    test::LogCapture log;
    // Builds a reader with only B1 mapped and the given automation factory.
    const auto read_with = [this](ExcelAutomationFactory automation) {
        return ExcelReader(ExcelMapping::from_yaml(YAML::Load("fields: {gross_total: B1}")), SellerConfig{},
                           std::move(automation))
            .read(workbook_);
    };
    // No Excel on this platform: not a word about recalculation.
    EXPECT_EQ(read_with({}).gross_total.to_string(), QStringLiteral("0.0"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Formel")), QStringList());
    // Excel's automation not installed: one DEBUG line.
    log.records.clear();
    EXPECT_EQ(read_with([] { return std::unique_ptr<ExcelAutomation>(); }).gross_total.to_string(),
              QStringLiteral("0.0"));
    EXPECT_EQ(log.lines().first(),
              QStringLiteral("DEBUG: Excel-Automation nicht verfügbar – Formel-Vorberechnung übersprungen"));
    EXPECT_TRUE(left_in_temp().isEmpty());
    // Windows without Excel: the user learns from one WARNING why the stored values were read.
    log.records.clear();
    // A factory that throws: its message becomes the tail of the WARNING.
    EXPECT_EQ(read_with([]() -> std::unique_ptr<ExcelAutomation> {
                  throw ExcelAutomationError("Excel ist auf diesem Rechner nicht installiert");
              }).gross_total.to_string(),
              QStringLiteral("0.0"));
    EXPECT_EQ(log.lines().filter(QStringLiteral("Formel")),
              QStringList{QStringLiteral("WARNING: Formel-Vorberechnung fehlgeschlagen (lese gecachte Werte): Excel ist "
                                         "auf diesem Rechner nicht installiert")});
    EXPECT_TRUE(left_in_temp().isEmpty());
}
