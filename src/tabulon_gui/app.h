#pragma once

#include "pipeline/pipeline_result.h"
#include "pipeline/tabulon_pipeline.h"
#include "platform/credential_store.h"
#include "tabulon_gui/company_selection.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/message_boxes.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/window_options.h"

#include <QMainWindow>
#include <QString>
#include <QThreadPool>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QLabel;
class QProgressBar;
class QPushButton;

namespace tabulon {

class GuiLogHandler;
class HeaderBar;
class LogView;
class OptionsCard;
class WorkbookCard;

// What the window asks of the world outside Qt's widgets.
struct AppSeams {
    MessageBoxes& message_boxes;
    Desktop& desktop;
    // Asked on the GUI thread for the SMTP password before a run starts.
    CredentialStore& credentials;
};

struct AppOptions {
    // Put into the workbook field at start, unchanged; empty: none.
    QString initial_workbook;
    // Handed to every conversion (SMTP certificate authorities, time limit).
    PipelineOptions pipeline;
    // A received e-invoice opened once the window is up; empty: none.
    QString initial_invoice = {};
};

// Tabulon's main window and the owner of the GUI thread. It only wires the cards to the rules
// behind them (SheetList, WindowOptions, CompanySelection, ConversionRefusal, ConversionJob) and
// runs each conversion on a ConversionWorker. The dialogs open through hooks set by whoever
// builds the window.
class App : public QMainWindow
{
    Q_OBJECT

public:
    // Opens a dialog of the window (settings, about, help); gets the window to call back into.
    using WindowHook = std::function<void(App&)>;

    // Builds the window as start-up needs it: initialises the company store, which the window
    // uses for the rest of its life (and which may raise
    // ConfigError: the start then ends), shows the active company's values and the initial
    // workbook, and schedules the first-start hint (100 ms) and the notice about removed example
    // e-mail credentials (400 ms).
    App(CompanyStore& store, AppSeams seams, AppOptions options = AppOptions(), QWidget* parent = nullptr);
    ~App() override;

    // Makes `slug` the active company and reloads the window from it; the workbook field and the
    // open-after box stay.
    void switch_company(const QString& slug);
    // Refills the company selector and the title from the store.
    void _refresh_company_combo();
    // Reloads output folder, the three stored boxes and the sheet list from the active
    // configuration.
    void _load_company_into_ui();
    // Creates the folder with its parents and shows it in the file manager; failures are
    // ignored.
    void _open_folder(const QString& path);
    // Runs the settings hook (nothing until one is set).
    void _open_settings();
    // Starts a conversion of the workbook field (the create button's action).
    void _run_pipeline();
    // Opens a received e-invoice in a window of its own; a file that is none gets a message box.
    void open_received_invoice(const QString& path);

    // The slug of the active company as the window knows it; the companies tab sets it after
    // renaming or deleting the active company, together with the store's _activate_company.
    const QString& active_slug() const { return active_slug_; }
    void set_active_slug(const QString& slug) { active_slug_ = slug; }

    // The workbook field as it stands (untrimmed).
    QString excel_path() const;
    bool conversion_running() const { return running_; }

    void set_settings_hook(WindowHook hook) { settings_hook_ = std::move(hook); }
    void set_about_hook(WindowHook hook) { about_hook_ = std::move(hook); }
    void set_help_hook(WindowHook hook) { help_hook_ = std::move(hook); }

    CompanyStore& store() const { return store_; }
    MessageBoxes& message_boxes() const { return seams_.message_boxes; }
    Desktop& desktop() const { return seams_.desktop; }
    CredentialStore& credentials() const { return seams_.credentials; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void _build_layout();
    void _browse_invoice();
    void _setup_logging();
    void _on_company_selected();
    void _update_sheet_list();
    void _browse_excel();
    void _browse_output();
    void _check_first_start();
    void _show_scrub_notice();
    WindowOptions _window_options() const;
    void _set_progress(const QString& step, int percent);
    void _on_done(const tabulon::PipelineResult& result);
    // The open-after box's folder: where the run wrote its files.
    void _open_written_folder(const PipelineResult& result);
    void _run_hook(const WindowHook& hook);

    CompanyStore& store_;
    AppSeams seams_;
    PipelineOptions pipeline_options_;
    QString active_slug_;
    CompanySelection companies_;
    bool running_ = false;
    WindowHook settings_hook_;
    WindowHook about_hook_;
    WindowHook help_hook_;

    HeaderBar* header_ = nullptr;
    WorkbookCard* workbook_ = nullptr;
    OptionsCard* options_ = nullptr;
    QPushButton* create_button_ = nullptr;
    QLabel* status_ = nullptr;
    QProgressBar* progress_ = nullptr;
    LogView* log_view_ = nullptr;
    GuiLogHandler* log_handler_ = nullptr;
    // The thread of a conversion. Going away it waits for a run still going: closing the window
    // hides it at once, and the program ends normally once the run has written its files.
    QThreadPool conversions_;
};

}  // namespace tabulon
