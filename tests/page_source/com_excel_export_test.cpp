/*
 * Tests `ComExcelExport` against recorded automation objects. `FakeAutomation` hands out a
 * `FakeApplication` from `attach` only when told Excel is running, and always a fresh one from
 * `start`. Every application and workbook call is appended to one shared `Journal`, and the tests
 * compare the exact call sequence. That sequence shows whether an already open workbook is reused
 * or a workbook is opened, closed without saving and Excel quit afterwards. Each test also checks
 * that the temporary PDF it wrote is removed. A last test checks that the Windows and macOS export
 * functions throw at once on other platforms.
 */
#include "page_source/com_excel_export.h"
#include "page_source/excel_export.h"
#include "page_source/excel_export_error.h"

#include "log_capture.h"
#include "temp_home.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tabulon {
namespace {

using test::LogCapture;

// A stand-in for Excel's automation interface: every call is written to one journal.
struct Journal {
    // Every call in the order made, across all objects sharing this journal; the tests compare it
    // as a whole list.
    QStringList calls;
    // Each path handed to `export_as_pdf`, kept so that the test can check afterwards that the
    // file is gone.
    QStringList written_files;
};

class FakeWorkbook : public ExcelWorkbook
{
public:
    FakeWorkbook(Journal& journal, QString full_name, QStringList sheets, bool name_unreadable = false)
        : journal_(journal), full_name_(std::move(full_name)), sheets_(std::move(sheets)), name_unreadable_(name_unreadable)
    {
    }
    // Throws when built as unreadable, so an export searching the open workbooks has to pass such
    // a workbook over rather than fail.
    QString full_name() const override
    {
        if (name_unreadable_) {
            throw ExcelAutomationError("FullName nicht lesbar");
        }
        return full_name_;
    }
    bool has_worksheet(const QString& name) const override { return sheets_.contains(name); }
    // The call and path are recorded before the possible failure, so a failed export still shows
    // in the journal; "*" marks a whole-workbook export.
    void export_as_pdf(const QString& path, const std::optional<QString>& sheet_name) override
    {
        journal_.calls.append(QStringLiteral("ExportAsFixedFormat %1").arg(sheet_name.value_or(QStringLiteral("*"))));
        journal_.written_files.append(path);
        if (fail_export) {
            throw ExcelAutomationError("Druckbereich ungültig");
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            throw ExcelAutomationError("nicht schreibbar");
        }
        // The content names the sheet, or "alle" for all sheets, so the returned bytes reveal
        // which export ran.
        file.write("%PDF-1.7 " + sheet_name.value_or(QStringLiteral("alle")).toUtf8());
    }
    void save_copy_as(const QString& path) override { journal_.calls.append(u"SaveCopyAs "_qs + path); }
    // Records the name the workbook was built with, so the journal shows which workbook was
    // closed.
    void close_without_saving() override { journal_.calls.append(u"Close "_qs + full_name_); }

