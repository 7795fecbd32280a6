/*
 * Builds and drives the main window: the constructor asks the company store for the active
 * company, lays out the header, workbook and options cards, buttons, status line, progress bar and
 * log, then fills them from the active company's configuration. The company combo, the workbook
 * field and the buttons are wired to private slots that read the cards and the store. A conversion
 * first passes ConversionRefusal and a write of the window's options into the active config, then
 * runs on a ConversionWorker in the window's thread pool. The worker's progress and result come
 * back over queued connections to _set_progress and _on_done. Received e-invoices open in separate
 * ReceivedInvoiceWindows from the command line, the open button or a drop.
 */
#include "tabulon_gui/app.h"

#include "einvoice_reader/inbox_archive.h"
#include "einvoice_reader/received_document.h"
#include "platform/config_error.h"

#include "tabulon_gui/app_style.h"
#include "tabulon_gui/command_line.h"
#include "tabulon_gui/conversion_job.h"
#include "tabulon_gui/conversion_refusal.h"
#include "tabulon_gui/conversion_worker.h"
#include "tabulon_gui/footer_bar.h"
#include "tabulon_gui/form_widgets.h"
#include "tabulon_gui/gui_log_handler.h"
#include "tabulon_gui/header_bar.h"
#include "tabulon_gui/log_card.h"
#include "tabulon_gui/log_view.h"
#include "tabulon_gui/options_card.h"
#include "tabulon_gui/profiles/company_store.h"
#include "tabulon_gui/received_invoice_window.h"
#include "tabulon_gui/sheet_list.h"
#include "tabulon_gui/workbook_card.h"
#include "tabulon_gui/written_folder.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <exception>

namespace tabulon {

namespace {

// Status text shown at start and after every finished run.
const QString READY = QStringLiteral("Bereit.");

const QString FIRST_START_TEXT = QStringLiteral(
    "Willkommen!\n\nBitte richten Sie zunächst Ihre Verkäuferdaten ein:\n"
    "→ Klicken Sie auf  'Einstellungen …'\n\n"
    "Weitere Firmen legen Sie dort im Reiter 'Firmen' an.");

const QString SCRUB_NOTICE_TEXT = QStringLiteral(
    "In Ihrer Konfiguration standen noch die Beispiel-Zugangsdaten für den E-Mail-Versand aus der "
    "Programmvorlage. Sie wurden entfernt und der automatische Versand ausgeschaltet.\n\n"
    "Wenn Sie Rechnungen per E-Mail verschicken möchten, tragen Sie bitte unter "
    "„Einstellungen … → E-Mail“ Ihren eigenen Mailzugang ein.");

// A one-pixel horizontal rule; the style sheet styles it through its "separator" role.
QFrame* line(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setProperty("role", "separator");
    rule->setFixedHeight(1);
    return rule;
}

}  // namespace

// Order matters: the store must name the active company before the layout exists, and the layout
// must exist before the company's values, the log handler and the initial workbook can be put into
// it.
App::App(CompanyStore& store, AppSeams seams, AppOptions options, QWidget* parent)
    : QMainWindow(parent)
    , store_(store)
    , seams_(seams)
    , pipeline_options_(std::move(options.pipeline))
{
    setWindowTitle(QStringLiteral("Tabulon"));
    resize(720, 620);
    setMinimumSize(620, 540);
    apply_app_style(*this);
    // May raise ConfigError; the window is then never built.
    active_slug_ = store_._init_companies(seams_.credentials);
    _build_layout();
    _load_company_into_ui();
    _setup_logging();
    // Runs after _build_layout's connections, so textChanged also refreshes the sheet list for
    // this workbook.
    if (!options.initial_workbook.isEmpty())
        workbook_->excel_field()->setText(options.initial_workbook);
    setAcceptDrops(true);
    // Started to read a received invoice, the window does not cover it with the set-up hint; that
    // waits for a start without a file.
    if (!options.initial_invoice.isEmpty())
        QTimer::singleShot(0, this, [this, path = options.initial_invoice] { open_received_invoice(path); });
    else
        QTimer::singleShot(100, this, &App::_check_first_start);
    // Scheduled independently of the invoice or first-start branch, and later than both, so it
    // shows after them.
    if (store_.scrubbed_count() > 0)
        QTimer::singleShot(400, this, &App::_show_scrub_notice);
}

App::~App() = default;

// A failing inbox lookup is only logged; the invoice window still opens, with an empty inbox path.
void App::open_received_invoice(const QString& path)
{
    QString inbox;
    try {
        inbox = InboxArchive::folder_for_config(store_.active_config_path());
    } catch (const ConfigError& error) {
        qWarning().noquote() << QString::fromUtf8(error.what());
    }
    try {
        // ReceivedDocument::open throws for a file it cannot read; the catch below turns that, or
        // any other std::exception here, into a warning box and no window is created.
        auto* window = new ReceivedInvoiceWindow(ReceivedDocument::open(path), inbox, seams_.message_boxes,
                                                 seams_.desktop, this);
        // Parented to the main window but deleted when closed, so each opened invoice lives only
        // as long as its window.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        qInfo().noquote() << QStringLiteral("Empfangene Rechnung geöffnet: %1").arg(path);
    } catch (const std::exception& error) {
        seams_.message_boxes.warning(this, QStringLiteral("Rechnung öffnen"), QString::fromUtf8(error.what()));
    }
}

void App::_browse_invoice()
{
    const std::optional<QString> path =
        seams_.desktop.choose_file(this, QStringLiteral("Rechnung öffnen"), QDir::homePath(),
                                   QStringLiteral("E-Rechnungen (*.xml *.pdf);;Alle Dateien (*)"));
    // A cancelled dialog returns no path and nothing happens.
    if (path)
        open_received_invoice(*path);
}

// Only a drag that carries at least one local .xml or .pdf file is accepted; otherwise the drop is
// refused and dropEvent is not reached.
void App::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (std::any_of(urls.begin(), urls.end(),
                    [](const QUrl& url) { return url.isLocalFile() && is_received_invoice_file(url.toLocalFile()); }))
        event->acceptProposedAction();
}

