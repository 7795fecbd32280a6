#include "invoice_parser/vat_breakdown.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tabulon;

namespace {

Decimal d(const char* text)
{
    return Decimal::from_string(QString::fromLatin1(text));
}

VatGroup group(const char* category, const char* rate, const char* basis, const char* tax)
{
    return VatGroup{QString::fromLatin1(category), d(rate), d(basis), d(tax), QString(), QString()};
}

QString taxes(const QList<VatGroup>& groups)
{
    QStringList parts;
    for (const VatGroup& each : groups) {
        parts << each.tax.to_string();
    }
    return parts.join(u' ');
}

}  // namespace

// Each rate's VAT is rounded as Excel's ROUND rounds, half away from zero, in a credit note too.
TEST(VatBreakdown, EachRateRoundsHalfAwayFromZero)
{
    Invoice invoice;
    invoice.line_items.append(LineItem(1, Decimal(1), "Stk", "", "Brot", d("37.50"), d("37.50"), Decimal(7)));
    invoice.line_items.append(LineItem(2, Decimal(1), "Stk", "", "Kaffee", d("2.50"), d("2.50"), Decimal(19)));
    EXPECT_EQ(taxes(vat_groups(invoice)), QStringLiteral("2.63 0.48"));
    for (LineItem& line : invoice.line_items) {
        line.line_total = -line.line_total;
    }
    EXPECT_EQ(taxes(vat_groups(invoice)), QStringLiteral("-2.63 -0.48"));
}

// A stated VAT total is reached by moving each rate's VAT by a cent at most: the cents go where
// the rounding left the most, ties in the order of the rates; a rate without VAT takes none.
TEST(VatBreakdown, AStatedTotalIsReachedACentPerRateAtMost)
{
    // Exact VAT 1.004, 2.008 and 3.001: rounded down by 0.004, up by 0.002, down by 0.001.
    const QList<VatGroup> three = {group("S", "10", "10.04", "1.00"), group("L", "10", "20.08", "2.01"),
                                   group("M", "10", "30.01", "3.00")};
    const QList<VatGroup> with_exempt = {group("S", "19", "100.00", "19.00"), group("E", "0", "50.00", "0.00")};
    const QList<VatGroup> credit = {group("S", "7", "-31.50", "-2.21"), group("S", "19", "-7.50", "-1.43")};
    struct Case {
        const char* name;
        QList<VatGroup> groups;
        const char* total;
        const char* expected;  // "" when the total cannot be reached
    };
    const Case cases[] = {
        {"nothing to move", three, "6.01", "1.00 2.01 3.00"},
        {"a cent more to the one rounded down most", three, "6.02", "1.01 2.01 3.00"},
        {"two cents more", three, "6.03", "1.01 2.01 3.01"},
        {"a cent less off the one rounded up", three, "6.00", "1.00 2.00 3.00"},
        {"a cent for each", three, "6.04", "1.01 2.02 3.01"},
        {"more than a cent for each", three, "6.05", ""},
        {"a total with more places, to the cent as the files write it", three, "6.0251", "1.01 2.01 3.01"},
        {"the exempt rate takes no cent", with_exempt, "19.01", "19.01 0.00"},
        {"nor two", with_exempt, "19.02", ""},
        {"credit note, ties in the order of the rates", credit, "-3.63", "-2.20 -1.43"},
        {"credit note, a cent more to pay back", credit, "-3.65", "-2.22 -1.43"},
    };
    for (const Case& c : cases) {
        const std::optional<QList<VatGroup>> shared = groups_adding_up_to(c.groups, d(c.total));
        EXPECT_EQ((shared ? taxes(*shared) : QString()).toStdString(), c.expected) << c.name;
    }
}

// The breakdown the files state adds up to the invoice's VAT where a cent per rate does it, and
// keeps each rate's own VAT where it does not.
TEST(VatBreakdown, TheBreakdownStatesTheInvoicesVatWhereItCan)
{
    Invoice invoice;
    invoice.line_items.append(LineItem(1, Decimal(3), "Stk", "", "Brot", d("10.50"), d("31.50"), Decimal(7)));
    invoice.line_items.append(LineItem(2, Decimal(3), "Stk", "", "Kaffee", d("2.50"), d("7.50"), Decimal(19)));
    invoice.net_total = d("39.00");
    invoice.vat_amount = d("3.66");
    EXPECT_EQ(taxes(vat_breakdown(invoice)), QStringLiteral("2.22 1.44"));
    invoice.vat_amount = d("3.70");
    EXPECT_EQ(taxes(vat_breakdown(invoice)), QStringLiteral("2.21 1.43"));
}
