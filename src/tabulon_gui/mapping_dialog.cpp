/*
 * Edits one company's mapping file in a dialog. open reads the YAML file and creates the dialog,
 * and _build_content lays out the form from MappingValues. values reads the widgets back into a
 * MappingValues that saving, the close check, the mode texts and the preview all use. A
 * PreviewPanel beside the form pulls values on demand, and a proposal from a workbook fills the
 * form through _propose_into_form and _apply_proposal. The dialog deletes itself when closed, so
 * the pointer that open returns is valid only while the dialog is open.
 */
#include "tabulon_gui/mapping_dialog.h"

#include "excel_reader/mapping_proposer.h"
#include "platform/config_error.h"
#include "platform/text_encoding_error.h"
#include "platform/yaml_file.h"
#include "tabulon_gui/desktop.h"
#include "tabulon_gui/form_widgets.h"
#include "tabulon_gui/mapping_extras_form.h"
#include "tabulon_gui/mapping_terms_form.h"
#include "tabulon_gui/message_boxes.h"
#include "tabulon_gui/preview_panel.h"
#include "tabulon_gui/proposal_form.h"
#include "tabulon_gui/proposal_marks.h"
#include "workbook/workbook_error.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

namespace tabulon {

namespace {

// The texts of one mapping mode. mode refers to the mode constant its radio button stands for,
// which values reports when that button is checked.
struct ModeTexts {
    const QString& mode;
    const char* button;
    const char* heading;
    const char* hint;
    // What the sheet entry means in this mode, and which sheet Excel's PDF shows.
    const char* sheet_hint;
};

// Without a sheet the workbook's active sheet is read: the one open when it was last saved.
constexpr char SHEET_HINT[] = "(leer = das Blatt, das beim letzten Speichern in Excel aktiv war, wenn im Hauptfenster "
                              "keines gewählt ist – dieses Blatt wird auch als PDF exportiert)";

// This order is the order of the radio buttons and of mode_buttons_, which values and
// _apply_proposal index in parallel.
const std::array<ModeTexts, 3> MODES = {{
    {MODE_NAMED_RANGES, "Benannte Bereiche / Excel-Tabelle (empfohlen)",
     "Kopfdaten – Benannte Bereiche (Excel-Name, z.B. RechnungsNr):",
     "In Excel: Formeln > Namen definieren – benannten Bereich anlegen",
     "(nur für Positionen in Zeilen ohne Excel-Tabelle; leer = das beim letzten Speichern aktive Blatt – als PDF "
     "exportiert wird das Blatt, auf das die Namen zeigen)"},
    {MODE_FIXED_CELLS, "Feste Zelladressen", "Kopfdaten – Zelladressen (z.B. B5, D12):", "", SHEET_HINT},
    {MODE_KEYWORD_SCAN, "Schlüsselwort-Erkennung (automatisch)",
     "Kopfdaten – (automatische Erkennung, keine Eingabe nötig):",
     "Alle Felder werden ignoriert – nur Tabellenblatt ist relevant. Positionen und Zahlungsangaben werden nicht "
     "gelesen.",
     SHEET_HINT},
}};

// Point size of the section headings.
constexpr int SECTION_POINTS = 9;

// Pixels the dialog widens by when the preview first opens.
constexpr int PREVIEW_WIDTH = 640;

}  // namespace

MappingDialog* MappingDialog::open(QWidget* owner, const QString& mapping_path, MessageBoxes& boxes,
                                   Desktop& desktop, const QString& workbook_offered, ExcelAutomationFactory automation)
{
    YAML::Node loaded;
    try {
        loaded = read_yaml_file(mapping_path, MissingFile::Empty);
    } catch (const TextEncodingError& error) {
        // Its mapping is all there, only stored the wrong way: an empty form saved over it would
        // lose it.
        boxes.critical(owner, QStringLiteral("Mapping nicht lesbar"),
                       QStringLiteral("%1\n\nDie Datei wird nicht überschrieben.").arg(QString::fromUtf8(error.what())));
        return nullptr;
    } catch (const ConfigError& error) {
        // On other read errors the user chooses between giving up and an empty form; the file is
        // only replaced when the form is saved.
        const bool start_empty = boxes.question(
            owner, QStringLiteral("Mapping nicht lesbar"),
            QStringLiteral("%1\n\nMit einem leeren Formular beginnen?\n"
                           "Die Datei wird erst überschrieben, wenn Sie „Speichern“ wählen.")
                .arg(QString::fromUtf8(error.what())));
        if (!start_empty) {
            return nullptr;
        }
        loaded = YAML::Node(YAML::NodeType::Map);
    }
    // show returns at once; the window modality set in the constructor still blocks input to the
    // other windows.
    auto* dialog = new MappingDialog(owner, mapping_path, loaded, boxes, desktop, workbook_offered, std::move(automation));
    dialog->show();
    return dialog;
}

MappingDialog::MappingDialog(QWidget* owner, const QString& mapping_path, YAML::Node loaded,
                             MessageBoxes& boxes, Desktop& desktop, const QString& workbook_offered,
                             ExcelAutomationFactory automation)
    : QDialog(owner)
    , mapping_path_(mapping_path)
    , loaded_(std::move(loaded))
    , boxes_(boxes)
    , desktop_(desktop)
    , workbook_offered_(workbook_offered)
{
    // Deleted on close, so no caller may keep the pointer after the dialog is accepted or
    // rejected.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Excel-Mapping konfigurieren"));
    // The preview adds PREVIEW_WIDTH to this width when it is first shown.
    resize(580, 660);

    auto* form = new QWidget;
    form->setObjectName(QStringLiteral("mapping_form"));
    // The form is built before the preview panel exists; the preview reads the form later through
    // values.
    _build_content(form);
    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #mapping_form { background: #f0f4f8; }"));

    // The preview reads config.yaml from the folder of the mapping file.
    const QString config_path = QFileInfo(mapping_path).dir().filePath(QStringLiteral("config.yaml"));
    // The preview gets a callback rather than a snapshot, so each refresh sees the form as it is
    // at that moment.
    preview_ = new PreviewPanel(desktop, config_path, workbook_offered, [this] { return values(); }, loaded_,
                                std::move(automation));
    // Stays hidden until "Vorschau …" or a proposal shows it.
    preview_->hide();

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(scroll);
    splitter->addWidget(preview_);
    // Neither side of the splitter can be dragged shut.
    splitter->setChildrenCollapsible(false);

    auto* preview_button = new QPushButton(QStringLiteral("Vorschau …"));
    auto* propose = new QPushButton(QStringLiteral("Mapping vorschlagen"));
    propose->setObjectName(QStringLiteral("propose"));
    propose->setToolTip(QStringLiteral("Tabulon liest die Arbeitsmappe der Vorschau und trägt ein, wo die Angaben stehen"));
    connect(propose, &QPushButton::clicked, this, &MappingDialog::_propose);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"));
    auto* save = new QPushButton(QStringLiteral("Speichern"));
    connect(preview_button, &QPushButton::clicked, this, &MappingDialog::_show_preview);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &MappingDialog::_save);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(preview_button);
    buttons->addWidget(propose);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(save);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(splitter, 1);
    buttons->setContentsMargins(10, 0, 10, 0);
    layout->addLayout(buttons);
}

