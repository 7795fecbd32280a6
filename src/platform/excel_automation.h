#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <stdexcept>

namespace tabulon {

// A call into Excel's automation interface failed. Carries the automation layer's description.
class ExcelAutomationError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One workbook open in an Excel instance. Dropping the handle releases the automation
// reference only; it neither closes nor saves the workbook.
class ExcelWorkbook
{
public:
    virtual ~ExcelWorkbook() = default;

    // The workbook's full path as Excel reports it (`FullName`).
    virtual QString full_name() const = 0;
    // Whether `Worksheets` holds a sheet of that name.
    virtual bool has_worksheet(const QString& name) const = 0;
    // `ExportAsFixedFormat` as PDF (type 0) to `path`, on the named worksheet or, without a
    // name, on the whole workbook. Every other option keeps Excel's default.
    virtual void export_as_pdf(const QString& path, const std::optional<QString>& sheet_name) = 0;
    // `SaveCopyAs`: writes a copy to `path`; the workbook itself stays unsaved and unchanged.
    virtual void save_copy_as(const QString& path) = 0;
    // `Close` with `SaveChanges` false.
    virtual void close_without_saving() = 0;
};

// One Excel instance ("Excel.Application"). Dropping the handle releases the reference only;
// `quit` ends the instance.
class ExcelApplication
{
public:
    virtual ~ExcelApplication() = default;

    virtual void set_visible(bool visible) = 0;
    virtual void set_display_alerts(bool display_alerts) = 0;
    // The open workbooks, in Excel's order.
    virtual QList<std::shared_ptr<ExcelWorkbook>> workbooks() = 0;
    // `Workbooks.Open` with the absolute path.
    virtual std::shared_ptr<ExcelWorkbook> open_workbook(const QString& path) = 0;
    // `CalculateFull`: every formula of every open workbook.
    virtual void calculate_full() = 0;
    virtual void quit() = 0;
};

// Entry to Excel's automation on this machine. Used only from the thread that created it
// (on Windows it holds that thread's COM initialisation). All operations throw
// ExcelAutomationError on failure.
class ExcelAutomation
{
public:
    virtual ~ExcelAutomation() = default;

    // The running instance, or nullptr when Excel is not running.
    virtual std::unique_ptr<ExcelApplication> attach() = 0;
    // A new instance.
    virtual std::unique_ptr<ExcelApplication> start() = 0;
};

// The machine's Excel automation: COM on Windows when Excel's automation client is registered,
// otherwise nullptr (every other platform, or Windows without it).
std::unique_ptr<ExcelAutomation> make_excel_automation();

}  // namespace tabulon
