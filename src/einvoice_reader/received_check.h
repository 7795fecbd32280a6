#pragma once

#include "einvoice_reader/received_invoice.h"
#include "rule_check/rule_check.h"

#include <QList>
#include <QStringList>

namespace tabulon {

// What the check of a received invoice found: valid when nothing breaks an official rule.
struct ReceivedVerdict {
    bool valid = true;
    QStringList errors;
    QStringList hints;
};

// Checks a received invoice the way our own output is checked: the file's stated totals and VAT
// breakdown against what its lines and allowances give, then the rule check over the invoice as
// read, its notes without the advice meant for our own workbooks. What the model could not hold
// and the attachments are hints.
class ReceivedCheck
{
public:
    static ReceivedVerdict check(const ReceivedInvoice& received);

    // The stated totals (BT-107 to BT-115) and each VAT group (BT-116, BT-117) against the
    // invoice's own figures, each finding naming the business term and the element.
    static QList<RuleFinding> cross_check(const ReceivedInvoice& received);

    // The syntax whose rules the file must meet: the XRechnung rules when it declares XRechnung.
    static InvoiceSyntaxes syntaxes_of(const ReceivedInvoice& received);
};

}  // namespace tabulon