// Each matching file gets its own window; other URLs in the same drop are skipped silently.
void App::dropEvent(QDropEvent* event)
{
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile() && is_received_invoice_file(url.toLocalFile()))
            open_received_invoice(url.toLocalFile());
    }
    event->acceptProposedAction();
}

void App::_build_layout()
{
    auto* central = new QWidget(this);
    central->setProperty("role", "background");
    setCentralWidget(central);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The logo is looked up first through the store's asset path, then under the data root.
    const QStringList logo_candidates{store_._asset_path(QStringLiteral("assets/logo.png")),
                                      QDir(store_.data_root()).filePath(QStringLiteral("assets/logo.png"))};
    header_ = new HeaderBar(_load_logo(logo_candidates, 80), central);
    column->addWidget(header_);
    column->addWidget(line(central));

    auto* content = new QWidget(central);
    auto* stack = new QVBoxLayout(content);
    stack->setContentsMargins(12, 12, 12, 12);
    stack->setSpacing(8);
    workbook_ = new WorkbookCard(content);
    options_ = new OptionsCard(content);
    stack->addWidget(workbook_);
    stack->addWidget(options_);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    // Kept in a member because _run_pipeline and _on_done disable and re-enable it around each
    // run.
    create_button_ =
        role_button(QStringLiteral("  eRechnung erstellen  "), QStringLiteral("create_button"), "primary", content);
    auto* settings =
        role_button(QStringLiteral("Einstellungen …"), QStringLiteral("settings_button"), "secondary", content);
    auto* help = role_button(QStringLiteral("Hilfe"), QStringLiteral("help_button"), "secondary", content);
    auto* open_invoice = role_button(QStringLiteral("Rechnung öffnen …"), QStringLiteral("open_invoice_button"),
                                     "secondary", content);
    buttons->addWidget(create_button_);
    buttons->addSpacing(4);
    buttons->addWidget(open_invoice);
    buttons->addWidget(settings);
    buttons->addWidget(help);
    buttons->addStretch();
    stack->addLayout(buttons);

    status_ = new QLabel(READY, content);
    status_->setObjectName(QStringLiteral("status_line"));
    status_->setProperty("role", "status");
    stack->addWidget(status_);
    progress_ = new QProgressBar(content);
    progress_->setObjectName(QStringLiteral("progress_bar"));
    // Range 0–100 matches the percent values the worker reports through _set_progress.
    progress_->setRange(0, 100);
    progress_->setValue(0);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(4);
    stack->addWidget(progress_);
    auto* log_card = new LogCard(content);
    log_view_ = log_card->view();
    stack->addWidget(log_card, 1);
    column->addWidget(content, 1);

    column->addWidget(line(central));
    auto* footer = new FooterBar(central);
    column->addWidget(footer);

    // activated fires only on a user's choice, not on the programmatic refills in
    // _refresh_company_combo.
    connect(header_->company_combo(), &QComboBox::activated, this, &App::_on_company_selected);
    connect(workbook_->excel_field(), &QLineEdit::textChanged, this, &App::_update_sheet_list);
    connect(workbook_->browse_excel(), &QPushButton::clicked, this, &App::_browse_excel);
    connect(workbook_->browse_output(), &QPushButton::clicked, this, &App::_browse_output);
    connect(create_button_, &QPushButton::clicked, this, &App::_run_pipeline);
    connect(settings, &QPushButton::clicked, this, &App::_open_settings);
    connect(open_invoice, &QPushButton::clicked, this, &App::_browse_invoice);
    // Help and about have no behaviour of their own; they do nothing until their hooks are set.
    connect(help, &QPushButton::clicked, this, [this] { _run_hook(help_hook_); });
    connect(footer, &FooterBar::about_clicked, this, [this] { _run_hook(about_hook_); });
    // Last, because it needs header_ and its combo created above.
    _refresh_company_combo();
}

