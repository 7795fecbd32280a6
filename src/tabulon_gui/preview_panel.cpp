/*
 * Builds the preview pane: a workbook line edit with chooser and refresh buttons, a status line, a
 * header-field table, a line-item view backed by PreviewLinesModel, and a warnings label. refresh
 * gathers the form's current values, the loaded mapping and the seller from the config file, and
 * hands them to the MappingPreview reader. The reader's finished signal lands in _show, which
 * either reports an error through _show_error or fills both tables from preview_rows and the
 * invoice's lines. Empty header values are counted and tinted so the status line can report them.
 */
#include "tabulon_gui/preview_panel.h"

#include "tabulon_gui/desktop.h"
#include "tabulon_gui/preview_lines_model.h"
#include "tabulon_gui/preview_rows.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Light orange background given to all three cells of a row whose value came out empty.
const QColor EMPTY_FIELD(0xFF, 0xF0, 0xD9);
const QString ERROR_STYLE = QStringLiteral("color: #C62828;");

}  // namespace

PreviewPanel::PreviewPanel(Desktop& desktop, QString config_path, const QString& workbook_offered,
                           std::function<MappingValues()> form, YAML::Node loaded, ExcelAutomationFactory automation,
                           QWidget* parent)
    : QWidget(parent)
    , desktop_(desktop)
    , config_path_(std::move(config_path))
    , form_(std::move(form))
    , loaded_(std::move(loaded))
    , reader_(std::move(automation))
{
    setObjectName(QStringLiteral("preview"));
    // Widgets created here without a parent are reparented when they are added to the layout
    // installed on this panel.
    workbook_ = new QLineEdit(workbook_offered);
    workbook_->setObjectName(QStringLiteral("preview.workbook"));
    auto* choose = new QPushButton(QStringLiteral("Auswählen …"));
    auto* read = new QPushButton(QStringLiteral("Vorschau aktualisieren"));
    read->setObjectName(QStringLiteral("preview.refresh"));
    connect(choose, &QPushButton::clicked, this, &PreviewPanel::choose_workbook);
    connect(read, &QPushButton::clicked, this, &PreviewPanel::refresh);
    // Every outcome of a read reaches the tables through this connection; refresh itself only
    // starts the read.
    connect(&reader_, &MappingPreview::finished, this, &PreviewPanel::_show);

    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("preview.status"));
    status_->setWordWrap(true);

    fields_ = new QTableWidget(0, 3);
    fields_->setObjectName(QStringLiteral("preview.fields"));
    fields_->setHorizontalHeaderLabels({QStringLiteral("Feld"), QStringLiteral("Wert"), QStringLiteral("gelesen aus")});
    fields_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fields_->verticalHeader()->hide();
    fields_->setWordWrap(false);
    // The value and where it came from share the room the field names leave.
    fields_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    fields_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);

    // The model has the panel as parent, so it lives as long as the panel; the view only uses it.
    lines_ = new PreviewLinesModel(this);
    lines_view_ = new QTableView;
    lines_view_->setObjectName(QStringLiteral("preview.lines"));
    lines_view_->setModel(lines_);
    lines_view_->verticalHeader()->hide();
    lines_view_->setWordWrap(false);
    // Column 3 is the description column of PreviewLinesModel, and it takes the spare width.
    lines_view_->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);

    warnings_ = new QLabel;
    warnings_->setObjectName(QStringLiteral("preview.warnings"));
    warnings_->setWordWrap(true);
    warnings_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* source = new QGridLayout;
    source->addWidget(new QLabel(QStringLiteral("Excel-Datei:")), 0, 0);
    source->addWidget(workbook_, 0, 1);
    source->addWidget(choose, 0, 2);
    source->addWidget(read, 1, 1, 1, 2, Qt::AlignRight);
    source->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 0);
    layout->addLayout(source);
    layout->addWidget(status_);
    layout->addWidget(new QLabel(QStringLiteral("Kopfdaten (nichts wird gespeichert):")));
    // Stretch factors 3 and 2 split extra height between the field table and the line view.
    layout->addWidget(fields_, 3);
    layout->addWidget(new QLabel(QStringLiteral("Positionen:")));
    layout->addWidget(lines_view_, 2);
    layout->addWidget(warnings_);
}

