/*
 * Builds the widget that shows MappingExtras under "Weitere Angaben" and turns it back into
 * MappingExtras. The constructor lays out one two-column grid: labels on the left, left-aligned
 * entries on the right, with separated, headed sections for header cells, line columns,
 * allowance/charge rows, per-invoice values and exemptions. values() reads every entry back in the
 * same array order the constructor filled. set_mode and set_tax_code only enable or disable
 * entries and never change their text.
 */
#include "tabulon_gui/mapping_extras_form.h"

#include "tabulon_gui/entry_table.h"
#include "tabulon_gui/form_widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace tabulon {

namespace {

// Heading point sizes: sections are set one point larger than the groups inside the header
// section.
constexpr int SECTION_POINTS = 9;
constexpr int GROUP_POINTS = 8;

// Rows of entries for `fields`, named `prefix` + key, filled from `values`.
template <std::size_t N>
void add_entries(QGridLayout* grid, int& row, const std::array<FormField, N>& fields, const std::array<QString, N>& values,
                 int characters, const QString& prefix, std::array<QLineEdit*, N>& entries)
{
    for (std::size_t i = 0; i < N; ++i) {
        grid->addWidget(indented_label(QString::fromUtf8(fields[i].label)), row, 0);
        // Each entry's object name is `prefix` plus the field key, for example "columns." followed
        // by the key.
        entries[i] = sized_entry(values[i], characters, prefix + QLatin1String(fields[i].key));
        grid->addWidget(entries[i], row++, 1, Qt::AlignLeft);
    }
}

template <std::size_t N>
std::array<QString, N> texts_of(const std::array<QLineEdit*, N>& entries)
{
    std::array<QString, N> texts;
    for (std::size_t i = 0; i < N; ++i) {
        texts[i] = entries[i]->text();
    }
    return texts;
}

void add_section(QGridLayout* grid, int& row, const QString& heading)
{
    // The separator and the heading each span both grid columns and take a row of their own.
    grid->addWidget(separator_line(), row++, 0, 1, 2);
    grid->addWidget(heading_label(heading, SECTION_POINTS), row++, 0, 1, 2);
}

}  // namespace

