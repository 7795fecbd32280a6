#pragma once

#include "excel_reader/excel_mapping.h"

#include <QString>
#include <QStringView>

namespace tabulon {

// Says where a value of the invoice came from, in the words of the mapping dialog and the
// settings, so that a note can tell a bookkeeper which cell, column or setting to fix.
class FieldSources
{
public:
    FieldSources() = default;
    explicit FieldSources(ExcelMapping mapping);

    // A header field by its mapping key: "Mapping-Feld „due_date“ (Zelle B7)", "(Name
    // „Faellig“)", "(Beschriftung „Rechnungsdatum“)" or "(keiner Zelle zugeordnet)".
    QString field(QStringView key) const;

    // Whether the mapping names a cell or workbook name for `key` (the keyword scan: whether it
    // reads that field at all).
    bool is_mapped(QStringView key) const;

    // A line column by its key: "Spalte C der Positionen (line_items.columns.description)".
    QString column(QStringView key) const;

    // Whether the mapping names a line column for `key`.
    bool has_column(QStringView key) const;

    // Where document discounts and surcharges take a value from: the column `column_key` of the
    // `allowances_charges` rows when the mapping has them, else the header field `field_key`.
    QString allowance_charge(QStringView column_key, QStringView field_key) const;

    // A key of config.yaml: "config.yaml › seller.city".
    static QString setting(QStringView key);

    // A key of excel_mapping.yaml: "excel_mapping.yaml › tax.category".
    static QString mapping_key(QStringView key);

private:
    ExcelMapping mapping_;
};

}  // namespace tabulon
