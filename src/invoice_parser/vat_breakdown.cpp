/*
 * Groups an invoice's lines and document allowances and charges by VAT category and rate, works
 * out each group's tax, and derives the EN 16931 document totals. vat_groups builds the groups
 * through GroupList and fills in the exemption texts. vat_breakdown then either pins a single
 * group to the invoice's own figures, or lets groups_adding_up_to move single cents so that the
 * groups' tax meets the invoice's VAT amount.
 */
#include "invoice_parser/vat_breakdown.h"

#include <algorithm>

namespace tabulon {

namespace {

QString or_s(const QString& category)
{
    return category.isEmpty() ? QStringLiteral("S") : category;
}

struct GroupList {
    QList<VatGroup> groups;

    // Searches on category and rate together, so "S" at 19 and "S" at 7 become two groups; a new
    // group is appended, which keeps the order in which groups first appear.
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

// A group that can carry a cent more or less: one with VAT to round.
bool takes_a_cent(const VatGroup& group)
{
    return !group.rate.is_zero() && !group.basis.is_zero();
}

VatExemption exemption_of(const Invoice& invoice, const QString& category)
{
    // The invoice's own category, defaulted to "S" as elsewhere, takes the invoice-level reason
    // and code; any other category takes its entry in vat_exemptions.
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
    // Without lines, the invoice's net total becomes the basis of one group, and document
    // allowances and charges still adjust it below.
    if (invoice.line_items.isEmpty()) {
        list.group(or_s(invoice.vat_category), invoice.vat_rate).basis += invoice.net_total;
    }
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        VatGroup& group = list.group(category_of(invoice, allowance_charge), allowance_charge.vat_rate);
        group.basis += allowance_charge.is_charge ? allowance_charge.amount : -allowance_charge.amount;
    }
    for (VatGroup& group : list.groups) {
        // As Excel's ROUND and German bookkeeping round: 2.625 gives 2.63.
        group.tax = (group.basis * group.rate / Decimal(100)).quantize(2, Rounding::HalfUp);
        const VatExemption exemption = exemption_of(invoice, group.category);
        group.exemption_reason = exemption.reason;
        group.exemption_code = exemption.code;
    }
    return list.groups;
}

// Example: group A has basis 10.05 at 19, tax 1.91 (exact 1.9095); group B has basis 0.05 at 7,
// tax 0.00 (exact 0.0035); the total is 1.92. The difference is 0.01, within the limit of 0.02, so
// step is +0.01. B was rounded down more (0.0035 against -0.0005), so it sorts first and its tax
// becomes 0.01.
std::optional<QList<VatGroup>> groups_adding_up_to(QList<VatGroup> groups, const Decimal& total)
{
    const Decimal cent = Decimal::from_string(u"0.01");
    Decimal difference = total.quantize(2, Rounding::HalfEven);
    QList<qsizetype> order;
    for (qsizetype index = 0; index < groups.size(); ++index) {
        difference -= groups.at(index).tax;
        if (takes_a_cent(groups.at(index))) {
            order.append(index);
        }
    }
    // Each eligible group may move by at most one cent, so a larger gap cannot be closed.
    if (difference.abs() > cent * Decimal(order.size())) {
        return std::nullopt;
    }
    const Decimal step = difference.is_negative() ? -cent : cent;
    // The groups whose exact VAT lies furthest on the side the cents go to come first: a cent more
    // to the one rounded down the most, a cent less to the one rounded up the most.
    const auto rounded_off = [&groups](qsizetype index) {
        const VatGroup& group = groups.at(index);
        return group.basis * group.rate / Decimal(100) - group.tax;
    };
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return step.is_negative() ? rounded_off(a) < rounded_off(b) : rounded_off(a) > rounded_off(b);
    });
    for (const qsizetype index : std::as_const(order)) {
        // Stops once the total is met, so groups late in the order keep their tax.
        if (difference.is_zero()) {
            break;
        }
        groups[index].tax += step;
        difference -= step;
    }
    return groups;
}

QList<VatGroup> vat_breakdown(const Invoice& invoice)
{
    QList<VatGroup> groups = vat_groups(invoice);
    // With one group, the invoice's stated figures replace the computed ones, however far apart
    // the two are.
    if (groups.size() == 1) {
        groups.first().basis = monetary_totals(invoice).tax_basis;
        groups.first().tax = invoice.vat_amount;
        return groups;
    }
    // When the cents cannot be placed, the groups keep their own rounded tax and need not add up
    // to vat_amount.
    return groups_adding_up_to(groups, invoice.vat_amount).value_or(groups);
}

MonetaryTotals monetary_totals(const Invoice& invoice)
{
    MonetaryTotals totals;
    totals.line_total = invoice.net_total;
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        (allowance_charge.is_charge ? totals.charge_total : totals.allowance_total) += allowance_charge.amount;
    }
    // Example: a net total of 100.00 with 10.00 of allowances and 5.00 of charges gives a basis of
    // 95.00. With 18.05 VAT the grand total is 113.05, and after 50.00 prepaid and no rounding,
    // 63.05 is due.
    totals.tax_basis = totals.line_total - totals.allowance_total + totals.charge_total;
    totals.vat_total = invoice.vat_amount;
    totals.grand_total = totals.tax_basis + totals.vat_total;
    totals.prepaid = invoice.prepaid_amount;
    totals.rounding = invoice.rounding_amount;
    totals.due_payable = totals.grand_total - totals.prepaid + totals.rounding;
    return totals;
}

}  // namespace tabulon
