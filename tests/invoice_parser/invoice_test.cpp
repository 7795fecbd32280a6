/*
 * Tests that a new Invoice starts with no dates, a 19 % standard-rated VAT in EUR, German seller
 * and buyer, zero totals and empty lists. It also tests that a copy shares no line items, warnings
 * or party data with its source.
 */
#include "invoice_parser/invoice.h"

#include <gtest/gtest.h>

using namespace tabulon;

TEST(Invoice, FreshInvoiceHasTheDefaults)
{
    const Invoice invoice;
    EXPECT_FALSE(invoice.invoice_date || invoice.delivery_date || invoice.due_date);
    EXPECT_EQ(invoice.vat_rate, Decimal(19));
    EXPECT_EQ(invoice.vat_category, "S");
    EXPECT_EQ(invoice.currency, "EUR");
    EXPECT_EQ(invoice.seller.country, "DE");
    EXPECT_EQ(invoice.buyer.country, "DE");
    EXPECT_EQ(invoice.net_total.to_string(), "0");
    EXPECT_TRUE(invoice.vat_amount.is_zero() && invoice.gross_total.is_zero());
    EXPECT_TRUE(invoice.line_items.isEmpty() && invoice.parse_warnings.isEmpty());
}

TEST(Invoice, InvoicesShareNothing)
{
    Invoice first;
    Invoice second = first;
    first.line_items.append(LineItem(1, Decimal(2), "Stk", "", "Beratung", Decimal(50), Decimal(100)));
    first.parse_warnings.append("Hinweis");
    first.buyer.name = "Käufer";
    EXPECT_TRUE(second.line_items.isEmpty());
    EXPECT_TRUE(second.parse_warnings.isEmpty());
    EXPECT_TRUE(second.buyer.name.isEmpty());
    EXPECT_TRUE(Invoice().line_items.isEmpty());
    // A LineItem built without a rate argument gets 19.
    EXPECT_EQ(first.line_items.first().vat_rate, Decimal(19));
}
