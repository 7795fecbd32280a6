/*
 * Implements the Excel automation interfaces over COM through ActiveQt's QAxObject.
 * make_excel_automation initialises COM on the calling thread and looks up Excel's class.
 * ComExcelAutomation then attaches to a running instance or starts a new one. ComApplication
 * reaches workbooks through the Workbooks collection, and ComWorkbook wraps one workbook and its
 * worksheets. Every property read, sub-object query and dynamic call goes through com_call, which
 * turns ActiveQt's exception signal into an ExcelAutomationError; each handle owns its QAxObject
 * outright, detached from any Qt parent.
 */
#include "platform/excel_automation.h"

#include <QAxObject>
#include <QDir>
#include <QVariant>

#include <objbase.h>
#include <oleauto.h>

#include <utility>

namespace tabulon {
namespace {

// Resolved by CLSIDFromProgID to decide whether Excel is registered; start passes the same name to
// setControl as its own literal.
const wchar_t EXCEL_PROG_ID[] = L"Excel.Application";

// ActiveQt reports a failed call through its exception signal, not through the return value;
// this turns that signal into an ExcelAutomationError.
template <typename Call>
auto com_call(QAxObject& object, const char* what, Call call)
{
    // Filled by the exception handler while `call` runs; the connection is removed right after, so
    // a later exception of the same object never writes into these finished locals.
    QString description;
    bool failed = false;
    const QMetaObject::Connection connection = QObject::connect(
        &object, &QAxObject::exception,
        [&](int, const QString&, const QString& text, const QString&) {
            failed = true;
            description = text;
        });
    // The result comes back even when it is empty or invalid; only the signal decides failure, so
    // callers such as full_name still check the value themselves.
    auto result = call();
    QObject::disconnect(connection);
    if (failed) {
        // The text names the step (`what`, such as "SaveCopyAs") and the description ActiveQt
        // delivered.
        throw ExcelAutomationError(QStringLiteral("Excel: %1 fehlgeschlagen: %2")
                                       .arg(QString::fromLatin1(what), description)
                                       .toStdString());
    }
    return result;
}

// An invalid QVariant (the default) means the sub-object is queried without an argument. Gives
// nullptr when ActiveQt returns no object or a null wrapper, and raises when the exception signal
// fired.
std::unique_ptr<QAxObject> sub_object(QAxObject& parent, const char* name, const QVariant& argument = {})
{
    QAxObject* child = com_call(parent, name, [&] {
        return argument.isValid() ? parent.querySubObject(name, argument) : parent.querySubObject(name);
    });
    // A non-null but empty wrapper is deleted here, so a caller never receives an unusable object.
    if (child == nullptr || child->isNull()) {
        delete child;
        return nullptr;
    }
    // querySubObject makes the child a Qt child of `parent`; detaching it lets the unique_ptr own
    // it alone, so it outlives a temporary collection such as the Worksheets object in
    // worksheet().
    child->setParent(nullptr);
    return std::unique_ptr<QAxObject>(child);
}

class ComWorkbook : public ExcelWorkbook
{
public:
    explicit ComWorkbook(std::unique_ptr<QAxObject> workbook) : workbook_(std::move(workbook)) {}

    QString full_name() const override
    {
        // An invalid QVariant without any exception signal still counts as failure.
        const QVariant name = com_call(*workbook_, "FullName", [&] { return workbook_->property("FullName"); });
        if (!name.isValid()) {
            throw ExcelAutomationError("Excel: FullName der Arbeitsmappe nicht lesbar");
        }
        return name.toString();
    }

    bool has_worksheet(const QString& name) const override
    {
        // Any failure of the lookup, including a raised Item call, answers false instead of
        // raising.
        return worksheet(name) != nullptr;
    }

    void export_as_pdf(const QString& path, const std::optional<QString>& sheet_name) override
    {
        std::unique_ptr<QAxObject> sheet;
        QAxObject* target = workbook_.get();
        // With a name the export runs on that worksheet, otherwise on the whole workbook; `sheet`
        // keeps the worksheet wrapper alive until the call has returned.
        if (sheet_name) {
            sheet = worksheet(*sheet_name);
            if (!sheet) {
                throw ExcelAutomationError(
                    QStringLiteral("Excel: Tabellenblatt '%1' nicht gefunden").arg(*sheet_name).toStdString());
            }
            target = sheet.get();
        }
        com_call(*target, "ExportAsFixedFormat", [&] {
            // The first argument 0 selects PDF; the path is passed with backslashes as Windows
            // writes it.
            return target->dynamicCall("ExportAsFixedFormat(int, const QString&)", 0, QDir::toNativeSeparators(path));
        });
    }

    void save_copy_as(const QString& path) override
    {
        com_call(*workbook_, "SaveCopyAs", [&] {
            return workbook_->dynamicCall("SaveCopyAs(const QString&)", QDir::toNativeSeparators(path));
        });
    }

    void close_without_saving() override
    {
        // The false argument is SaveChanges, so unsaved edits in the workbook are discarded.
        com_call(*workbook_, "Close", [&] { return workbook_->dynamicCall("Close(bool)", false); });
    }

private:
    // nullptr when Worksheets cannot be reached or when Item fails; the ExcelAutomationError of
    // Item is swallowed so has_worksheet and export_as_pdf can report a missing sheet their own
    // way.
    std::unique_ptr<QAxObject> worksheet(const QString& name) const
    {
        std::unique_ptr<QAxObject> sheets = sub_object(*workbook_, "Worksheets");
        if (!sheets) {
            return nullptr;
        }
        try {
            return sub_object(*sheets, "Item(const QVariant&)", name);
        } catch (const ExcelAutomationError&) {
            return nullptr;
        }
    }