void App::_setup_logging()
{
    // Needs log_view_, which only _build_layout sets.
    log_handler_ = new GuiLogHandler(log_view_);
}

void App::_refresh_company_combo()
{
    // companies_ keeps the labels, the index of the active company and the slugs by row, which
    // _on_company_selected later maps back.
    companies_ = CompanySelection::of(store_._list_companies(), active_slug_);
    QComboBox* combo = header_->company_combo();
    // Blocks the combo's signals while it is cleared and refilled; they resume when quiet leaves
    // scope.
    const QSignalBlocker quiet(combo);
    combo->clear();
    combo->addItems(companies_.labels);
    combo->setCurrentIndex(companies_.current);
    setWindowTitle(companies_.window_title);
}

void App::_on_company_selected()
{
    const std::optional<QString> slug = companies_.slug_at(header_->company_combo()->currentIndex());
    // Ignores rows that map to no slug and a re-choice of the company already active.
    if (slug && *slug != active_slug_)
        switch_company(*slug);
}

void App::switch_company(const QString& slug)
{
    // The store must be switched before _load_company_into_ui, which reads the store's active
    // config path; the combo is refreshed afterwards so companies_.text names the new company for
    // the log and status line.
    active_slug_ = slug;
    store_._activate_company(slug);
    _load_company_into_ui();
    _refresh_company_combo();
    qInfo().noquote() << QStringLiteral("Firma gewechselt: %1").arg(companies_.text);
    status_->setText(QStringLiteral("Firma: ") + companies_.text);
}

// The workbook field and the open-after box are not touched; only values stored per company are
// replaced.
void App::_load_company_into_ui()
{
    const WindowOptions shown = WindowOptions::from_config(store_.active_config_path());
    workbook_->output_field()->setText(shown.output_folder);
    options_->show_options(shown);
    _update_sheet_list();
}

void App::_update_sheet_list()
{
    // Recomputed on every change of the workbook text, so typing a path rebuilds the list each
    // keystroke.
    const SheetList list = SheetList::for_workbook(workbook_->excel_field()->text(), store_.active_mapping_path());
    QComboBox* combo = workbook_->sheet_combo();
    combo->clear();
    combo->addItems(list.entries);
    // When the selected sheet is not among the entries, indexOf gives -1 and the combo shows no
    // selection.
    combo->setCurrentIndex(static_cast<int>(list.entries.indexOf(list.selected)));
}

void App::_browse_excel()
{
    const std::optional<QString> chosen = seams_.desktop.choose_file(
        this, QStringLiteral("Excel-Rechnung auswählen"), QString(),
        QStringLiteral("Excel-Dateien (*.xlsx *.xls);;Alle Dateien (*.*)"));
    if (chosen)
        workbook_->excel_field()->setText(*chosen);
}

void App::_browse_output()
{
    const std::optional<QString> chosen =
        seams_.desktop.choose_folder(this, QStringLiteral("Ausgabe-Ordner wählen"), workbook_->output_field()->text());
    if (chosen)
        workbook_->output_field()->setText(*chosen);
}