void MappingDialog::_build_content(QWidget* form)
{
    // The widgets are filled from the loaded file once; from then on they are the only state, read
    // back by values.
    const MappingValues values = MappingValues::from_mapping(loaded_);
    auto* grid = new QGridLayout(form);
    grid->setColumnStretch(1, 1);
    // Running row index. Every added row increments it, optional hint rows included, so a hint
    // inserted after an entry shifts all later rows down.
    int row = 0;

    // Spans both columns and stays hidden until a proposal writes its summary.
    proposal_summary_ = hint_label(QString());
    proposal_summary_->setObjectName(QStringLiteral("proposal.summary"));
    proposal_summary_->setWordWrap(true);
    proposal_summary_->hide();
    grid->addWidget(proposal_summary_, row++, 0, 1, 2);

    grid->addWidget(heading_label(QStringLiteral("Modus:"), SECTION_POINTS), row, 0, Qt::AlignTop);
    auto* mode_column = new QVBoxLayout;
    modes_ = new QButtonGroup(this);
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        const ModeTexts& mode = MODES[i];
        auto* button = new QRadioButton(QString::fromUtf8(mode.button));
        mode_buttons_[i] = button;
        button->setObjectName(QStringLiteral("mode.") + mode.mode);
        // If the file's mode matches no entry in MODES, no button is checked and values reports
        // the default mode of MappingValues.
        button->setChecked(values.mode == mode.mode);
        modes_->addButton(button);
        mode_column->addWidget(button);
    }
    grid->addLayout(mode_column, row++, 1);

    grid->addWidget(heading_label(QStringLiteral("Tabellenblatt:"), SECTION_POINTS), row, 0);
    sheet_ = sized_entry(values.sheet, 28, QStringLiteral("sheet"));
    grid->addWidget(sheet_, row++, 1, Qt::AlignLeft);
    sheet_hint_ = hint_label(QString());
    sheet_hint_->setObjectName(QStringLiteral("sheet.hint"));
    sheet_hint_->setWordWrap(true);
    grid->addWidget(sheet_hint_, row++, 1);
    grid->addWidget(separator_line(), row++, 0, 1, 2);

    fields_heading_ = heading_label(QString(), SECTION_POINTS);
    grid->addWidget(fields_heading_, row++, 0, 1, 2);
    mode_hint_ = hint_label(QString());
    grid->addWidget(mode_hint_, row++, 0, 1, 2);
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        grid->addWidget(indented_label(QString::fromUtf8(HEADER_FIELDS[i].label)), row, 0);
        // Names of the form "fields.<key>" let other code find each entry by its key.
        header_[i] = sized_entry(values.header[i], 20, QStringLiteral("fields.") + QLatin1String(HEADER_FIELDS[i].key));
        grid->addWidget(header_[i], row++, 1, Qt::AlignLeft);
        // The header's VAT rate gets an extra hint row below it, shown only when rates come per
        // line.
        if (std::string_view(HEADER_FIELDS[i].key) == "vat_rate") {
            rate_default_hint_ = hint_label(QStringLiteral("Standard für Positionen ohne eigenen Satz"));
            rate_default_hint_->setObjectName(QStringLiteral("fields.vat_rate.hint"));
            grid->addWidget(rate_default_hint_, row++, 1);
        }
    }

    grid->addWidget(separator_line(), row++, 0, 1, 2);
    grid->addWidget(heading_label(QStringLiteral("Positionen / Rechnungszeilen:"), SECTION_POINTS), row++, 0, 1, 2);
    grid->addWidget(indented_label(QStringLiteral("Excel-Tabellenname:")), row, 0);
    table_name_ = sized_entry(values.table_name, 20, QStringLiteral("line_items_table"));
    grid->addWidget(table_name_, row++, 1, Qt::AlignLeft);
    grid->addWidget(hint_label(QStringLiteral("(bei Modus 'Benannte Bereiche', z.B. Positionen)")), row++, 1);
    grid->addWidget(indented_label(QStringLiteral("Erste Datenzeile (Zeilen-Nr.):")), row, 0);
    start_row_ = sized_entry(values.start_row, 8, QStringLiteral("start_row"));
    grid->addWidget(start_row_, row++, 1, Qt::AlignLeft);
    grid->addWidget(indented_label(QStringLiteral("Letzte Datenzeile (leer = auto):")), row, 0);
    end_row_ = sized_entry(values.end_row, 8, QStringLiteral("end_row"));
    grid->addWidget(end_row_, row++, 1, Qt::AlignLeft);
    for (std::size_t i = 0; i < LINE_COLUMNS.size(); ++i) {
        grid->addWidget(indented_label(QString::fromUtf8(LINE_COLUMNS[i].label)), row, 0);
        columns_[i] = sized_entry(values.columns[i], 8, QStringLiteral("columns.") + QLatin1String(LINE_COLUMNS[i].key));
        grid->addWidget(columns_[i], row++, 1, Qt::AlignLeft);
        if (std::string_view(LINE_COLUMNS[i].key) == "vat_rate") {
            // Typing in the per-line VAT column can change whether the default hints apply, so
            // they are re-evaluated on each change.
            connect(columns_[i], &QLineEdit::textChanged, this, &MappingDialog::_show_default_hints);
        }
    }
    grid->addWidget(hint_label(QStringLiteral("Spalten-Buchstaben angeben (z.B. A, B, C …)")), row++, 1);

    grid->addWidget(separator_line(), row++, 0, 1, 2);
    grid->addWidget(heading_label(QStringLiteral("Umsatzsteuer:"), SECTION_POINTS), row++, 0, 1, 2);
    grid->addWidget(indented_label(QStringLiteral("Steuerkategorie:")), row, 0);
    tax_ = new QComboBox;
    tax_->setObjectName(QStringLiteral("tax"));
    for (const FormField& category : TAX_CATEGORIES) {
        tax_->addItem(QString::fromUtf8(category.label), QString::fromLatin1(category.key));
    }
    // A code not found among TAX_CATEGORIES gives index -1, which leaves the combo box with no
    // selection.
    tax_->setCurrentIndex(tax_->findData(values.tax_code));
    set_width_in_characters(tax_, 44);
    grid->addWidget(tax_, row++, 1, Qt::AlignLeft);
    category_default_hint_ = hint_label(QStringLiteral("Standard für Positionen ohne eigene Kategorie"));
    category_default_hint_->setObjectName(QStringLiteral("tax.hint"));
    grid->addWidget(category_default_hint_, row++, 1);
    grid->addWidget(hint_label(QStringLiteral("Bei Reverse Charge muss die USt-IdNr. des Kunden gemappt sein "
                                              "(Feld „Kunden USt-IdNr.“).")),
                    row++, 0, 1, 2);

    // The keys beyond the basic form stay folded away until a file uses them, so the form a
    // newcomer sees is short.
    grid->addWidget(separator_line(), row++, 0, 1, 2);
    auto* more = new QToolButton;
    more->setObjectName(QStringLiteral("more"));
    more->setText(QStringLiteral("Weitere Angaben (Gutschrift, Zeitraum, Rabatte, Anzahlung, Skonto …)"));
    more->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    more->setAutoRaise(true);
    more->setCheckable(true);
    grid->addWidget(more, row++, 0, 1, 2, Qt::AlignLeft);
    extras_ = new MappingExtrasForm(values.extras);
    grid->addWidget(extras_, row++, 0, 1, 2);
    // Opens or folds the extras and turns the arrow to match.
    const auto fold = [this, more](bool open) {
        more->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        extras_->setVisible(open);
    };
    connect(more, &QToolButton::toggled, this, fold);
    more->setChecked(!values.extras.is_empty());
    // Called directly because setChecked emits toggled only when the state changes; an initially
    // closed section would otherwise stay visible and have no arrow.
    fold(more->isChecked());
    terms_ = new MappingTermsForm(values.terms, desktop_, QFileInfo(mapping_path_).dir());
    grid->addWidget(terms_, row++, 0, 1, 2);
    // The stretch row after the last section keeps the form at the top when the dialog is taller
    // than its content.
    grid->setRowStretch(row, 1);

    connect(tax_, &QComboBox::currentIndexChanged, this,
            [this] { extras_->set_tax_code(tax_->currentData().toString()); });
    // The signal only covers later changes, so the starting tax code is passed once here.
    extras_->set_tax_code(values.tax_code);
    // A reason no longer holds once the user has typed over the entry.
    for (QLineEdit* entry : form->findChildren<QLineEdit*>()) {
        // textEdited fires only for the user's typing, not for setText, so filling in a proposal
        // does not clear the marks it sets.
        connect(entry, &QLineEdit::textEdited, this, [entry] { clear_proposal_mark(entry); });
    }

    // buttonToggled fires for the button turned off as well as for the one turned on; reacting
    // only to the checked one runs the update once per switch.
    connect(modes_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool checked) {
        if (checked) {
            _on_mode_change();
        }
    });
    // Sets the mode texts and enabled states for the loaded mode.
    _on_mode_change();
}

