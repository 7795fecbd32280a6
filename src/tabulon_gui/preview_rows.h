#pragma once

#include "invoice_parser/invoice.h"
#include "tabulon_gui/mapping_values.h"

#include <QList>
#include <QString>

namespace tabulon {

// One row of the preview's header table: what the e-invoice would carry for one field, and where
// the form has it read from. An empty value is a field that came out empty.
struct PreviewRow {
    QString label;
    QString value;
    QString source;
};

// The rows for an invoice read with the mapping `form`: the header fields, then the totals as the
// e-invoice states them (each document discount and surcharge, the VAT of each rate, prepaid
// amount, rounding and the amount due).
QList<PreviewRow> preview_rows(const Invoice& invoice, const MappingValues& form);

}  // namespace tabulon
