/*
 * Builds the folding EN 16931 section as one grid: a hint, the header entries under their group
 * headings, the line-column entries, and an EntryTable of attachments with a button that appends a
 * picked file. values() reads every entry back into MappingTerms, and set_mode enables or disables
 * the cell entries. Both rely on the constructor having filled every slot of header_ and
 * line_columns_.
 */
#include "tabulon_gui/mapping_terms_form.h"

#include "tabulon_gui/desktop.h"
#include "tabulon_gui/entry_table.h"
#include "tabulon_gui/form_widgets.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tabulon {

namespace {

// Sizes passed to heading_label: SECTION_POINTS for the two section headings, GROUP_POINTS for
// each header group.
constexpr int SECTION_POINTS = 9;
constexpr int GROUP_POINTS = 8;

}  // namespace

MappingTermsForm::MappingTermsForm(const MappingTerms& values, Desktop& desktop, const QDir& mapping_folder,
                                   QWidget* parent)
    : QWidget(parent), desktop_(desktop), mapping_folder_(mapping_folder)
{
    setObjectName(QStringLiteral("terms_form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The fold starts open when the file already uses any key of this section.
    QGridLayout* grid =
        fold_section(outer, QStringLiteral("Angaben nach EN 16931 (Lieferanschrift, Referenzen, Artikel, Anlagen …)"),
                     QStringLiteral("terms"), !values.is_empty());
    int row = 0;

    grid->addWidget(hint_label(QStringLiteral("Zelladresse oder Excel-Name wie bei den Kopfdaten oben; leer = nicht verwendet")),
                    row++, 0, 1, 2);
    std::size_t field = 0;
    // field carries on across groups, and each group takes the next group.count fields; counts 3
    // and 2 give fields 0–2 and 3–4. The counts must add up to TERM_HEADER_FIELDS.size(), or some
    // header_ slots stay null.
    for (const FieldGroup& group : TERM_HEADER_GROUPS) {
        grid->addWidget(heading_label(QString::fromUtf8(group.heading), GROUP_POINTS), row++, 0, 1, 2);
        for (std::size_t end = field + group.count; field < end; ++field) {
            grid->addWidget(indented_label(QString::fromUtf8(TERM_HEADER_FIELDS[field].label)), row, 0);
            // The object name carries the "fields." prefix even in named_ranges mode.
            header_[field] = sized_entry(values.header[field], 20,
                                         QStringLiteral("fields.") + QLatin1String(TERM_HEADER_FIELDS[field].key));
            grid->addWidget(header_[field], row++, 1, Qt::AlignLeft);
        }
    }

    grid->addWidget(separator_line(), row++, 0, 1, 2);
    grid->addWidget(heading_label(QStringLiteral("Artikel, Preise und weitere Rabatte der Positionen:"), SECTION_POINTS),
                    row++, 0, 1, 2);
    for (std::size_t i = 0; i < TERM_LINE_COLUMNS.size(); ++i) {
        grid->addWidget(indented_label(QString::fromUtf8(TERM_LINE_COLUMNS[i].label)), row, 0);
        // Column entries get width 8, against 20 for the header entries.
        line_columns_[i] = sized_entry(values.line_columns[i], 8,
                                       QStringLiteral("columns.") + QLatin1String(TERM_LINE_COLUMNS[i].key));
        grid->addWidget(line_columns_[i], row++, 1, Qt::AlignLeft);
    }

    grid->addWidget(separator_line(), row++, 0, 1, 2);
    grid->addWidget(heading_label(QStringLiteral("Anlagen zu jeder Rechnung:"), SECTION_POINTS), row++, 0, 1, 2);
    grid->addWidget(hint_label(QStringLiteral("PDF, PNG, JPEG, CSV, XLSX oder ODS bis 10 MB, oder nur ein Verweis bzw. "
                                              "eine Internetadresse")),
                    row++, 0, 1, 2);
    QList<QStringList> rows;
    for (const AttachmentEntry& attachment : values.attachments) {
        // The table's columns are id, description, file, uri; values() maps them back to the
        // entry's order.
        rows << QStringList{attachment.id, attachment.description, attachment.file, attachment.uri};
    }
    attachments_ = new EntryTable({QStringLiteral("Kennung"), QStringLiteral("Beschreibung"), QStringLiteral("Datei"),
                                   QStringLiteral("Internetadresse")},
                                  rows);
    attachments_->setObjectName(QStringLiteral("attachments"));
    grid->addWidget(attachments_, row++, 0, 1, 2);
    auto* choose = new QPushButton(QStringLiteral("Datei anhängen …"));
    choose->setObjectName(QStringLiteral("attachments.choose"));
    connect(choose, &QPushButton::clicked, this, &MappingTermsForm::_choose_attachment);
    grid->addWidget(choose, row++, 0, 1, 2, Qt::AlignLeft);
}

void MappingTermsForm::_choose_attachment()
{
    const std::optional<QString> path = desktop_.choose_file(
        this, QStringLiteral("Anlage wählen"), mapping_folder_.path(),
        QStringLiteral("Anlagen (*.pdf *.png *.jpg *.jpeg *.csv *.xlsx *.ods)"));
    if (!path) {
        return;
    }
    // A file inside the mapping folder is stored relative to it; one outside gives a path starting
    // with "..", and then the absolute path is kept. With folder C:/Firma/mapping,
    // C:/Firma/mapping/agb.pdf becomes agb.pdf, while C:/Firma/logo.png stays whole.
    const QString relative = mapping_folder_.relativeFilePath(*path);
    const QString file = relative.startsWith(QStringLiteral("..")) ? *path : relative;
    // The new row's id defaults to the file name; description and address stay empty.
    attachments_->add_row({QFileInfo(*path).fileName(), QString(), file, QString()});
}

MappingTerms MappingTermsForm::values() const
{
    MappingTerms values;
    for (std::size_t i = 0; i < header_.size(); ++i) {
        values.header[i] = header_[i]->text();
    }
    for (std::size_t i = 0; i < line_columns_.size(); ++i) {
        values.line_columns[i] = line_columns_[i]->text();
    }
    for (const QStringList& row : attachments_->rows()) {
        // Table columns 2 (file) and 3 (address) swap here, because the entry takes id,
        // description, uri, file.
        values.attachments.append({row[0], row[1], row[3], row[2]});
    }
    return values;
}

void MappingTermsForm::set_mode(const QString& mode)
{
    // Only the keyword scan disables entries; the attachment table stays editable in every mode,
    // and the kept texts return when the mode changes back.
    const bool editable = mode != u"keyword_scan";
    for (QLineEdit* entry : header_) {
        entry->setEnabled(editable);
    }
    for (QLineEdit* entry : line_columns_) {
        entry->setEnabled(editable);
    }
}

}  // namespace tabulon
