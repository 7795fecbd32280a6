#pragma once

#include "invoice_parser/invoice.h"

#include <QList>
#include <QString>

#include <optional>

namespace tabulon {

// The category a line or a document allowance or charge is taxed with: its own, else the
// invoice's, else "S".
QString category_of(const Invoice& invoice, const LineItem& line);
QString category_of(const Invoice& invoice, const AllowanceCharge& allowance_charge);

// One entry of the VAT breakdown: everything taxed with one category and rate.
struct VatGroup {
    QString category;
    Decimal rate;
    // Lines' net amounts less allowances plus charges of this category and rate.
    Decimal basis;
    Decimal tax;
    QString exemption_reason;
    QString exemption_code;
};

// The breakdown by category and rate, in the order the groups first appear (lines, then
// document allowances and charges); an invoice without lines has the one group of its own
// category and rate. Each group's tax is its basis times its rate, rounded half away from zero
// to the cent.
QList<VatGroup> vat_groups(const Invoice& invoice);

// The groups with the tax of each moved by at most one cent so that together they come to
// `total` (to the cent), as a workbook states them that rounds its VAT line by line or as a
// whole; nothing when that takes more. Only groups with a rate and a basis take a cent; where the
// cents go is fixed: a missing cent to the group whose exact VAT was rounded down the most, a cent
// too many off the one rounded up the most, ties in the order of the groups.
std::optional<QList<VatGroup>> groups_adding_up_to(QList<VatGroup> groups, const Decimal& total);

// The breakdown as the XML and the printed page state it: with a single group, its basis is the
// invoice's net total less allowances plus charges and its tax is the invoice's `vat_amount`, so
// that an invoice of one rate keeps the totals that were read; with several groups, as
// `vat_groups`, adding up to `vat_amount` where `groups_adding_up_to` finds a way.
QList<VatGroup> vat_breakdown(const Invoice& invoice);

// The document totals of EN 16931 (BT-106 to BT-115).
struct MonetaryTotals {
    Decimal line_total;       // the invoice's net total
    Decimal allowance_total;  // document allowances
    Decimal charge_total;     // document charges
    Decimal tax_basis;        // line total - allowances + charges
    Decimal vat_total;        // the invoice's VAT amount
    Decimal grand_total;      // tax basis + VAT
    Decimal prepaid;
    Decimal rounding;
    Decimal due_payable;  // grand total - prepaid + rounding
};
MonetaryTotals monetary_totals(const Invoice& invoice);

}  // namespace tabulon
