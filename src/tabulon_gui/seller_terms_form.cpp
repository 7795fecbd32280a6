/*
 * Builds the seller tab's foldable section for the further EN 16931 terms, and reads the entries
 * back out as SellerTerms. The constructor fills one grid row by row: a hint, a line edit for each
 * SELLER_TERM_FIELDS entry, a heading and a two-column identifier table, then a heading, a hint
 * and a line edit for each tax representative field. The arrays of line edits keep the index order
 * of the field lists, so values() can read each back into the same slot of SellerTerms.
 */
#include "tabulon_gui/seller_terms_form.h"

#include "tabulon_gui/entry_table.h"
#include "tabulon_gui/form_widgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tabulon {

namespace {

constexpr int GROUP_POINTS = 9;
constexpr int GROUP_SPACING = 10;

// Joins prefix and key into an object name, such as "seller." followed by the field's key.
QString object_name(const char* prefix, const char* key)
{
    return QString::fromLatin1(prefix) + QLatin1String(key);
}

// A group heading is 9 points, with GROUP_SPACING above it and 2 pixels below.
QLabel* group_heading(const char* label)
{
    QLabel* heading = heading_label(form_field_name(label), GROUP_POINTS);
    heading->setContentsMargins(0, GROUP_SPACING, 0, 2);
    return heading;
}

}  // namespace

SellerTermsForm::SellerTermsForm(const SellerTerms& values, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("seller_terms_form"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, GROUP_SPACING, 0, 0);
    // The section starts open when any term is filled, so nothing already in the file is hidden
    // under a closed heading.
    QGridLayout* grid =
        fold_section(outer, QString::fromUtf8(SELLER_TERMS_HEADING), QStringLiteral("seller_terms"), !values.is_empty());
    // row counts up through the grid; each added widget takes the next row, and headings and hints
    // span both columns.
    int row = 0;

    grid->addWidget(hint_label(QStringLiteral("Nur ausfüllen, was auf Ihren Rechnungen stehen soll; leer = nicht verwendet")),
                    row++, 0, 1, 2);
    for (std::size_t i = 0; i < SELLER_TERM_FIELDS.size(); ++i) {
        // fields_[i] belongs to SELLER_TERM_FIELDS[i]; values() relies on that order.
        fields_[i] = _entry_row(grid, row++, QString::fromUtf8(SELLER_TERM_FIELDS[i].label), values.fields[i],
                                object_name("seller.", SELLER_TERM_FIELDS[i].key));
    }

    grid->addWidget(group_heading(SELLER_IDENTIFIERS.label), row++, 0, 1, 2);
    QList<QStringList> rows;
    for (const SchemedId& identifier : values.identifiers) {
        rows << QStringList{identifier.id, identifier.scheme};
    }
    // Each identifier becomes a row of id then scheme, matching the column headings.
    identifiers_ = new EntryTable({QStringLiteral("Kennung"), QStringLiteral("Schema")}, rows);
    identifiers_->setObjectName(object_name("seller.", SELLER_IDENTIFIERS.key));
    grid->addWidget(identifiers_, row++, 0, 1, 2);

    grid->addWidget(group_heading(TAX_REPRESENTATIVE.label), row++, 0, 1, 2);
    grid->addWidget(hint_label(QStringLiteral("Nur für Verkäufer, deren Umsatzsteuer ein Vertreter im Inland abführt")),
                    row++, 0, 1, 2);
    for (std::size_t i = 0; i < TAX_REPRESENTATIVE_FIELDS.size(); ++i) {
        tax_representative_[i] = _entry_row(grid, row++, QString::fromUtf8(TAX_REPRESENTATIVE_FIELDS[i].label),
                                            values.tax_representative[i],
                                            object_name("seller.tax_representative.", TAX_REPRESENTATIVE_FIELDS[i].key));
    }
}

// Texts are returned as typed, untrimmed; SellerTerms::write_to trims them when writing.
SellerTerms SellerTermsForm::values() const
{
    SellerTerms values;
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        values.fields[i] = fields_[i]->text();
    }
    for (const QStringList& row : identifiers_->rows()) {
        // Each table row is read as id in column 0 and scheme in column 1, the order in which the
        // constructor filled it.
        values.identifiers.append({row[0], row[1]});
    }
    for (std::size_t i = 0; i < tax_representative_.size(); ++i) {
        values.tax_representative[i] = tax_representative_[i]->text();
    }
    return values;
}

}  // namespace tabulon
