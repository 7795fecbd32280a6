/*
 * Implements a scripted Excel for the reader tests. FakeAutomation hands out FakeApplication
 * objects, which hand out FakeWorkbook objects, and all of them hold a reference to one
 * FakeExcelScript. Each automation call passes through record, which logs it in the script's calls
 * and throws when the call begins with fail_at. attach yields an application only while the script
 * says Excel is running, whereas start always does.
 */
#include "fake_excel.h"

#include <QFile>

namespace tabulon::test {

namespace {

// The call is appended before the check, so a failing call still shows in calls. The match is by
// prefix: fail_at "close" catches "close <path>", and "visible" catches "visible false".
void record(FakeExcelScript& script, const QString& call)
{
    script.calls << call;
    if (!script.fail_at.isEmpty() && call.startsWith(script.fail_at)) {
        throw ExcelAutomationError(QStringLiteral("%1 abgelehnt").arg(script.fail_at).toStdString());
    }
}

class FakeWorkbook : public ExcelWorkbook
{
public:
    FakeWorkbook(FakeExcelScript& script, QString full_name) : script_(script), full_name_(std::move(full_name)) {}

    QString full_name() const override
    {
        // Not recorded, so a "?" entry never appears in calls and cannot be made to fail through
        // fail_at.
        if (full_name_ == u"?") {
            throw ExcelAutomationError("FullName nicht lesbar");
        }
        return full_name_;
    }
    bool has_worksheet(const QString&) const override { return true; }
    void export_as_pdf(const QString&, const std::optional<QString>&) override { record(script_, "export_as_pdf"); }
    void save_copy_as(const QString& path) override
    {
        // Records the workbook's own name, not the target. Because record comes first, a failure
        // here writes no file; QFile::copy does not overwrite, hence the remove.
        record(script_, QStringLiteral("save_copy_as ") + full_name_);
        QFile::remove(path);
        QFile::copy(script_.recalculated_copy, path);
    }
    void close_without_saving() override { record(script_, QStringLiteral("close ") + full_name_); }

private:
    FakeExcelScript& script_;
    QString full_name_;
};

class FakeApplication : public ExcelApplication
{
public:
    explicit FakeApplication(FakeExcelScript& script) : script_(script) {}

    void set_visible(bool visible) override { record(script_, QStringLiteral("visible ") + (visible ? "true" : "false")); }
    void set_display_alerts(bool alerts) override { record(script_, QStringLiteral("alerts ") + (alerts ? "true" : "false")); }
    // Builds new workbook objects from open_workbooks on every call.
    QList<std::shared_ptr<ExcelWorkbook>> workbooks() override
    {
        record(script_, "workbooks");
        QList<std::shared_ptr<ExcelWorkbook>> result;
        for (const QString& name : std::as_const(script_.open_workbooks)) {
            result << std::make_shared<FakeWorkbook>(script_, name);
        }
        return result;
    }
    std::shared_ptr<ExcelWorkbook> open_workbook(const QString& path) override
    {
        record(script_, QStringLiteral("open ") + path);
        return std::make_shared<FakeWorkbook>(script_, path);
    }
    void calculate_full() override { record(script_, "calculate_full"); }
    void quit() override { record(script_, "quit"); }

private:
    FakeExcelScript& script_;
};

class FakeAutomation : public ExcelAutomation
{
public:
    explicit FakeAutomation(FakeExcelScript& script) : script_(script) {}

    std::unique_ptr<ExcelApplication> attach() override
    {
        record(script_, "attach");
        return script_.running ? std::make_unique<FakeApplication>(script_) : nullptr;
    }
    std::unique_ptr<ExcelApplication> start() override
    {
        record(script_, "start");
        return std::make_unique<FakeApplication>(script_);
    }

private:
    FakeExcelScript& script_;
};

}  // namespace

std::unique_ptr<ExcelAutomation> make_fake_excel(FakeExcelScript& script)
{
    return std::make_unique<FakeAutomation>(script);
}

}  // namespace tabulon::test