    std::unique_ptr<QAxObject> workbook_;
};

class ComApplication : public ExcelApplication
{
public:
    explicit ComApplication(std::unique_ptr<QAxObject> application) : application_(std::move(application)) {}

    void set_visible(bool visible) override
    {
        // setProperty's own bool result is not used; only the exception signal makes this raise.
        com_call(*application_, "Visible", [&] { return application_->setProperty("Visible", visible); });
    }

    void set_display_alerts(bool display_alerts) override
    {
        com_call(*application_, "DisplayAlerts",
                 [&] { return application_->setProperty("DisplayAlerts", display_alerts); });
    }

    QList<std::shared_ptr<ExcelWorkbook>> workbooks() override
    {
        QList<std::shared_ptr<ExcelWorkbook>> result;
        std::unique_ptr<QAxObject> collection = sub_object(*application_, "Workbooks");
        if (!collection) {
            return result;
        }
        // Read without com_call: a failed read gives an invalid QVariant, toInt turns it into 0
        // and the list comes back empty.
        const int count = collection->property("Count").toInt();
        // Excel's collections count from 1, so the index runs from 1 to Count inclusive.
        for (int index = 1; index <= count; ++index) {
            // An item that yields no object is skipped, so the list may be shorter than Count.
            if (std::unique_ptr<QAxObject> workbook = sub_object(*collection, "Item(const QVariant&)", index)) {
                result.append(std::make_shared<ComWorkbook>(std::move(workbook)));
            }
        }
        return result;
    }

    std::shared_ptr<ExcelWorkbook> open_workbook(const QString& path) override
    {
        std::unique_ptr<QAxObject> collection = sub_object(*application_, "Workbooks");
        if (!collection) {
            throw ExcelAutomationError("Excel: Workbooks nicht erreichbar");
        }
        // Unlike workbooks(), a missing collection raises here; a failed Open raises through
        // com_call before the nullptr check below.
        std::unique_ptr<QAxObject> workbook =
            sub_object(*collection, "Open(const QString&)", QDir::toNativeSeparators(path));
        // Reached when Open returned no object without signalling an exception.
        if (!workbook) {
            throw ExcelAutomationError(
                QStringLiteral("Excel konnte die Arbeitsmappe nicht öffnen: %1").arg(path).toStdString());
        }
        return std::make_shared<ComWorkbook>(std::move(workbook));
    }

    void calculate_full() override
    {
        com_call(*application_, "CalculateFull", [&] { return application_->dynamicCall("CalculateFull()"); });
    }

    void quit() override
    {
        com_call(*application_, "Quit", [&] { return application_->dynamicCall("Quit()"); });
    }

private:
    std::unique_ptr<QAxObject> application_;
};

// Holds the COM initialisation of the thread that created it; the application and workbook
// handles must be dropped before it.
class ComExcelAutomation : public ExcelAutomation
{
public:
    // SUCCEEDED also covers S_FALSE (the thread was already initialised the same way), which needs
    // the matching CoUninitialize too; a thread initialised in another apartment mode fails here
    // and is left as it is.
    ComExcelAutomation()
        : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))),
          registered_(SUCCEEDED(CLSIDFromProgID(EXCEL_PROG_ID, &clsid_)))
    {
    }

    ~ComExcelAutomation() override
    {
        if (initialized_) {
            CoUninitialize();
        }
    }

    // A copy would call CoUninitialize a second time for one initialisation.
    ComExcelAutomation(const ComExcelAutomation&) = delete;
    ComExcelAutomation& operator=(const ComExcelAutomation&) = delete;

    // Whether Excel's automation class is registered on this machine.
    bool registered() const { return registered_; }

    std::unique_ptr<ExcelApplication> attach() override
    {
        IUnknown* running = nullptr;
        // Failure or no object means Excel is not running, which gives nullptr rather than an
        // error.
        if (FAILED(GetActiveObject(clsid_, nullptr, &running)) || running == nullptr) {
            return nullptr;
        }
        auto application = std::make_unique<QAxObject>(running);
        running->Release();
        if (application->isNull()) {
            return nullptr;
        }
        return std::make_unique<ComApplication>(std::move(application));
    }

    std::unique_ptr<ExcelApplication> start() override
    {
        auto application = std::make_unique<QAxObject>();
        // Creating a new instance that fails raises, whereas attach reports an absent instance as
        // nullptr.
        if (!application->setControl(QStringLiteral("Excel.Application")) || application->isNull()) {
            throw ExcelAutomationError("Excel konnte nicht gestartet werden");
        }
        return std::make_unique<ComApplication>(std::move(application));
    }

private:
    // Declaration order fixes initialisation order: CoInitializeEx must run before
    // CLSIDFromProgID, and clsid_ must be declared before registered_, otherwise its `{}`
    // initialiser would run after the lookup and zero the class it wrote.
    bool initialized_;
    CLSID clsid_{};
    bool registered_;
};

}  // namespace

// Building the entry initialises COM on the calling thread; when Excel is not registered the
// object is destroyed at once, which undoes that initialisation before nullptr is returned.
std::unique_ptr<ExcelAutomation> make_excel_automation()
{
    auto automation = std::make_unique<ComExcelAutomation>();
    if (!automation->registered()) {
        return nullptr;
    }
    return automation;
}

}  // namespace tabulon