MappingValues MappingDialog::values() const
{
    MappingValues values;
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        // If no button is checked, the mode keeps the default of MappingValues.
        if (mode_buttons_[i]->isChecked()) {
            values.mode = MODES[i].mode;
        }
    }
    values.sheet = sheet_->text();
    for (std::size_t i = 0; i < header_.size(); ++i) {
        values.header[i] = header_[i]->text();
    }
    values.table_name = table_name_->text();
    values.start_row = start_row_->text();
    values.end_row = end_row_->text();
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        values.columns[i] = columns_[i]->text();
    }
    // The item data is the category key; with no selection it is an invalid QVariant, which gives
    // empty text.
    values.tax_code = tax_->currentData().toString();
    values.extras = extras_->values();
    values.terms = terms_->values();
    return values;
}

void MappingDialog::_on_mode_change()
{
    // Reads the mode from the buttons, so this works both at start and after a proposal has set
    // them.
    const QString mode = values().mode;
    for (const ModeTexts& texts : MODES) {
        if (texts.mode == mode) {
            fields_heading_->setText(QString::fromUtf8(texts.heading));
            mode_hint_->setText(QString::fromUtf8(texts.hint));
            sheet_hint_->setText(QString::fromUtf8(texts.sheet_hint));
        }
    }
    // In keyword scan the header, table and column entries are disabled but keep their text.
    const bool editable = mode != MODE_KEYWORD_SCAN;
    for (QLineEdit* field : header_) {
        field->setEnabled(editable);
    }
    for (QLineEdit* field : columns_) {
        field->setEnabled(editable);
    }
    for (QLineEdit* field : {table_name_, start_row_, end_row_}) {
        field->setEnabled(editable);
    }
    // The extras and terms forms adjust their own entries to the mode.
    extras_->set_mode(mode);
    terms_->set_mode(mode);
    _show_default_hints();
}

