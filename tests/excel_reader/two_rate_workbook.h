#pragma once

#include <QString>

namespace tabulon::test {

// A bookkeeper's invoice of two VAT rates, sheet "Rechnung": number, date and buyer in B2 to B4,
// six lines in rows 20 to 25 (A position, B description, C quantity, D unit, E price, F amount,
// G the rate in a "USt %" column, H the line's VAT), one at 7 % (50,00 €), five at 19 %
// (220,00 €); the totals are formulas: net in F29, VAT in F30 (the sum of H), gross in F31. The
// true VAT is 45,30 €; with `typo_in_line_vat` one line's VAT is typed 0,30 € too high, so the
// workbook's VAT total says 45,60 €.
QString write_two_rate_workbook(const QString& path, bool typo_in_line_vat);

// The fixed-cell mapping of that workbook, with the rate column.
QString two_rate_mapping();

// A garden landscaper's invoice as a bookkeeper types it, sheet "Rechnung": labels beside their
// values, number, date and due date in B2 to B4, the buyer's name merged over B6:D6 with street
// and "postcode city" below, three lines from row 20 (A to F as above, G the "USt %" column), one
// at 7 % (80,00 €) and two at 19 % (235,00 €), totals as formulas in F29 to F31 (50,25 € VAT).
QString write_garden_workbook(const QString& path);

// Its fixed-cell mapping, as the mapping form writes it.
QString garden_mapping();

}  // namespace tabulon::test
