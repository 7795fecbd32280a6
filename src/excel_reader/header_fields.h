#pragma once

#include "invoice_parser/company_config.h"
#include "invoice_parser/invoice.h"
#include "workbook/cell_value.h"

#include <QStringView>

#include <functional>

namespace tabulon {

// The value a mapping field key points at (fixed cell or workbook name); nothing when the key is
// not mapped or its target holds nothing.
using FieldLookup = std::function<CellValue(QStringView field_key)>;

// Where a mapping field key points, for notes: "Zelle B7", "Name „Faellig“".
using FieldLocation = std::function<QString(QStringView field_key)>;

// The note for a date cell that holds something but no date, naming where it stands, what it
// holds and what the invoice takes instead.
QString unreadable_date_note(QStringView field_key, const QString& location, const CellValue& value);

// Replaces the invoice's seller and bank details with the configured ones, exactly as written.
void _fill_seller(Invoice& invoice, const SellerConfig& seller);

// Fills the header fields in the order the fixed-cell and named-range modes share: number and
// dates, references, the service period (its ends, or `period` whole in one cell; one that cannot
// be read gets a note), buyer (with `buyer_contact`, `buyer_id`, `buyer_identifier` and
// `buyer_identifier_scheme`), payee (`payee_name`,
// `payee_id`, `payee_company_id`), the payment fields (`payment_means_code` over the configured
// one, `mandate_reference`, `debited_account`, `card_number` cut to its last digits, `card_holder`;
// unknown codes and full or short card numbers get a note), postcode and city
// (one cell split, or two cells), the VAT rate (a value below 1 is a fraction) and the three
// totals. A date cell that cannot be read gets a note.
// True when the workbook gave a VAT rate.
bool fill_header_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location);

// A percentage from a cell: a text that carries "%" is the percentage it says ("0,5 %" is 0.5 %);
// otherwise a value whose magnitude is below 1 is a fraction (a percent-formatted 0.19 is 19 %),
// any other value the percentage itself. "1.250" is 1.25 % (no percentage reaches a thousand).
Decimal percent_from(const CellValue& value);

// Python-style truth of a cell value: nothing, an empty text, 0 and false are not set.
bool is_set(const CellValue& value);

}  // namespace tabulon