void App::_check_first_start()
{
    // A seller name of only spaces counts as missing and brings up the set-up hint.
    if (CompanyConfig::load_or_empty(store_.active_config_path()).seller.name.trimmed().isEmpty())
        seams_.message_boxes.information(this, QStringLiteral("Ersteinrichtung erforderlich"), FIRST_START_TEXT);
}

void App::_show_scrub_notice()
{
    seams_.message_boxes.information(this, QStringLiteral("E-Mail-Versand deaktiviert"), SCRUB_NOTICE_TEXT);
}

void App::_open_folder(const QString& path)
{
    // mkpath also succeeds when the folder already exists; only a failure to create it skips
    // opening it.
    if (QDir().mkpath(path))
        seams_.desktop.open_folder(path);
}

void App::_open_written_folder(const PipelineResult& result)
{
    _open_folder(written_folder(result, store_.active_config_path()));
}

void App::_open_settings()
{
    _run_hook(settings_hook_);
}

void App::_run_hook(const WindowHook& hook)
{
    // An unset hook is an empty std::function and the call does nothing.
    if (hook)
        hook(*this);
}

QString App::excel_path() const
{
    return workbook_->excel_field()->text();
}

WindowOptions App::_window_options() const
{
    // Field order of WindowOptions: output folder, ZUGFeRD, XRechnung, e-mail; the open-after box
    // is not part of it.
    return {workbook_->output_field()->text(), options_->zugferd_box()->isChecked(),
            options_->xrechnung_box()->isChecked(), options_->email_box()->isChecked()};
}

void App::_run_pipeline()
{
    // Leading and trailing spaces are dropped before the refusal check and the job.
    const QString workbook = excel_path().trimmed();
    // A refusal ends the run before anything is written; its kind picks a critical or a warning
    // box.
    if (const auto refusal = ConversionRefusal::check(workbook, store_.active_mapping_path())) {
        if (refusal->kind == ConversionRefusal::Kind::Critical)
            seams_.message_boxes.critical(this, refusal->title, refusal->text);
        else
            seams_.message_boxes.warning(this, refusal->title, refusal->text);
        return;
    }
    try {
        // The window's current options are written into the active config first, since the job
        // below is prepared from that config file.
        _window_options()._sync_config(store_.active_config_path());
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        qWarning().noquote() << QStringLiteral("Konfiguration nicht gespeichert: %1").arg(text);
        seams_.message_boxes.critical(this, QStringLiteral("Fehler bei der Erstellung"),
                                      QStringLiteral("Fehler:\n\n") + text);
        return;
    }
    // From here until _on_done the create button stays disabled, so a second run cannot start
    // while one is going.
    running_ = true;
    create_button_->setEnabled(false);
    progress_->setValue(0);
    status_->setText(QStringLiteral("Verarbeite …"));
    log_view_->_log_clear();

    // The sheet is taken from the combo's text at this moment, passed through sheet_for_run;
    // credentials are used on the GUI thread while preparing.
    auto* worker = new ConversionWorker(
        ConversionJob::prepare(workbook, sheet_for_run(workbook_->sheet_combo()->currentText()),
                               store_.active_config_path(), store_.active_mapping_path(), seams_.credentials),
        pipeline_options_);
    // Queued connections deliver the worker's signals to the window's thread, where touching the
    // widgets is allowed.
    connect(worker, &ConversionWorker::progress, this, &App::_set_progress, Qt::QueuedConnection);
    connect(worker, &ConversionWorker::finished, this, &App::_on_done, Qt::QueuedConnection);
    worker->start(conversions_);
}

void App::_set_progress(const QString& step, int percent)
{
    status_->setText(step);
    progress_->setValue(percent);
}

// The progress bar keeps its last value; only the status text is reset to READY.
void App::_on_done(const PipelineResult& result)
{
    running_ = false;
    create_button_->setEnabled(true);
    if (result.success) {
        // A success with something noteworthy in its report is shown as a warning rather than as
        // information.
        if (result.is_plain_success())
            seams_.message_boxes.information(this, result.report_title(), result.report_text());
        else
            seams_.message_boxes.warning(this, result.report_title(), result.report_text());
        // The output folder is opened only after a successful run.
        if (options_->open_after_box()->isChecked())
            _open_written_folder(result);
    } else {
        seams_.message_boxes.critical(this, QStringLiteral("Fehler bei der Erstellung"),
                                      QStringLiteral("Fehler:\n\n") + result.error_text());
    }
    status_->setText(READY);
}

}  // namespace tabulon
