#pragma once

#include "invoice_parser/invoice.h"
#include "invoice_parser/vat_breakdown.h"

namespace tabulon::test {

inline Decimal dec(const char* text)
{
    return Decimal::from_string(QString::fromUtf8(text));
}

// An invoice with every field a German public buyer expects filled in: seller with address,
// VAT id, contact, phone and e-mail, bank account; buyer with address and Leitweg-ID; two lines
// at the standard rate. `category` "AE" or "E" turns it into reverse charge or exempt.
inline Invoice complete_invoice(const QString& category = QStringLiteral("S"))
{
    Invoice invoice;
    invoice.invoice_number = QStringLiteral("RE-2025-0042");
    invoice.invoice_date = QDate(2025, 3, 1);
    invoice.delivery_date = QDate(2025, 2, 27);
    invoice.due_date = QDate(2025, 3, 31);
    invoice.order_reference = QStringLiteral("PO-7781");
    invoice.leitweg_id = QStringLiteral("04011000-12345-67");
    invoice.payment_terms = QStringLiteral("Zahlbar innerhalb von 30 Tagen ohne Abzug.");
    invoice.seller.name = QStringLiteral("Müller Werkstätten GmbH");
    invoice.seller.street = QStringLiteral("Hauptstraße 5");
    invoice.seller.postcode = QStringLiteral("10115");
    invoice.seller.city = QStringLiteral("Berlin");
    invoice.seller.tax_id = QStringLiteral("DE123456789");
    invoice.seller.company_id = QStringLiteral("HRB 12345");
    invoice.seller.contact = QStringLiteral("Erika Muster");
    invoice.seller.phone = QStringLiteral("+49 30 1234567");
    invoice.seller.email = QStringLiteral("rechnung@mueller-werkstaetten.de");
    invoice.buyer.name = QStringLiteral("Stadtverwaltung Köln");
    invoice.buyer.street = QStringLiteral("Domplatz 1");
    invoice.buyer.postcode = QStringLiteral("50667");
    invoice.buyer.city = QStringLiteral("Köln");
    invoice.buyer.email = QStringLiteral("einkauf@koeln.example");
    invoice.buyer.id = QStringLiteral("K-100");
    invoice.iban = QStringLiteral("DE89 3704 0044 0532 0130 00");
    invoice.bic = QStringLiteral("COBADEFFXXX");
    invoice.bank = QStringLiteral("Commerzbank");

    const Decimal rate = category == QStringLiteral("S") ? Decimal(19) : Decimal(0);
    invoice.line_items.append(LineItem(1, Decimal(3), QStringLiteral("Stk"), QStringLiteral("A-1"),
                                       QStringLiteral("Schraube M6 verzinkt"), dec("12.50"), dec("37.50"), rate));
    invoice.line_items.append(LineItem(2, dec("2.5"), QStringLiteral("Std"), QString(),
                                       QStringLiteral("Montagearbeiten vor Ort"), dec("65.00"), dec("162.50"), rate));
    invoice.net_total = dec("200.00");
    invoice.vat_rate = rate;
    invoice.vat_category = category;
    invoice.vat_amount = category == QStringLiteral("S") ? dec("38.00") : dec("0.00");
    if (category == QStringLiteral("AE")) {
        invoice.buyer.tax_id = QStringLiteral("DE987654321");
        invoice.vat_exemption_code = QStringLiteral("VATEX-EU-AE");
        invoice.vat_exemption_reason = QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers");
    } else if (category == QStringLiteral("E")) {
        invoice.vat_exemption_reason = QStringLiteral("Steuerbefreit");
    }
    invoice.gross_total = invoice.net_total + invoice.vat_amount;
    return invoice;
}

// The VAT as the generators state it with several groups: each group's, summed.
inline void vat_per_group(Invoice& invoice)
{
    invoice.vat_amount = Decimal();
    for (const VatGroup& group : vat_groups(invoice)) {
        invoice.vat_amount += group.tax;
    }
    invoice.gross_total = monetary_totals(invoice).grand_total;
}

inline AllowanceCharge allowance_charge(bool is_charge, const char* amount, const char* reason, const char* code,
                                 const Decimal& rate)
{
    AllowanceCharge entry;
    entry.is_charge = is_charge;
    entry.amount = dec(amount);
    entry.reason = QString::fromUtf8(reason);
    entry.reason_code = QString::fromUtf8(code);
    entry.vat_category = QStringLiteral("S");
    entry.vat_rate = rate;
    return entry;
}

// A bakery's invoice: food at 7 %, the rest at 19 %, a discount of 10 % on each rate, shipping
// at 19 %, a line discount and a down payment.
inline void make_mixed_rates(Invoice& invoice)
{
    invoice.line_items[0].vat_rate = Decimal(7);
    AllowanceCharge line_discount = allowance_charge(false, "2.50", "Mengenrabatt", "", Decimal());
    line_discount.vat_category.clear();
    invoice.line_items[0].allowances_charges << line_discount;
    invoice.line_items[0].line_total = dec("35.00");
    invoice.net_total = dec("197.50");
    AllowanceCharge food = allowance_charge(false, "3.50", "Treuerabatt", "95", Decimal(7));
    food.base_amount = dec("35.00");
    food.percentage = Decimal(10);
    AllowanceCharge rest = allowance_charge(false, "16.25", "Treuerabatt", "95", Decimal(19));
    rest.base_amount = dec("162.50");
    rest.percentage = Decimal(10);
    invoice.allowances_charges << food << rest << allowance_charge(true, "5.95", "Versand", "FC", Decimal(19));
    invoice.prepaid_amount = dec("50.00");
    vat_per_group(invoice);
}

// A preceding invoice for credit notes and corrections.
inline void refer_back(Invoice& invoice, const char* type)
{
    invoice.type_code = QString::fromLatin1(type);
    invoice.preceding_invoice_number = QStringLiteral("RE-2025-0041");
    invoice.preceding_invoice_date = QDate(2025, 2, 1);
}

// Every amount of the invoice turned round: a correction that takes back what was billed.
inline void negate_amounts(Invoice& invoice)
{
    for (LineItem& line : invoice.line_items) {
        line.quantity = -line.quantity;
        line.line_total = -line.line_total;
    }
    invoice.net_total = -invoice.net_total;
    invoice.vat_amount = -invoice.vat_amount;
    invoice.gross_total = -invoice.gross_total;
}

// Intra-community supply on one line of an invoice otherwise at the standard rate.
inline void make_one_line_intra_community(Invoice& invoice)
{
    invoice.line_items[1].vat_category = QStringLiteral("K");
    invoice.line_items[1].vat_rate = Decimal();
    invoice.vat_exemptions.insert(QStringLiteral("K"), {QStringLiteral("Steuerfreie innergemeinschaftliche Lieferung"),
                                                      QStringLiteral("VATEX-EU-IC")});
    invoice.buyer.tax_id = QStringLiteral("ATU12345678");
    invoice.buyer.country = QStringLiteral("AT");
    vat_per_group(invoice);
}

// An invoice with most fields empty or blank and texts that need escaping, for the exact-bytes
// comparisons: every fallback, the rounding of half cents and an empty line description.
inline Invoice sparse_invoice()
{
    Invoice invoice;
    invoice.invoice_number = QStringLiteral("R-1");
    invoice.invoice_date = QDate(2025, 1, 15);
    invoice.due_date = QDate(2025, 2, 14);
    invoice.seller.name = QStringLiteral("A & B <Söhne>");
    invoice.seller.contact = QStringLiteral("   ");
    invoice.seller.country = QString();
    invoice.iban = QStringLiteral("DE00 1234");
    invoice.line_items.append(LineItem(1, Decimal::from_string(u"0.5"), QStringLiteral("Stück"), QString(), QString(),
                                       Decimal::from_string(u"12.345"), Decimal::from_string(u"6.175"), Decimal(7)));
    invoice.net_total = Decimal::from_string(u"6.18");
    invoice.vat_amount = Decimal::from_string(u"0.43");
    invoice.vat_rate = Decimal(7);
    return invoice;
}

}  // namespace tabulon::test
