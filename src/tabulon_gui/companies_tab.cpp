/*
 * Runs the companies tab of the settings dialog: a list of the store's companies with buttons to
 * create, duplicate, rename, activate, open and delete them. companies_ and the list rows are
 * refilled together, so a row index picks the matching entry. Each action checks the selection and
 * the company's folder, changes the store or the files, then refreshes both this list and the main
 * window's company combo. Switching to another company saves the dialog, closes it, switches the
 * App and reopens the settings after a short delay.
 */
#include "tabulon_gui/companies_tab.h"

#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/company_selection.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/form_widgets.h"
#include "tabulon_gui/message_boxes.h"
#include "tabulon_gui/profiles/company_slug.h"
#include "tabulon_gui/settings_dialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

namespace tabulon {

namespace {

// Delay in milliseconds before the settings dialog is opened again after a switch.
constexpr int REOPEN_DELAY_MS = 150;
// Appended to the label of the active company's row.
const QString ACTIVE_MARK = QStringLiteral("   ← aktiv");

std::filesystem::path fs_path(const QString& path)
{
    // Goes through UTF-16 so folder names with non-ASCII characters reach the filesystem
    // unchanged.
    return std::filesystem::path(path.toStdU16String());
}

QString error_text(const std::error_code& error)
{
    return QString::fromLocal8Bit(error.message());
}

}  // namespace

CompaniesTab::CompaniesTab(SettingsDialog& dialog, App& app)
    : dialog_(dialog)
    , app_(app)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(1, 1);
    grid->addWidget(hint_label(QStringLiteral("Jede Firma hat eine eigene config.yaml und ein eigenes Excel-Mapping.\n"
                                              "Die aktive Firma wählen Sie oben rechts im Hauptfenster.")),
                    0, 0, 1, 2, Qt::AlignLeft);