QString PreviewPanel::workbook() const
{
    return workbook_->text().trimmed();
}

void PreviewPanel::choose_workbook()
{
    // The chooser opens in the folder of the current entry; a relative entry is resolved against
    // the current directory.
    const std::optional<QString> chosen = desktop_.choose_file(
        this, QStringLiteral("Excel-Rechnung auswählen"), QFileInfo(workbook_->text().trimmed()).absolutePath(),
        QStringLiteral("Excel-Dateien (*.xlsx *.xlsm);;Alle Dateien (*.*)"));
    if (chosen) {
        workbook_->setText(*chosen);
        // A new choice is read at once, without a press of the refresh button.
        refresh();
    }
}

void PreviewPanel::refresh()
{
    const QString workbook = workbook_->text().trimmed();
    // Shown until the read reports; a refusal reports at once and replaces it.
    status_->setStyleSheet(QString());
    status_->setText(QStringLiteral("Lese „%1“ …").arg(QFileInfo(workbook).fileName()));
    // The config is loaded anew on every refresh, so seller data saved in the meantime are used.
    // form_() is likewise asked for the values as they stand at this moment.
    reader_.start(form_(), loaded_, CompanyConfig::load_or_empty(config_path_).seller, workbook);
}

void PreviewPanel::_show_error(const QString& text)
{
    status_->setStyleSheet(ERROR_STYLE);
    status_->setText(text);
    // Clears the field rows and the lines so no result of an earlier read stays beside the error.
    fields_->setRowCount(0);
    lines_->set_lines({});
    warnings_->clear();
}

void PreviewPanel::_show(const PreviewOutcome& outcome)
{
    // A refusal is shown as it stands. A missing invoice without a refusal means the read failed,
    // and its error text is wrapped in a sentence.
    if (!outcome.refusal.isEmpty()) {
        _show_error(outcome.refusal);
        return;
    }
    if (!outcome.invoice) {
        _show_error(QStringLiteral("Die Vorschau konnte die Datei nicht lesen:\n%1").arg(outcome.error));
        return;
    }
    const Invoice& invoice = *outcome.invoice;
    int empty = 0;
    // Sources are worked out from the form carried in the outcome rather than from form_(), so
    // they belong to the same read as the invoice.
    const QList<PreviewRow> rows = preview_rows(invoice, outcome.form);
    fields_->setRowCount(static_cast<int>(rows.size()));
    for (int row = 0; row < fields_->rowCount(); ++row) {
        const PreviewRow& field = rows[row];
        auto* label = new QTableWidgetItem(field.label);
        // An empty value shows the placeholder "(leer)", while the tooltip keeps the real, empty
        // text.
        auto* shown = new QTableWidgetItem(field.value.isEmpty() ? QStringLiteral("(leer)") : field.value);
        // The value column is narrow beside the form; the full text shows on hovering.
        shown->setToolTip(field.value);
        auto* source = new QTableWidgetItem(field.source);
        if (field.value.isEmpty()) {
            ++empty;
            for (QTableWidgetItem* item : {label, shown, source}) {
                item->setBackground(EMPTY_FIELD);
            }
        }
        fields_->setItem(row, 0, label);
        fields_->setItem(row, 1, shown);
        fields_->setItem(row, 2, source);
    }
    // Only the label column is fitted to its contents; the other two stretch.
    fields_->resizeColumnToContents(0);
    lines_->set_lines(invoice.line_items);
    // The reader notes an invoice without lines itself, as a run shows it.
    const QStringList& notes = invoice.parse_warnings;
    warnings_->setText(notes.isEmpty() ? QStringLiteral("Keine Hinweise beim Lesen.")
                                       : QStringLiteral("Hinweise beim Lesen:\n• ") + notes.join(QStringLiteral("\n• ")));
    status_->setStyleSheet(QString());
    // For a workbook with 12 lines and 2 empty fields this reads "„x.xlsx“: 12 Positionen, 2 leere
    // Felder (markiert)."
    status_->setText(QStringLiteral("„%1“: %2 Positionen, %3 leere Felder (markiert).")
                         .arg(QFileInfo(outcome.workbook).fileName())
                         .arg(invoice.line_items.size())
                         .arg(empty));
}

}  // namespace tabulon
