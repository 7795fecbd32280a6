#pragma once

#include "invoice_parser/invoice.h"

#include <QList>
#include <QString>

namespace tabulon {

// The UNTDID 4461 code for a cell or config text: a code of up to three digits (also written as a
// number such as 59.0) or ZZZ, or one of the German names "Überweisung" (58), "Lastschrift" and
// "SEPA-Lastschrift" (59), "Karte" (48), "Kreditkarte" (54), "Debitkarte" and "Girocard" (55),
// "Bar" and "Barzahlung" (10), in any case; empty text for anything else.
QString payment_means_code(const QString& text);

// Whether the code pays by transfer to the seller's accounts (30, 42, 58), by direct debit (59) or by
// card (48, 54, 55).
bool is_credit_transfer(const QString& code);
bool is_direct_debit(const QString& code);
bool is_card_payment(const QString& code);

// The seller's accounts for a credit transfer, the main one first; none without an IBAN. An
// account without a holder of its own is held by the seller.
QList<PaymentAccount> payment_accounts(const Invoice& invoice);

}  // namespace tabulon