MappingExtrasForm::MappingExtrasForm(const MappingExtras& values, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("more_form"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Only the entry column stretches, so the labels keep their natural width.
    grid->setColumnStretch(1, 1);
    int row = 0;

    grid->addWidget(heading_label(QStringLiteral("Weitere Kopfdaten:"), SECTION_POINTS), row++, 0, 1, 2);
    grid->addWidget(hint_label(QStringLiteral("Zelladresse oder Excel-Name wie bei den Kopfdaten oben; leer = nicht verwendet")),
                    row++, 0, 1, 2);
    // `field` runs on across groups, so each group takes the next `count` fields of
    // MORE_HEADER_FIELDS in order.
    std::size_t field = 0;
    for (const FieldGroup& group : MORE_HEADER_GROUPS) {
        grid->addWidget(heading_label(QString::fromUtf8(group.heading), GROUP_POINTS), row++, 0, 1, 2);
        for (std::size_t end = field + group.count; field < end; ++field) {
            grid->addWidget(indented_label(QString::fromUtf8(MORE_HEADER_FIELDS[field].label)), row, 0);
            // The name always uses the "fields." prefix, even when the values came from
            // `named_ranges`.
            header_[field] = sized_entry(values.header[field], 20,
                                         QStringLiteral("fields.") + QLatin1String(MORE_HEADER_FIELDS[field].key));
            grid->addWidget(header_[field], row++, 1, Qt::AlignLeft);
        }
    }

    add_section(grid, row, QStringLiteral("Weitere Spalten der Positionen:"));
    add_entries(grid, row, MORE_LINE_COLUMNS, values.line_columns, 8, QStringLiteral("columns."), line_columns_);
    grid->addWidget(hint_label(QStringLiteral("Leere Steuerkategorie: die der Rechnung (oben unter „Umsatzsteuer“)")), row++, 1);

    add_section(grid, row, QStringLiteral("Mehrere Rabatte und Zuschläge in Zeilen:"));
    grid->addWidget(hint_label(QStringLiteral("Ein Rabatt als negativer Betrag; die Zeilen stehen auf dem Blatt der Positionen.")),
                    row++, 0, 1, 2);
    grid->addWidget(indented_label(QStringLiteral("Excel-Tabellenname:")), row, 0);
    rows_table_ = sized_entry(values.rows_table, 20, QStringLiteral("allowances_charges.table"));
    grid->addWidget(rows_table_, row++, 1, Qt::AlignLeft);
    grid->addWidget(hint_label(QStringLiteral("(bei Modus 'Benannte Bereiche', z.B. Rabatte)")), row++, 1);
    grid->addWidget(indented_label(QStringLiteral("Erste Zeile (Zeilen-Nr.):")), row, 0);
    rows_start_ = sized_entry(values.rows_start, 8, QStringLiteral("allowances_charges.start_row"));
    grid->addWidget(rows_start_, row++, 1, Qt::AlignLeft);
    grid->addWidget(indented_label(QStringLiteral("Letzte Zeile (leer = auto):")), row, 0);
    rows_end_ = sized_entry(values.rows_end, 8, QStringLiteral("allowances_charges.end_row"));
    grid->addWidget(rows_end_, row++, 1, Qt::AlignLeft);
    add_entries(grid, row, ALLOWANCE_CHARGE_COLUMNS, values.rows_columns, 8, QStringLiteral("allowances_charges.columns."),
                rows_columns_);

    add_section(grid, row, QStringLiteral("Für jede Rechnung:"));
    grid->addWidget(indented_label(QStringLiteral("Rechnungsart (fest):")), row, 0);
    document_type_ = new QComboBox;
    document_type_->setObjectName(QStringLiteral("document_type"));
    for (const FormField& type : DOCUMENT_TYPES) {
        // The item data holds the code, and values() returns that code, not the label.
        document_type_->addItem(QString::fromUtf8(type.label), QString::fromLatin1(type.key));
    }
    // A name such as "Gutschrift" that the file holds stays as written.
    if (document_type_->findData(values.document_type) < 0) {
        document_type_->addItem(values.document_type, values.document_type);
    }
    document_type_->setCurrentIndex(document_type_->findData(values.document_type));
    grid->addWidget(document_type_, row++, 1, Qt::AlignLeft);
    grid->addWidget(indented_label(QStringLiteral("Hinweise (z. B. § 19 UStG):")), row++, 0, 1, 2);
    QList<QStringList> notes;
    for (const DocumentNote& note : values.notes) {
        // Each notes row is [text, code], which values() reads back by index.
        notes << QStringList{note.text, note.subject_code};
    }
    // Rows come from values.notes, which read_notes already filtered to notes with text.
    notes_ = new EntryTable({QStringLiteral("Text"), QStringLiteral("Code (z. B. TXD)")}, notes);
    notes_->setObjectName(QStringLiteral("notes"));
    grid->addWidget(notes_, row++, 0, 1, 2);

    add_section(grid, row, QStringLiteral("Steuerbefreiung:"));
    grid->addWidget(indented_label(QStringLiteral("Befreiungsgrund:")), row, 0);
    exemption_reason_ = sized_entry(values.exemption_reason, 36, QStringLiteral("tax.exemption_reason"));
    grid->addWidget(exemption_reason_, row++, 1, Qt::AlignLeft);
    grid->addWidget(indented_label(QStringLiteral("Befreiungscode (VATEX):")), row, 0);
    exemption_code_ = sized_entry(values.exemption_code, 20, QStringLiteral("tax.exemption_code"));
    grid->addWidget(exemption_code_, row++, 1, Qt::AlignLeft);
    grid->addWidget(hint_label(QStringLiteral("(zur Steuerkategorie oben; leer = Standardgrund der Kategorie)")), row++, 1);
    grid->addWidget(indented_label(QStringLiteral("Befreiungsgründe weiterer Kategorien:")), row++, 0, 1, 2);
    QList<QStringList> exemptions;
    for (const auto& [category, exemption] : values.exemptions) {
        // Each exemption row is [category, reason, code], in the column order given just below.
        exemptions << QStringList{category, exemption.reason, exemption.code};
    }
    exemptions_ = new EntryTable({QStringLiteral("Kategorie"), QStringLiteral("Grund"), QStringLiteral("Code (VATEX)")},
                                 exemptions);
    exemptions_->setObjectName(QStringLiteral("tax.exemptions"));
    grid->addWidget(exemptions_, row++, 0, 1, 2);
}

MappingExtras MappingExtrasForm::values() const
{
    MappingExtras values;
    values.header = texts_of(header_);
    values.line_columns = texts_of(line_columns_);
    values.rows_table = rows_table_->text();
    values.rows_start = rows_start_->text();
    values.rows_end = rows_end_->text();
    values.rows_columns = texts_of(rows_columns_);
    // currentData is the code stored with each item, empty for the first item.
    values.document_type = document_type_->currentData().toString();
    for (const QStringList& note : notes_->rows()) {
        // Blank rows from the table pass through unchanged. MappingExtras::input_problem and the
        // writers deal with them.
        values.notes.append({note[0], note[1]});
    }
    values.exemption_reason = exemption_reason_->text();
    values.exemption_code = exemption_code_->text();
    for (const QStringList& exemption : exemptions_->rows()) {
        values.exemptions.append({exemption[0], VatExemption{exemption[1], exemption[2]}});
    }
    return values;
}

void MappingExtrasForm::set_mode(const QString& mode)
{
    // Only keyword_scan disables entries here. The document type, notes and exemptions stay
    // editable in every mode.
    const bool editable = mode != u"keyword_scan";
    for (QLineEdit* entry : header_) {
        entry->setEnabled(editable);
    }
    for (QLineEdit* entry : line_columns_) {
        entry->setEnabled(editable);
    }
    for (QLineEdit* entry : rows_columns_) {
        entry->setEnabled(editable);
    }
    // The table, first-row and last-row entries follow the same rule as the columns, matching
    // input_problem's early return in keyword_scan.
    for (QLineEdit* entry : {rows_table_, rows_start_, rows_end_}) {
        entry->setEnabled(editable);
    }
}

void MappingExtrasForm::set_tax_code(const QString& code)
{
    // Code "S" disables both exemption entries. Their text stays and is still returned by
    // values().
    exemption_reason_->setEnabled(code != u"S");
    exemption_code_->setEnabled(code != u"S");
}

}  // namespace tabulon