    list_ = new QListWidget;
    list_->setObjectName(QStringLiteral("companies"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setStyleSheet(QStringLiteral(
        "QListWidget { font: 9pt \"Segoe UI\"; background: #FFFFFF; color: #1D1D1F; border: 1px solid #D2D2D7; }"
        "QListWidget::item:selected { background: #0071E3; color: #FFFFFF; }"));
    list_->setMinimumHeight(list_->fontMetrics().lineSpacing() * 10);
    grid->addWidget(list_, 1, 0);

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(2);
    // Each button text is paired with the slot its click runs; the buttons appear in this order.
    const std::pair<const char*, void (CompaniesTab::*)()> actions[] = {
        {"Neu …", &CompaniesTab::_company_new},
        {"Duplizieren …", &CompaniesTab::_company_duplicate},
        {"Umbenennen …", &CompaniesTab::_company_rename},
        {"Aktiv setzen", &CompaniesTab::_company_activate},
        {"Ordner öffnen", &CompaniesTab::_company_open_folder},
        {"Löschen", &CompaniesTab::_company_delete},
    };
    for (const auto& [text, action] : actions) {
        auto* button = new QPushButton(QString::fromUtf8(text));
        set_width_in_characters(button, 16);
        connect(button, &QPushButton::clicked, this, action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    grid->addLayout(buttons, 1, 1);

    info_ = hint_label(QString());
    info_->setObjectName(QStringLiteral("companies_info"));
    info_->setWordWrap(true);
    info_->setMaximumWidth(520);
    grid->addWidget(info_, 2, 0, 1, 2);

    _refresh_company_list();
}

QString CompaniesTab::_active_slug()
{
    // The store's state object; a missing or non-string "active" field yields an empty slug, which
    // matches no row.
    const nlohmann::ordered_json state = app_.store()._read_state();
    const auto active = state.find("active");
    if (active == state.end() || !active->is_string()) {
        return {};
    }
    return QString::fromStdString(active->get<std::string>());
}

void CompaniesTab::_refresh_company_list()
{
    companies_ = app_.store()._list_companies();
    const QString active = _active_slug();
    const QStringList labels = CompanySelection::labels_of(companies_);
    list_->clear();
    // Rows are added in companies_ order, keeping row i tied to companies_[i]; the active row is
    // also made current and scrolled into view.
    for (std::size_t i = 0; i < companies_.size(); ++i) {
        const bool is_active = companies_[i].slug == active;
        const QString& label = labels.at(static_cast<qsizetype>(i));
        list_->addItem(is_active ? label + ACTIVE_MARK : label);
        if (is_active) {
            list_->setCurrentRow(list_->count() - 1);
            list_->scrollToItem(list_->currentItem());
        }
    }
    info_->setText(QStringLiteral("Speicherort: ") + app_.store().companies_folder());
}

std::optional<CompanyEntry> CompaniesTab::_selected_company()
{
    const int row = list_->currentRow();
    // A current row can exist without being selected, so selection is checked as well; a row past
    // companies_ also counts as no choice.
    if (row < 0 || !list_->currentItem()->isSelected() || static_cast<std::size_t>(row) >= companies_.size()) {
        app_.message_boxes().information(&dialog_, QStringLiteral("Keine Auswahl"),
                                         QStringLiteral("Bitte zuerst eine Firma auswählen."));
        return std::nullopt;
    }
    return companies_[static_cast<std::size_t>(row)];
}

std::optional<QString> CompaniesTab::_ask_company_name(const QString& title, const QString& initial)
{
    const std::optional<QString> answer = app_.desktop().ask_text(&dialog_, title, QStringLiteral("Firmenname:"), initial);
    // A cancelled input box ends quietly; only an empty or blank name gets a warning.
    if (!answer) {
        return std::nullopt;
    }
    const QString name = answer->trimmed();
    if (name.isEmpty()) {
        app_.message_boxes().warning(&dialog_, QStringLiteral("Name fehlt"), QStringLiteral("Bitte einen Firmennamen eingeben."));
        return std::nullopt;
    }
    return name;
}

bool CompaniesTab::_still_there(const CompanyEntry& company)
{
    // The company counts as present while its config file exists; otherwise both the list and the
    // main window's combo are reread.
    if (QFileInfo::exists(app_.store()._company_config(company.slug))) {
        return true;
    }
    app_.message_boxes().warning(&dialog_, QStringLiteral("Firma nicht gefunden"),
                                 QStringLiteral("Der Ordner der Firma „%1“ ist nicht mehr da:\n%2\n\n"
                                                "Die Liste wird neu eingelesen.")
                                     .arg(company.name, app_.store()._company_dir(company.slug)));
    _refresh_company_list();
    app_._refresh_company_combo();
    return false;
}

void CompaniesTab::_company_new()
{
    const std::optional<QString> name = _ask_company_name(QStringLiteral("Neue Firma anlegen"), QString());
    if (!name) {
        return;
    }
    QString slug;
    try {
        // The store picks the slug; a ConfigError leaves the lists untouched.
        slug = app_.store()._create_company(*name);
    } catch (const ConfigError& error) {
        app_.message_boxes().critical(&dialog_, QStringLiteral("Firma nicht angelegt"), QString::fromUtf8(error.what()));
        return;
    }
    _refresh_company_list();
    app_._refresh_company_combo();
    if (app_.message_boxes().question(&dialog_, QStringLiteral("Firma angelegt"),
                                      QStringLiteral("„%1“ wurde angelegt.\n\nJetzt zu dieser Firma wechseln\n"
                                                     "und die Verkäuferdaten eintragen?")
                                          .arg(*name))) {
        _switch_and_reopen(slug);
    }
}

void CompaniesTab::_company_duplicate()
{
    const std::optional<CompanyEntry> source = _selected_company();
    if (!source || !_still_there(*source)) {
        return;
    }
    const std::optional<QString> name = _ask_company_name(QStringLiteral("Firma duplizieren"), source->name + QStringLiteral(" (Kopie)"));
    if (!name) {
        return;
    }
    QString slug;
    try {
        // Passing the source slug makes the new company a copy of the selected one.
        slug = app_.store()._create_company(*name, source->slug);
    } catch (const ConfigError& error) {
        app_.message_boxes().critical(&dialog_, QStringLiteral("Firma nicht dupliziert"), QString::fromUtf8(error.what()));
        return;
    }
    _refresh_company_list();
    app_._refresh_company_combo();
    if (app_.message_boxes().question(&dialog_, QStringLiteral("Firma dupliziert"),
                                      QStringLiteral("„%1“ wurde angelegt.\n\nJetzt dorthin wechseln?").arg(*name))) {
        _switch_and_reopen(slug);
    }
}

void CompaniesTab::_company_rename()
{
    const std::optional<CompanyEntry> company = _selected_company();
    if (!company || !_still_there(*company)) {
        return;
    }
    const std::optional<QString> name = _ask_company_name(QStringLiteral("Firma umbenennen"), company->name);
    // An unchanged name is not written.
    if (!name || *name == company->name) {
        return;
    }
    const QString config_path = app_.store()._company_config(company->slug);
    try {
        // Only seller.name is replaced; the rest of the YAML file is written back as read.
        YAML::Node config = read_yaml_file(config_path);
        section_for_update(config, "seller")["name"] = text_node(*name);
        write_yaml_file(config_path, config);
    } catch (const ConfigError& error) {
        app_.message_boxes().critical(&dialog_, QStringLiteral("Firma nicht umbenannt"), QString::fromUtf8(error.what()));
        return;
    }

    // Both facts are taken before the folder may move, while the old slug and path still apply.
    const bool is_active = _active_slug() == company->slug;
    const bool is_edited = QFileInfo(config_path) == QFileInfo(dialog_.config_path());
    QString slug = company->slug;
    // The folder moves only when the slug of the new name differs in more than case; e.g. a rename
    // that only changes letter case keeps the folder.
    if (_slugify(*name).compare(slug, Qt::CaseInsensitive) != 0) {
        slug = _move_folder(company->slug, *name);
    }
    // When the folder did not move the slug is unchanged and nothing is reactivated.
    if (slug != company->slug && is_active) {
        app_.store()._activate_company(slug);
        app_.set_active_slug(slug);
    }
    if (is_edited) {
        // The open settings form gets the config path under the new folder, so its next save goes
        // there.
        dialog_._company_renamed(app_.store()._company_config(slug), *name);
    }
    _refresh_company_list();
    app_._refresh_company_combo();
}

QString CompaniesTab::_move_folder(const QString& slug, const QString& name)
{
    // A slug not yet used by another company, derived from the new name.
    const QString new_slug = app_.store()._unique_slug(name);
    std::error_code error;
    // The error_code overload reports a failure instead of throwing.
    std::filesystem::rename(fs_path(app_.store()._company_dir(slug)), fs_path(app_.store()._company_dir(new_slug)), error);
    if (!error) {
        return new_slug;
    }
    qWarning().noquote() << QStringLiteral("Ordner konnte nicht umbenannt werden: %1").arg(error_text(error));
    app_.message_boxes().warning(&dialog_, QStringLiteral("Ordner nicht umbenannt"),
                                 QStringLiteral("Die Firma heißt jetzt „%1“.\n\nDer Ordner konnte aber nicht von „%2“ "
                                                "nach „%3“\numbenannt werden:\n%4")
                                     .arg(name, slug, new_slug, error_text(error)));
    // On failure the old slug is returned; the name in the config stays changed.
    return slug;
}

void CompaniesTab::_company_activate()
{
    const std::optional<CompanyEntry> company = _selected_company();
    // Choosing the company already active does nothing.
    if (!company || company->slug == _active_slug() || !_still_there(*company)) {
        return;
    }
    _switch_and_reopen(company->slug);
}

void CompaniesTab::_switch_and_reopen(const QString& slug)
{
    // A save that fails (and says why) keeps the dialog open, so nothing typed is lost.
    if (!dialog_._save(true)) {
        return;
    }
    // The dialog closes before switching; the reopen lambda captures and is bound to the App, not
    // this tab.
    dialog_.close();
    app_.switch_company(slug);
    App* app = &app_;
    QTimer::singleShot(REOPEN_DELAY_MS, app, [app] { app->_open_settings(); });
}

void CompaniesTab::_company_open_folder()
{
    const std::optional<CompanyEntry> company = _selected_company();
    if (!company || !_still_there(*company)) {
        return;
    }
    app_._open_folder(app_.store()._company_dir(company->slug));
}

void CompaniesTab::_company_delete()
{
    const std::optional<CompanyEntry> company = _selected_company();
    if (!company) {
        return;
    }
    // The last remaining company cannot be deleted.
    if (companies_.size() <= 1) {
        app_.message_boxes().warning(&dialog_, QStringLiteral("Nicht möglich"),
                                     QStringLiteral("Die letzte verbleibende Firma kann nicht gelöscht werden."));
        return;
    }
    // Refused while any invoice folders lie inside the company's folder.
    const QStringList invoices = app_.store()._invoice_folders_inside(company->slug);
    if (!invoices.isEmpty()) {
        app_.message_boxes().warning(
            &dialog_, QStringLiteral("Firma nicht gelöscht"),
            QStringLiteral("„%1“ wird nicht gelöscht: Ihre Rechnungen liegen im Ordner der Firma, in\n%2\n\n"
                           "Verschieben Sie die Rechnungen zuerst an einen anderen Ort und stellen Sie den "
                           "Ausgabe-Ordner dorthin um; dann lässt sich die Firma löschen.")
                .arg(company->name, invoices.join(QLatin1Char('\n'))));
        return;
    }
    const QString folder = app_.store()._company_dir(company->slug);
    if (!app_.message_boxes().question(&dialog_, QStringLiteral("Firma löschen"),
                                       QStringLiteral("„%1“ wirklich löschen?\n\nDer Ordner\n%2\nwird mit Konfiguration und "
                                                      "Mapping entfernt.\nBereits erzeugte Rechnungen bleiben erhalten.")
                                           .arg(company->name, folder))) {
        return;
    }
    std::error_code first_error;
    // A failed removal is tried once more; only when the folder still exists afterwards is the
    // deletion reported as failed.
    std::filesystem::remove_all(fs_path(folder), first_error);
    if (first_error) {
        std::error_code ignored;
        std::filesystem::remove_all(fs_path(folder), ignored);
        if (QFileInfo::exists(folder)) {
            app_.message_boxes().critical(&dialog_, QStringLiteral("Fehler"),
                                       QStringLiteral("Löschen fehlgeschlagen:\n") + error_text(first_error));
            _refresh_company_list();
            return;
        }
        qWarning().noquote() << QStringLiteral("Firmenordner erst im zweiten Anlauf entfernt: %1").arg(error_text(first_error));
    }

    const std::vector<CompanyEntry> remaining = app_.store()._list_companies();
    // The state still names the deleted slug here, so this detects that the active company was
    // removed; the first remaining company then takes over and the dialog's unsaved form is
    // discarded instead of refreshing this list.
    if (company->slug == _active_slug() && !remaining.empty()) {
        const QString next = remaining.front().slug;
        app_.set_active_slug(next);
        app_.store()._activate_company(next);
        app_._load_company_into_ui();
        app_._refresh_company_combo();
        dialog_._discard();
        return;
    }
    _refresh_company_list();
    app_._refresh_company_combo();
}

}  // namespace tabulon
