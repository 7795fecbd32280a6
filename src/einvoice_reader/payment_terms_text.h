#pragma once

#include "invoice_parser/invoice.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// The payment terms (BT-20) taken apart again: the structured Skonto lines that XRechnung uses
// ("#SKONTO#TAGE=14#PROZENT=2.00#BASISBETRAG=…#") and the free text around them.
struct PaymentTermsText {
    QString terms;
    std::optional<CashDiscount> cash_discount;
    // Skonto lines after the first: the model holds one.
    QStringList further_discounts;
};

// `due_date` tells the line our writers put in when the terms are empty ("Fällig am
// 15.02.2025"), which is no term of the seller's: it is left out.
PaymentTermsText read_payment_terms(const QString& text, const OptionalDate& due_date);

}  // namespace tabulon
