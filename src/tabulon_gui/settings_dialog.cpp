/*
 * Shows the modal settings dialog for one company's config.yaml, with tabs for seller, output,
 * e-mail, mapping and companies. open reads the file, builds the dialog and then fetches the SMTP
 * password. Save stays disabled until the password has been read. saved_ holds the last saved
 * values: reject compares against it to detect changes, and the password store compares against it
 * to see whether the password changed. _save checks the input, stores the password in the system
 * store, writes the YAML and only then moves config_ and saved_ forward, so a failure at any step
 * leaves both as they were.
 */
#include "tabulon_gui/settings_dialog.h"

#include "platform/config_error.h"
#include "platform/smtp_credentials.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "tabulon_gui/app.h"
#include "tabulon_gui/companies_tab.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/form_widgets.h"
#include "tabulon_gui/mapping_dialog.h"
#include "tabulon_gui/message_boxes.h"
#include "tabulon_gui/proposal_form.h"
#include "tabulon_gui/seller_terms_form.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

namespace tabulon {

namespace {

// Title of every box that reports a failed save.
const QString NOT_SAVED = QStringLiteral("Einstellungen nicht gespeichert");
constexpr int MARGIN = 10;

// The seller rows fall into groups; each heading stands above the row of its key.
constexpr std::pair<const char*, const char*> SELLER_HEADINGS[] = {
    {"name", "Firma und Anschrift"},
    {"tax_id", "Steuern und Register"},
    {"contact_name", "Ansprechpartner für Rückfragen"},
    {"iban", "Bankverbindung"},
};

// The grid is handed back through the reference; stretch_column takes the extra width.
QWidget* tab_frame(QGridLayout*& grid, int stretch_column)
{
    auto* frame = new QWidget;
    grid = new QGridLayout(frame);
    grid->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    grid->setColumnStretch(stretch_column, 1);
    return frame;
}

}  // namespace

// A file that can't be read shows a critical box and returns nullptr without opening a dialog; the
// file is not overwritten.
SettingsDialog* SettingsDialog::open(App& app, const QString& config_path)
{
    YAML::Node config;
    try {
        config = read_yaml_file(config_path, MissingFile::Empty);
    } catch (const ConfigError& error) {
        app.message_boxes().critical(&app, QStringLiteral("Einstellungen nicht lesbar"),
                                  QStringLiteral("%1\n\nBitte die Datei korrigieren; sie wird nicht überschrieben.")
                                      .arg(QString::fromUtf8(error.what())));
        return nullptr;
    }
    // The dialog is deleted when it closes. The QPointer becomes null if that happens while the
    // password is read, so the caller then gets nullptr.
    const QPointer<SettingsDialog> dialog = new SettingsDialog(app, config_path, config);
    dialog->show();
    // The dialog is shown first, so it is on screen while the credential store answers.
    dialog->_read_password();
    return dialog;
}

SettingsDialog::SettingsDialog(App& app, QString config_path, YAML::Node config)
    : QDialog(&app)
    , app_(app)
    , config_path_(std::move(config_path))
    , config_(std::move(config))
{
    // Closing deletes the dialog, and it blocks every other window of the application.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Einstellungen"));
    // The size is fixed, which is why the seller tab scrolls.
    setFixedSize(560, 520);

    const SettingsValues values = SettingsValues::from_config(config_);
    auto* tabs = new QTabWidget;
    tabs->addTab(_seller_tab(values), QStringLiteral("Verkäufer"));
    tabs->addTab(_output_tab(values), QStringLiteral("Ausgabe"));
    tabs->addTab(_email_tab(values), QStringLiteral("E-Mail"));
    tabs->addTab(_mapping_tab(), QStringLiteral("Mapping"));
    companies_ = new CompaniesTab(*this, app_);
    tabs->addTab(companies_, QStringLiteral("Firmen"));

    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    save_ = new QPushButton(QStringLiteral("Speichern"));
    save_->setObjectName(QStringLiteral("save"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The lambda keeps clicked's checked argument from being passed as _save's silent flag.
    connect(save_, &QPushButton::clicked, this, [this] { _save(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    layout->addWidget(tabs, 1);
    layout->addLayout(buttons);

    // The baseline is the form as just built, so reject sees no changes at first. password_read is
    // copied because values() does not fill it.
    saved_ = this->values();
    saved_.password_read = values.password_read;
    // Until the store has answered, a save could not tell a typed password from one not yet read.
    smtp_password_->setEnabled(false);
    smtp_password_->setPlaceholderText(QStringLiteral("wird gelesen …"));
    // _read_password enables both again.
    save_->setEnabled(false);
}

void SettingsDialog::_read_password()
{
    // Reading may run the event loop. If the dialog is deleted meanwhile, this returns without
    // touching any member.
    const QPointer<SettingsDialog> alive(this);
    // The read works on a copy of saved_, and only the two password fields are copied back.
    SettingsValues read = saved_;
    read.read_password(app_.credentials());
    if (!alive)
        return;
    saved_.smtp_password = read.smtp_password;
    saved_.password_read = read.password_read;
    smtp_password_->setText(read.smtp_password);
    // An unreadable password leaves the field empty with a hint that saving keeps the stored one.
    smtp_password_->setPlaceholderText(read.password_read
                                           ? QString()
                                           : QStringLiteral("nicht lesbar – bleibt beim Speichern unverändert"));
    smtp_password_->setEnabled(true);
    save_->setEnabled(true);
}

QWidget* SettingsDialog::_seller_tab(const SettingsValues& values)
{
    QGridLayout* grid = nullptr;
    QWidget* frame = tab_frame(grid, 1);
    int row = 0;
    for (std::size_t i = 0; i < SELLER_FIELDS.size(); ++i) {
        // A heading is added above the row whose key it names. The first row's heading gets no top
        // margin: with "name" first, its heading sits flush at the top.
        for (const auto& [key, text] : SELLER_HEADINGS) {
            if (std::string_view(key) != SELLER_FIELDS[i].key)
                continue;
            QLabel* heading = heading_label(QString::fromUtf8(text), 9);
            heading->setContentsMargins(0, row == 0 ? 0 : MARGIN, 0, 2);
            grid->addWidget(heading, row++, 0, 1, 2);
        }
        seller_[i] = _entry_row(grid, row++, QString::fromUtf8(SELLER_FIELDS[i].label), values.seller[i],
                                QStringLiteral("seller.") + QLatin1String(SELLER_FIELDS[i].key));
    }
    seller_terms_ = new SellerTermsForm(values.seller_terms);
    grid->addWidget(seller_terms_, row++, 0, 1, 2);
    // The stretch row below the last entry keeps the rows packed at the top.
    grid->setRowStretch(row, 1);
    // The rows are more than the fixed window holds; the tab scrolls, and moving the focus with
    // the tab key brings each entry into view.
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("seller_scroll"));
    scroll->setWidget(frame);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

QWidget* SettingsDialog::_output_tab(const SettingsValues& values)
{
    QGridLayout* grid = nullptr;
    QWidget* frame = tab_frame(grid, 1);
    output_directory_ = _entry_row(grid, 0, QStringLiteral("Ausgabe-Ordner:"), values.output_directory,
                                   QStringLiteral("output.directory"));
    // The field is sized to 32 characters.
    set_width_in_characters(output_directory_, 32);
    auto* choose = new QPushButton(QStringLiteral("…"));
    choose->setObjectName(QStringLiteral("output.choose"));
    // The chooser button is three average characters wide plus a margin on each side: at 7 pixels
    // per character, 21 + 20 = 41 pixels.
    choose->setFixedWidth(QFontMetrics(choose->font()).averageCharWidth() * 3 + 2 * MARGIN);
    connect(choose, &QPushButton::clicked, this, &SettingsDialog::_choose_output_folder);
    grid->addWidget(choose, 0, 2);
    filename_pattern_ = _entry_row(grid, 1, QStringLiteral("Dateiname-Muster:"), values.filename_pattern,
                                   QStringLiteral("output.filename_pattern"));
    grid->addWidget(hint_label(QStringLiteral("Variablen: {invoice_number}, {date} und alle Mapping-Feldnamen "
                                              "(z. B. {KundeName}, {RechnungsNr})")),
                    2, 1, 1, 2);
    briefpapier_ = _entry_row(grid, 3, QStringLiteral("Briefpapier-PDF (optional):"), values.briefpapier_path,
                              QStringLiteral("briefpapier_path"));
    grid->addWidget(hint_label(QStringLiteral("Wird als Hintergrund in das ZUGFeRD-PDF eingebettet")), 4, 1, 1, 2);
    auto* page_source_label = new QLabel(QString::fromUtf8(PAGE_SOURCE_LABEL));
    grid->addWidget(page_source_label, 5, 0, Qt::AlignLeft | Qt::AlignVCenter);
    page_source_ = new QComboBox;
    page_source_label->setBuddy(page_source_);
    page_source_->setObjectName(QStringLiteral("pdf.page_source"));
    for (const FormField& choice : PAGE_SOURCE_CHOICES) {
        page_source_->addItem(QString::fromUtf8(choice.label), QString::fromLatin1(choice.key));
    }
    // findData returns -1 for a value that is not among the choices. The box then shows nothing,
    // and values() reads an empty page source.
    page_source_->setCurrentIndex(page_source_->findData(values.page_source));
    grid->addWidget(page_source_, 5, 1, 1, 2, Qt::AlignLeft);
    grid->addWidget(hint_label(QStringLiteral("Automatisch: Druckbild aus Excel oder LibreOffice, sonst eigenes Layout")),
                    6, 1, 1, 2);
    grid->setRowStretch(7, 1);
    return frame;
}

QWidget* SettingsDialog::_email_tab(const SettingsValues& values)
{
    QGridLayout* grid = nullptr;
    QWidget* frame = tab_frame(grid, 1);
    smtp_host_ = _entry_row(grid, 0, QStringLiteral("SMTP-Server:"), values.smtp_host, QStringLiteral("email.smtp_host"));
    smtp_port_ = _entry_row(grid, 1, QStringLiteral("Port:"), values.smtp_port, QStringLiteral("email.smtp_port"));
    smtp_user_ = _entry_row(grid, 2, QStringLiteral("Benutzername:"), values.smtp_user, QStringLiteral("email.smtp_user"));
    smtp_password_ = _entry_row(grid, 3, QStringLiteral("Passwort:"), values.smtp_password, QStringLiteral("password"));
    smtp_password_->setEchoMode(QLineEdit::Password);
    from_address_ = _entry_row(grid, 4, QStringLiteral("Absender-Adresse:"), values.from_address,
                               QStringLiteral("email.from_address"));
    subject_ = _entry_row(grid, 5, QStringLiteral("Betreff-Vorlage:"), values.subject_template,
                          QStringLiteral("email.subject_template"));
    grid->addWidget(new QLabel(QStringLiteral("E-Mail-Text:")), 6, 0, Qt::AlignTop | Qt::AlignLeft);
    body_ = new QPlainTextEdit(values.body_template);
    body_->setObjectName(QStringLiteral("email.body_template"));
    body_->setStyleSheet(QStringLiteral(
        "QPlainTextEdit { font: 9pt \"Segoe UI\"; background: #FFFFFF; color: #1D1D1F; border: 1px solid #D2D2D7; padding: 4px 6px; }"
        "QPlainTextEdit:focus { border-color: #0071E3; }"));
    const QFontMetrics metrics(body_->font());
    // The height holds six lines plus the 4 px padding above and below and 2 px more on each side:
    // at 15 px line spacing, 90 + 8 + 4 = 102 px.
    body_->setFixedHeight(metrics.lineSpacing() * 6 + 2 * 4 + 2 * 2);
    body_->setMinimumWidth(metrics.averageCharWidth() * 36);
    grid->addWidget(body_, 6, 1);
    grid->setRowStretch(7, 1);
    return frame;
}

QWidget* SettingsDialog::_mapping_tab()
{
    QGridLayout* grid = nullptr;
    // The single column takes the extra width, so the explanation and state text have room.
    QWidget* frame = tab_frame(grid, 0);
    grid->addWidget(heading_label(QStringLiteral("Excel-Mapping dieser Firma"), 10), 0, 0);
    auto* explanation = new QLabel(QStringLiteral(
        "Hier legen Sie fest, in welchen Zellen Ihrer Excel-Vorlage\n"
        "Rechnungsnummer, Kundendaten, Positionen und Beträge stehen.\n\n"
        "Jede Firma hat ein eigenes Mapping – so können unterschiedliche\nExcel-Vorlagen verwendet werden."));
    explanation->setContentsMargins(0, 0, 0, MARGIN);
    grid->addWidget(explanation, 1, 0, Qt::AlignLeft);
    auto* open = new QPushButton(QStringLiteral("Mapping konfigurieren …"));
    connect(open, &QPushButton::clicked, this, &SettingsDialog::_open_mapping);
    grid->addWidget(open, 2, 0, Qt::AlignLeft);
    mapping_state_ = hint_label(QString());
    mapping_state_->setObjectName(QStringLiteral("mapping_state"));
    mapping_state_->setWordWrap(true);
    mapping_state_->setContentsMargins(0, MARGIN, 0, 0);
    grid->addWidget(mapping_state_, 3, 0);
    grid->setRowStretch(4, 1);
    // The state line is filled once here and again after each mapping dialog or company rename.
    _refresh_mapping_state();
    return frame;
}

QString SettingsDialog::_mapping_path() const
{
    // The mapping file sits in the same folder as the config file, so it follows a renamed
    // company's path.
    return QFileInfo(config_path_).dir().filePath(QStringLiteral("excel_mapping.yaml"));
}

void SettingsDialog::_refresh_mapping_state()
{
    const QString path = _mapping_path();
    if (!QFileInfo::exists(path)) {
        mapping_state_->setText(QStringLiteral("Noch kein Mapping hinterlegt – bitte konfigurieren."));
        return;
    }
    QString sheet;
    try {
        // A file that can't be read or parsed is shown like one without a sheet: only the path.
        sheet = read_text(read_yaml_file(path)["sheet"]).trimmed();
    } catch (const ConfigError&) {
        sheet.clear();
    }
    // For sheet "Rechnung" the text reads "Tabellenblatt: Rechnung", a line break, then "Datei: "
    // and the path.
    const QString sheet_line = sheet.isEmpty() ? QString() : QStringLiteral("Tabellenblatt: %1\n").arg(sheet);
    mapping_state_->setText(sheet_line + QStringLiteral("Datei: ") + path);
}

void SettingsDialog::_open_mapping()
{
    const QString template_path =
        QDir(app_.store().locations().resource_folder).filePath(QStringLiteral("excel_mapping.yaml"));
    // The check runs before MappingDialog::open, so it sees the file as it was before the dialog
    // opened.
    const bool unwritten = mapping_is_unwritten(_mapping_path(), template_path);
    MappingDialog* dialog = MappingDialog::open(this, _mapping_path(), app_.message_boxes(), app_.desktop(),
                                                app_.excel_path());
    // open may return nullptr; then nothing is connected and no proposal is offered.
    if (dialog != nullptr) {
        // When the mapping dialog closes, the state line is read again from the file.
        connect(dialog, &QDialog::finished, this, &SettingsDialog::_refresh_mapping_state);
        if (unwritten) {
            dialog->offer_proposal();
        }
    }
}

void SettingsDialog::_choose_output_folder()
{
    const std::optional<QString> folder =
        app_.desktop().choose_folder(this, QStringLiteral("Ausgabe-Ordner wählen"), output_directory_->text());
    // A cancelled chooser leaves the typed folder unchanged.
    if (folder) {
        output_directory_->setText(*folder);
    }
}

// password_read keeps its default here; _save sets it from store_password.
SettingsValues SettingsDialog::values() const
{
    SettingsValues values;
    for (std::size_t i = 0; i < seller_.size(); ++i) {
        values.seller[i] = seller_[i]->text();
    }
    values.seller_terms = seller_terms_->values();
    values.output_directory = output_directory_->text();
    values.filename_pattern = filename_pattern_->text();
    values.briefpapier_path = briefpapier_->text();
    values.page_source = page_source_->currentData().toString();
    values.smtp_host = smtp_host_->text();
    values.smtp_port = smtp_port_->text();
    values.smtp_user = smtp_user_->text();
    values.smtp_password = smtp_password_->text();
    values.from_address = from_address_->text();
    values.subject_template = subject_->text();
    values.body_template = body_->toPlainText();
    return values;
}

bool SettingsDialog::_save(bool silent)
{
    // Order matters: check the input, build the new YAML, store the password, write the file, then
    // move the baseline. Any failure returns false with config_ and saved_ unchanged.
    SettingsValues form = values();
    const QString problem = form.input_problem();
    if (!problem.isEmpty()) {
        app_.message_boxes().warning(this, NOT_SAVED, problem);
        return false;
    }
    // config_ is replaced by this node only after the write succeeds.
    const YAML::Node updated = form.apply_to(config_);
    // The credential store may run the event loop for as long as its user takes; the dialog can
    // be closed meanwhile, and a second click must not start a second save.
    const QPointer<SettingsDialog> alive(this);
    save_->setEnabled(false);
    std::optional<QString> refused;
    try {
        form.password_read = form.store_password(app_.credentials(), saved_);
    } catch (const CredentialStoreError& error) {
        refused = QString::fromUtf8(error.what());
    }
    if (!alive)
        return false;
    // Save is enabled again only if the password field is, that is, once the password read has
    // finished.
    save_->setEnabled(smtp_password_->isEnabled());
    if (refused) {
        app_.message_boxes().critical(
            this, NOT_SAVED,
            QStringLiteral("Das SMTP-Passwort konnte nicht im Schlüsselbund des Systems abgelegt werden:\n%1\n\n"
                           "Es wurde nichts gespeichert.")
                .arg(*refused));
        return false;
    }
    try {
        write_yaml_file(config_path_, updated);
    } catch (const ConfigError& error) {
        app_.message_boxes().critical(this, NOT_SAVED, QString::fromUtf8(error.what()));
        return false;
    }
    // The new baseline means reject() finds no changes after a successful save.
    config_ = updated;
    saved_ = form;
    app_._load_company_into_ui();
    app_._refresh_company_combo();
    // A silent save returns without a box and leaves the dialog open.
    if (silent) {
        return true;
    }
    app_.message_boxes().information(this, QStringLiteral("Gespeichert"), QStringLiteral("Einstellungen wurden gespeichert."));
    accept();
    return true;
}

void SettingsDialog::reject()
{
    // Cancel, Escape and closing the window all end here. Only changed values prompt, and
    // answering No keeps the dialog open.
    if (values().has_changes_against(saved_)
        && !app_.message_boxes().question(this, QStringLiteral("Änderungen verwerfen?"),
                                          QStringLiteral("Ihre Änderungen an den Einstellungen sind noch nicht "
                                                         "gespeichert.\n\nÄnderungen verwerfen und das Fenster "
                                                         "schließen?"))) {
        return;
    }
    QDialog::reject();
}

// Closes without comparing or asking.
void SettingsDialog::_discard()
{
    QDialog::reject();
}

void SettingsDialog::_company_renamed(const QString& config_path, const QString& name)
{
    config_path_ = config_path;
    // The new name goes into the first seller row and into the baseline, so a rename does not
    // count as an unsaved change.
    seller_[0]->setText(name);
    saved_.seller[0] = seller_[0]->text();
    section_for_update(config_, "seller")["name"] = text_node(name);
    // The mapping path derives from the new config path, so the state line is refreshed.
    _refresh_mapping_state();
}

}  // namespace tabulon