void MappingDialog::_show_default_hints()
{
    // Both default hints show only when the form takes rates per line.
    const bool per_line = values().rates_per_line();
    rate_default_hint_->setVisible(per_line);
    category_default_hint_->setVisible(per_line);
}

void MappingDialog::reject()
{
    // Reached by "Abbrechen", by Escape and by closing the window; an unchanged form closes
    // without asking.
    if (values().differs_from(loaded_)
        && !boxes_.question(this, QStringLiteral("Änderungen verwerfen?"),
                            QStringLiteral("Das Mapping wurde geändert und noch nicht gespeichert.\n\n"
                                           "Änderungen verwerfen?"))) {
        return;
    }
    QDialog::reject();
}

bool MappingDialog::_save()
{
    const MappingValues form = values();
    // Invalid input is reported and nothing is written; the dialog stays open.
    const QString problem = form.input_problem();
    if (!problem.isEmpty()) {
        boxes_.warning(this, QStringLiteral("Mapping nicht gespeichert"), problem);
        return false;
    }
    try {
        // The form's values are applied to the node loaded at start, and the result is written
        // back to the same path.
        write_yaml_file(mapping_path_, form.apply_to(loaded_));
    } catch (const ConfigError& error) {
        boxes_.critical(this, QStringLiteral("Mapping nicht gespeichert"), QString::fromUtf8(error.what()));
        return false;
    }
    boxes_.information(this, QStringLiteral("Gespeichert"), QStringLiteral("Mapping wurde gespeichert."));
    // Accepting closes the dialog, which then deletes itself.
    accept();
    return true;
}

