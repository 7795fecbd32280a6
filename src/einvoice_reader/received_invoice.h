#pragma once

#include "invoice_parser/invoice.h"
#include "invoice_parser/vat_breakdown.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// The document totals as the received file states them (BT-106 to BT-115), each with the
// element that carries it, so that a note can name both. Absent amounts stay empty.
struct StatedAmount {
    const char* term;     // "BT-106"
    QString element;      // "LegalMonetaryTotal/LineExtensionAmount"
    std::optional<Decimal> value;
};

struct StatedTotals {
    StatedAmount line_total{"BT-106", {}, {}};
    StatedAmount allowance_total{"BT-107", {}, {}};
    StatedAmount charge_total{"BT-108", {}, {}};
    StatedAmount tax_basis{"BT-109", {}, {}};
    StatedAmount vat_total{"BT-110", {}, {}};
    StatedAmount grand_total{"BT-112", {}, {}};
    StatedAmount prepaid{"BT-113", {}, {}};
    StatedAmount rounding{"BT-114", {}, {}};
    StatedAmount due_payable{"BT-115", {}, {}};
    // The VAT breakdown (BG-23) as stated, in the file's order.
    QList<VatGroup> breakdown;
    // The element names of the breakdown's basis and tax, for notes.
    QString breakdown_element;
};

// A received e-invoice: the invoice as the model holds it, what the file states beside it, and
// what the model cannot hold.
struct ReceivedInvoice {
    Invoice invoice;
    // "XRechnung (UBL)", "CII" or "ZUGFeRD/Factur-X (PDF)" and, where it says so, its profile.
    QString syntax;
    QString profile;
    StatedTotals stated;
    // Attached documents (BG-24), by name; their contents are not taken over.
    QStringList attachments;
    // What the file holds that the model has no place for, one note each.
    QStringList unheld;
    // The file as it was received, untouched: what the archive keeps.
    QByteArray original;
    QString file_name;
};

}  // namespace tabulon
