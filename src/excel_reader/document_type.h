#pragma once

#include "invoice_parser/invoice.h"

#include <QString>

namespace tabulon {

// The document type codes (UNTDID 1001) an XRechnung may carry, with the title the printed page
// shows: 380 "RECHNUNG", 381 "GUTSCHRIFT", 384 "RECHNUNGSKORREKTUR", 389 "GUTSCHRIFT"
// (self-billing), 326 "TEILRECHNUNG", 875 "ABSCHLAGSRECHNUNG", 876 "TEILSCHLUSSRECHNUNG",
// 877 "SCHLUSSRECHNUNG".
//
// The code for a cell or mapping text: a known code (also written as a number such as 381.0) or
// one of the German names above in any case ("Gutschrift" gives 381, "Korrektur" and
// "Stornorechnung" give 384); empty text for anything else.
QString document_type_code(const QString& text);

// Settles the invoice's type: the code read from the workbook (field `document_type`, held in
// `type_code` as read), else the mapping's fixed `document_type`, else 380. A text that names no
// known type warns and gives 380; a credit note or correction without the number of the invoice
// it refers to warns too. Appends its warnings.
void _apply_document_type(Invoice& invoice, const QString& mapping_document_type);

}  // namespace tabulon
