/*
 * Builds the names under which the mapping form shows a header field, line column or
 * allowance/charge column, for messages that point the user to the entry. Each function tries its
 * field tables in a fixed order. When no table knows the key, it falls back to the key's place in
 * excel_mapping.yaml.
 */
#include "excel_reader/mapping_form.h"

namespace tabulon {

namespace {

const QString FORM = QStringLiteral("Mapping › ");
const QString MORE = QStringLiteral("Mapping › Weitere Angaben › ");
const QString TERMS = QStringLiteral("Mapping › Angaben nach EN 16931 › ");

}  // namespace

// The header tables are tried in order, so a key found in HEADER_FIELDS is reported there even if
// a later table also names it.
QString mapping_field_name(QStringView key)
{
    if (const auto label = form_field_name_of(HEADER_FIELDS, key)) {
        return FORM + *label;
    }
    if (const auto label = form_field_name_of(MORE_HEADER_FIELDS, key)) {
        return MORE + *label;
    }
    if (const auto label = form_field_name_of(TERM_HEADER_FIELDS, key)) {
        return TERMS + *label;
    }
    return QStringLiteral("excel_mapping.yaml › %1").arg(key);
}

QString mapping_column_name(QStringView key)
{
    if (const auto label = form_field_name_of(LINE_COLUMNS, key)) {
        return FORM + QStringLiteral("Positionen › ") + *label;
    }
    if (const auto label = form_field_name_of(MORE_LINE_COLUMNS, key)) {
        return MORE + QStringLiteral("Positionen › ") + *label;
    }
    if (const auto label = form_field_name_of(TERM_LINE_COLUMNS, key)) {
        return TERMS + QStringLiteral("Positionen › ") + *label;
    }
    return QStringLiteral("excel_mapping.yaml › line_items.columns.%1").arg(key);
}

// Gives only the label, without its form path; a key no table knows is returned as it is.
QString mapping_column_label(QStringView key)
{
    if (const auto label = form_field_name_of(LINE_COLUMNS, key)) {
        return *label;
    }
    if (const auto label = form_field_name_of(MORE_LINE_COLUMNS, key)) {
        return *label;
    }
    return form_field_name_of(TERM_LINE_COLUMNS, key).value_or(key.toString());
}

// Only one table covers these columns, so an unknown key gets its yaml path under
// allowances_charges.columns.
QString mapping_allowance_column_name(QStringView key)
{
    if (const auto label = form_field_name_of(ALLOWANCE_CHARGE_COLUMNS, key)) {
        return MORE + QStringLiteral("Rabatte und Zuschläge in Zeilen › ") + *label;
    }
    return QStringLiteral("excel_mapping.yaml › allowances_charges.columns.%1").arg(key);
}

}  // namespace tabulon