void MappingDialog::offer_proposal()
{
    // Nothing is offered without a workbook from the main window.
    if (workbook_offered_.trimmed().isEmpty()) {
        return;
    }
    if (boxes_.question(this, QStringLiteral("Mapping vorschlagen?"),
                        QStringLiteral("Für diese Firma gibt es noch kein eigenes Mapping.\n\n"
                                       "Soll Tabulon es aus der Arbeitsmappe „%1“ vorschlagen? "
                                       "Sie prüfen es dann in der Vorschau.")
                            .arg(QFileInfo(workbook_offered_).fileName()))) {
        // The user has just agreed, so the form is filled without the second question about
        // replacing entries.
        _propose_into_form(false);
    }
}

void MappingDialog::_propose()
{
    _propose_into_form(true);
}

void MappingDialog::_propose_into_form(bool ask_before_replacing)
{
    // Without a workbook in the preview, the preview opens and asks for one.
    if (preview_->workbook().isEmpty()) {
        _show_preview();
        preview_->choose_workbook();
    }
    // Read again, since choose_workbook may have set it; if the user picked none, nothing happens.
    const QString workbook = preview_->workbook();
    if (workbook.isEmpty()) {
        return;
    }
    MappingProposal proposal;
    try {
        // The proposal is made before asking about replacing entries, so a workbook that cannot be
        // read is reported without that question.
        proposal = MappingProposer::propose_for(workbook);
    } catch (const WorkbookError& error) {
        boxes_.warning(this, QStringLiteral("Kein Vorschlag möglich"), error.message());
        return;
    }
    // Asks only when requested and when the form already holds entries; an empty form is filled at
    // once.
    if (ask_before_replacing && has_mapping_entries(values()) &&
        !boxes_.question(this, QStringLiteral("Mapping vorschlagen"),
                         QStringLiteral("Das Formular enthält schon Einträge.\n\n"
                                        "Sollen sie durch den Vorschlag aus „%1“ ersetzt werden?")
                             .arg(QFileInfo(workbook).fileName()))) {
        return;
    }
    _apply_proposal(proposal, workbook);
    // _show_preview refreshes by itself, so an open preview only needs a refresh.
    if (preview_->isVisible()) {
        preview_->refresh();
    } else {
        _show_preview();
    }
}

void MappingDialog::_apply_proposal(const MappingProposal& proposal, const QString& workbook)
{
    for (std::size_t i = 0; i < MODES.size(); ++i) {
        // Checking the proposal's button fires the group's toggle signal, which updates the mode
        // texts and enabled entries.
        mode_buttons_[i]->setChecked(MODES[i].mode == proposal.mode);
    }
    sheet_->setText(proposal.sheet);
    fill_proposed_entries(this, proposal);
    // The extras section unfolds when the proposal filled any of its entries; setChecked fires the
    // fold lambda.
    if (!extras_->values().is_empty()) {
        findChild<QToolButton*>(QStringLiteral("more"))->setChecked(true);
    }
    proposal_summary_->setText(proposal_summary(proposal, workbook));
    proposal_summary_->show();
}

void MappingDialog::_show_preview()
{
    // Returning early keeps a second call from widening the dialog again.
    if (preview_->isVisible()) {
        return;
    }
    preview_->show();
    resize(width() + PREVIEW_WIDTH, height());
    preview_->refresh();
}

}  // namespace tabulon
