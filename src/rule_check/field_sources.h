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

    // A header field by its mapping key, as the mapping dialog names it: "Mapping ›
    // Fälligkeitsdatum (Zelle B7)", "(Name „Faellig“)" or "(keiner Zelle zugeordnet)"; in the
    // keyword scan the cell beside its label.
    QString field(QStringView key) const;

    // Whether the mapping names a cell or workbook name for `key` (the keyword scan: whether it
    // reads that field at all).
    bool is_mapped(QStringView key) const;

    // A line column by its key: "Spalte C (Mapping › Positionen › Beschreibung)".
    QString column(QStringView key) const;

    // Whether the mapping names a line column for `key`.
    bool has_column(QStringView key) const;

    // Where document discounts and surcharges take a value from: the column `column_key` of the
    // `allowances_charges` rows when the mapping has them, else the header field `field_key`.
    QString allowance_charge(QStringView column_key, QStringView field_key) const;

    // A key of config.yaml as the settings dialog names it: "Einstellungen › Verkäufer › Stadt".
    static QString setting(QStringView key);

    // A key of excel_mapping.yaml outside the header fields and columns, as the mapping dialog
    // names it: "Mapping › Umsatzsteuer › Steuerkategorie".
    static QString mapping_key(QStringView key);

private:
    ExcelMapping mapping_;
};

}  // namespace tabulon
