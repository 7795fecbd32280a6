#include "invoice_parser/vat_breakdown.h"

namespace tabulon {

namespace {

QString or_s(const QString& category)
{
    return category.isEmpty() ? QStringLiteral("S") : category;
}

struct GroupList {
    QList<VatGroup> groups;

    VatGroup& group(const QString& category, const Decimal& rate)
    {
        for (VatGroup& group : groups) {
            if (group.category == category && group.rate == rate) {
                return group;
            }
        }
        groups.append(VatGroup{category, rate, Decimal(), Decimal(), QString(), QString()});
        return groups.last();
    }
};

VatExemption exemption_of(const Invoice& invoice, const QString& category)
{
    if (category == or_s(invoice.vat_category)) {
        return {invoice.vat_exemption_reason, invoice.vat_exemption_code};
    }
    return invoice.vat_exemptions.value(category);
}

}  // namespace

QString category_of(const Invoice& invoice, const LineItem& line)
{
    return line.vat_category.isEmpty() ? or_s(invoice.vat_category) : line.vat_category;
}

QString category_of(const Invoice& invoice, const AllowanceCharge& allowance_charge)
{
    return allowance_charge.vat_category.isEmpty() ? or_s(invoice.vat_category) : allowance_charge.vat_category;
}

QList<VatGroup> vat_groups(const Invoice& invoice)
{
    GroupList list;
    for (const LineItem& line : invoice.line_items) {
        list.group(category_of(invoice, line), line.vat_rate).basis += line.line_total;
    }
    if (invoice.line_items.isEmpty()) {
        list.group(or_s(invoice.vat_category), invoice.vat_rate).basis += invoice.net_total;
    }
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        VatGroup& group = list.group(category_of(invoice, allowance_charge), allowance_charge.vat_rate);
        group.basis += allowance_charge.is_charge ? allowance_charge.amount : -allowance_charge.amount;
    }
    for (VatGroup& group : list.groups) {
        group.tax = (group.basis * group.rate / Decimal(100)).quantize(2, Rounding::HalfEven);
        const VatExemption exemption = exemption_of(invoice, group.category);
        group.exemption_reason = exemption.reason;
        group.exemption_code = exemption.code;
    }
    return list.groups;
}

QList<VatGroup> vat_breakdown(const Invoice& invoice)
{
    QList<VatGroup> groups = vat_groups(invoice);
    if (groups.size() == 1) {
        groups.first().basis = monetary_totals(invoice).tax_basis;
        groups.first().tax = invoice.vat_amount;
    }
    return groups;
}

MonetaryTotals monetary_totals(const Invoice& invoice)
{
    MonetaryTotals totals;
    totals.line_total = invoice.net_total;
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        (allowance_charge.is_charge ? totals.charge_total : totals.allowance_total) += allowance_charge.amount;
    }
    totals.tax_basis = totals.line_total - totals.allowance_total + totals.charge_total;
    totals.vat_total = invoice.vat_amount;
    totals.grand_total = totals.tax_basis + totals.vat_total;
    totals.prepaid = invoice.prepaid_amount;
    totals.rounding = invoice.rounding_amount;
    totals.due_payable = totals.grand_total - totals.prepaid + totals.rounding;
    return totals;
}

}  // namespace tabulon