    // Set by a test to make the export throw after the path is recorded, which exercises the
    // cleanup path.
    bool fail_export = false;

private:
    // Held by reference: the `Journal` belongs to the fixture and must outlive every object that
    // writes to it.
    Journal& journal_;
    QString full_name_;
    QStringList sheets_;
    bool name_unreadable_;
};

class FakeApplication : public ExcelApplication
{
public:
    FakeApplication(Journal& journal, QList<std::shared_ptr<ExcelWorkbook>> open, std::shared_ptr<FakeWorkbook> on_disk)
        : journal_(journal), open_(std::move(open)), on_disk_(std::move(on_disk))
    {
    }
    void set_visible(bool visible) override { journal_.calls.append(QStringLiteral("Visible %1").arg(visible)); }
    void set_display_alerts(bool alerts) override { journal_.calls.append(QStringLiteral("DisplayAlerts %1").arg(alerts)); }
    QList<std::shared_ptr<ExcelWorkbook>> workbooks() override { return open_; }
    // Returns `on_disk_` whatever path is asked for; the recorded path is what the tests compare.
    std::shared_ptr<ExcelWorkbook> open_workbook(const QString& path) override
    {
        journal_.calls.append(u"Open "_qs + path);
        return on_disk_;
    }
    void calculate_full() override { journal_.calls.append(u"CalculateFull"_qs); }
    void quit() override { journal_.calls.append(u"Quit"_qs); }

private:
    Journal& journal_;
    QList<std::shared_ptr<ExcelWorkbook>> open_;
    std::shared_ptr<FakeWorkbook> on_disk_;
};

class FakeAutomation : public ExcelAutomation
{
public:
    FakeAutomation(Journal& journal, bool running, QList<std::shared_ptr<ExcelWorkbook>> open,
                   std::shared_ptr<FakeWorkbook> on_disk)
        : journal_(journal), running_(running), open_(std::move(open)), on_disk_(std::move(on_disk))
    {
    }
    std::unique_ptr<ExcelApplication> attach() override
    {
        journal_.calls.append(u"attach"_qs);
        // Returning null here stands for "Excel not running", which makes the export go on to
        // `start()`.
        return running_ ? std::make_unique<FakeApplication>(journal_, open_, on_disk_) : nullptr;
    }
    std::unique_ptr<ExcelApplication> start() override
    {
        journal_.calls.append(u"start"_qs);
        // A started application has no open workbooks, so the export must open the file itself.
        return std::make_unique<FakeApplication>(journal_, QList<std::shared_ptr<ExcelWorkbook>>{}, on_disk_);
    }

private:
    Journal& journal_;
    bool running_;
    QList<std::shared_ptr<ExcelWorkbook>> open_;
    std::shared_ptr<FakeWorkbook> on_disk_;
};

class ComExcelExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty file is enough: the path must exist so that `canonicalFilePath` in the expected
        // Open call resolves.
        workbook_path_ = test::temp_home() + QStringLiteral("/Rechnung.xlsx");
        QFile file(workbook_path_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // Checks each PDF the export wrote: it must be a .pdf under the system temp folder and must no
    // longer exist once `export_pdf` has returned or thrown.
    void expect_no_temporary_file_left() const
    {
        for (const QString& path : journal_.written_files) {
            EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
            EXPECT_TRUE(path.endsWith(u".pdf"));
            EXPECT_TRUE(QDir::cleanPath(path).startsWith(QDir::cleanPath(QDir::tempPath())));
        }
    }

    Journal journal_;
    QString workbook_path_;
};

TEST_F(ComExcelExportTest, UsesTheWorkbookAlreadyOpenAndLeavesExcelAsItWas)
{
    auto unreadable = std::make_shared<FakeWorkbook>(journal_, QString(), QStringList{}, true);
    auto other = std::make_shared<FakeWorkbook>(journal_, QStringLiteral("/x/Andere.xlsx"), QStringList{});
    // The user's workbook is listed under its upper-cased path, so the lookup must match paths
    // case-insensitively. The unreadable workbook and the other one ahead of it must be skipped.
    auto users = std::make_shared<FakeWorkbook>(journal_, workbook_path_.toUpper(), QStringList{u"Rechnung"_qs});
    FakeAutomation automation(journal_, true, {unreadable, other, users}, nullptr);

    LogCapture log;
    const QByteArray pdf = ComExcelExport(automation).export_pdf(workbook_path_, QStringLiteral("Rechnung"));
    EXPECT_EQ(pdf, QByteArray("%PDF-1.7 Rechnung"));
    // Only `attach` and `DisplayAlerts` 0 precede the export. There is no Visible, Close or Quit,
    // so Excel and the user's workbook stay as they were.
    EXPECT_EQ(journal_.calls, (QStringList{u"attach"_qs, u"DisplayAlerts 0"_qs, u"ExportAsFixedFormat Rechnung"_qs}));
    EXPECT_EQ(log.lines(), QStringList{u"INFO: PDF-Export auf Tabellenblatt 'Rechnung' beschränkt."_qs});
    expect_no_temporary_file_left();
}

TEST_F(ComExcelExportTest, EmptySheetNameExportsTheWholeWorkbookWithoutAWarning)
{
    auto users = std::make_shared<FakeWorkbook>(journal_, workbook_path_, QStringList{u"Rechnung"_qs});
    FakeAutomation automation(journal_, true, {users}, nullptr);

    LogCapture log;
    // An empty sheet name is treated like no sheet: the whole workbook is exported ("*") and
    // nothing is logged.
    EXPECT_EQ(ComExcelExport(automation).export_pdf(workbook_path_, QString()), QByteArray("%PDF-1.7 alle"));
    EXPECT_EQ(journal_.calls, (QStringList{u"attach"_qs, u"DisplayAlerts 0"_qs, u"ExportAsFixedFormat *"_qs}));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join(u'\n').toStdString();
    expect_no_temporary_file_left();
}

TEST_F(ComExcelExportTest, StartsExcelOpensTheWorkbookAndUndoesBoth)
{
    auto on_disk = std::make_shared<FakeWorkbook>(journal_, workbook_path_, QStringList{u"Tabelle1"_qs});
    // Excel is not running and nothing is open, so the export must start Excel, hide it and open
    // the file.
    FakeAutomation automation(journal_, false, {}, on_disk);

    // A sheet Excel does not know is no reason to print all the others.
    try {
        ComExcelExport(automation).export_pdf(workbook_path_, QStringLiteral("Fehlt"));
        FAIL() << "no error";
    } catch (const ExcelExportError& error) {
        EXPECT_STREQ(error.what(), "Tabellenblatt 'Fehlt' nicht gefunden – kein Excel-Export, damit keine anderen "
                                   "Blätter in die Rechnung geraten.");
    }
    // Even though the sheet check fails, the workbook opened for the export is closed without
    // saving and Excel is quit. The Open call receives the canonical path with native separators.
    EXPECT_EQ(journal_.calls,
              (QStringList{u"attach"_qs, u"start"_qs, u"Visible 0"_qs, u"DisplayAlerts 0"_qs,
                           u"Open "_qs + QDir::toNativeSeparators(QFileInfo(workbook_path_).canonicalFilePath()),
                           u"Close "_qs + workbook_path_, u"Quit"_qs}));
    expect_no_temporary_file_left();
}

TEST_F(ComExcelExportTest, CleansUpAfterAFailedExport)
{
    auto on_disk = std::make_shared<FakeWorkbook>(journal_, workbook_path_, QStringList{});
    on_disk->fail_export = true;
    FakeAutomation automation(journal_, false, {}, on_disk);

    // The automation error passes through unwrapped, and Close and Quit are still the last two
    // calls.
    EXPECT_THROW(ComExcelExport(automation).export_pdf(workbook_path_, std::nullopt), ExcelAutomationError);
    EXPECT_EQ(journal_.calls.mid(journal_.calls.size() - 2), (QStringList{u"Close "_qs + workbook_path_, u"Quit"_qs}));
    // Exactly one temporary PDF path was handed out, and nothing may remain there even though the
    // export threw.
    ASSERT_EQ(journal_.written_files.size(), 1);
    expect_no_temporary_file_left();
}

TEST(ExcelExportPlatform, FailsAtOnceOutsideTheirPlatform)
{
#if !defined(Q_OS_WIN) && !defined(Q_OS_MACOS)
    const QString workbook = QStringLiteral("rechnung.xlsx");
    // Calls an export function with no sheet and returns its exception text, or an empty string
    // when nothing was thrown.
    const auto message = [&](auto export_function) {
        try {
            export_function(workbook, std::nullopt);
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    // `_excel_to_pdf` gives the COM message here, the same as `_excel_to_pdf_com`.
    EXPECT_EQ(message(_excel_to_pdf), u"Excel-Export per COM ist nur unter Windows verfügbar"_qs);
    EXPECT_EQ(message(_excel_to_pdf_com), u"Excel-Export per COM ist nur unter Windows verfügbar"_qs);
    EXPECT_EQ(message(_excel_to_pdf_macos), u"Excel-Export per AppleScript ist nur auf macOS verfügbar"_qs);
#else
    GTEST_SKIP() << "only meaningful where neither COM nor AppleScript is available";
#endif
}

}  // namespace
}  // namespace tabulon
