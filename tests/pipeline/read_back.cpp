#include "read_back.h"

#include "invoice_parser/payment_code.h"
#include "invoice_parser/unit_code.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"

#include <algorithm>

namespace tabulon::test {

namespace {

class Differences
{
public:
    void text(const QString& field, const QString& written, const QString& read)
    {
        if (written != read) {
            found << QStringLiteral("%1: geschrieben „%2“, gelesen „%3“").arg(field, written, read);
        }
    }
    void amount(const QString& field, const Decimal& written, const Decimal& read)
    {
        text(field, written.quantize(2, Rounding::HalfEven).to_string(), read.quantize(2, Rounding::HalfEven).to_string());
    }
    void number(const QString& field, const Decimal& written, const Decimal& read)
    {
        text(field, written.normalized().to_string(), read.normalized().to_string());
    }
    void date(const QString& field, const OptionalDate& written, const OptionalDate& read)
    {
        text(field, written ? written->toString(Qt::ISODate) : QString(), read ? read->toString(Qt::ISODate) : QString());
    }
    QStringList found;
};

QString or_fallback(const QString& text, const char* fallback)
{
    return text.trimmed().isEmpty() ? QString::fromUtf8(fallback) : text;
}

void compare_party(Differences& d, const QString& role, Party written, const Party& read, WrittenAs syntax, bool seller,
                   bool with_vat_ids)
{
    if (!with_vat_ids) {
        written.tax_id.clear();  // an invoice not subject to VAT names no VAT identifiers
    }
    if (!seller && !written.identifier.isEmpty() && written.identifier_scheme.isEmpty()) {
        written.id = written.identifier;
        written.identifier.clear();
    }
    if (syntax == WrittenAs::Ubl && !written.identifier_scheme.isEmpty()) {
        written.id.clear();  // UBL gives the party one identifier
    }
    if (syntax == WrittenAs::Cii && seller) {
        written.id.clear();
        written.identifier.clear();
        written.identifier_scheme.clear();
    }
    if (syntax == WrittenAs::Cii && !seller) {
        written.phone.clear();
    }
    d.text(role + QStringLiteral(".name"), or_fallback(written.name, "Unbekannt"), read.name);
    d.text(role + QStringLiteral(".street"), written.street, read.street);
    d.text(role + QStringLiteral(".postcode"), or_fallback(written.postcode, "00000"), read.postcode);
    d.text(role + QStringLiteral(".city"), or_fallback(written.city, "Unbekannt"), read.city);
    d.text(role + QStringLiteral(".country"), or_fallback(written.country, "DE"), read.country);
    d.text(role + QStringLiteral(".tax_id"), written.tax_id, read.tax_id);
    d.text(role + QStringLiteral(".tax_number"), written.tax_number, read.tax_number);
    d.text(role + QStringLiteral(".company_id"), written.company_id, read.company_id);
    d.text(role + QStringLiteral(".id"), written.id, read.id);
    d.text(role + QStringLiteral(".identifier"), written.identifier, read.identifier);
    d.text(role + QStringLiteral(".identifier_scheme"), written.identifier_scheme, read.identifier_scheme);
    d.text(role + QStringLiteral(".contact"), written.contact, read.contact);
    d.text(role + QStringLiteral(".email"), written.email, read.email);
    d.text(role + QStringLiteral(".phone"), written.phone, read.phone);
}

void compare_allowance_charge(Differences& d, const QString& place, const AllowanceCharge& written,
                              const AllowanceCharge& read)
{
    d.text(place + QStringLiteral(".is_charge"), QString::number(written.is_charge), QString::number(read.is_charge));
    d.amount(place + QStringLiteral(".amount"), written.amount, read.amount);
    d.amount(place + QStringLiteral(".base_amount"), written.base_amount.value_or(Decimal(0)), read.base_amount.value_or(Decimal(0)));
    d.amount(place + QStringLiteral(".percentage"), written.percentage.value_or(Decimal(0)), read.percentage.value_or(Decimal(0)));
    d.text(place + QStringLiteral(".reason"), written.reason, read.reason);
    d.text(place + QStringLiteral(".reason_code"), written.reason_code, read.reason_code);
}

QStringList accounts_of(const Invoice& invoice)
{
    QStringList accounts;
    if (!is_credit_transfer(invoice.payment_means.code)) {
        return accounts;
    }
    for (PaymentAccount account : payment_accounts(invoice)) {
        account.iban.remove(u' ');
        accounts << QStringList{account.iban, account.bic, account.holder}.join(u'|');
    }
    return accounts;
}

}  // namespace

QStringList read_back_differences(const Invoice& written, const Invoice& read, WrittenAs syntax)
{
    Differences d;
    d.text(QStringLiteral("invoice_number"), written.invoice_number, read.invoice_number);
    d.text(QStringLiteral("type_code"), or_fallback(written.type_code, "380"), read.type_code);
    d.text(QStringLiteral("preceding_invoice_number"), written.preceding_invoice_number, read.preceding_invoice_number);
    d.date(QStringLiteral("preceding_invoice_date"), written.preceding_invoice_date, read.preceding_invoice_date);
    d.date(QStringLiteral("invoice_date"), written.invoice_date, read.invoice_date);
    d.date(QStringLiteral("delivery_date"), written.delivery_date, read.delivery_date);
    d.date(QStringLiteral("due_date"), written.due_date, read.due_date);
    d.text(QStringLiteral("order_reference"), written.order_reference, read.order_reference);
    d.text(QStringLiteral("leitweg_id"), written.leitweg_id, read.leitweg_id);
    d.text(QStringLiteral("contract_reference"), written.contract_reference, read.contract_reference);
    d.text(QStringLiteral("project_reference"), written.project_reference, read.project_reference);
    d.text(QStringLiteral("buyer_accounting_reference"), written.buyer_accounting_reference, read.buyer_accounting_reference);
    d.date(QStringLiteral("period_start"), written.period_start, read.period_start);
    d.date(QStringLiteral("period_end"), written.period_end, read.period_end);
    QStringList written_notes, read_notes;
    for (const DocumentNote& note : written.notes) {
        written_notes << note.subject_code + u'|' + note.text;
    }
    for (const DocumentNote& note : read.notes) {
        read_notes << note.subject_code + u'|' + note.text;
    }
    d.text(QStringLiteral("notes"), written_notes.join(u'\n'), read_notes.join(u'\n'));
    d.text(QStringLiteral("payment_terms"), written.payment_terms, read.payment_terms);
    d.text(QStringLiteral("cash_discount"), written.cash_discount ? QStringLiteral("%1 %2 %3").arg(written.cash_discount->days).arg(written.cash_discount->percentage.normalized().to_string(), written.cash_discount->base_amount.value_or(Decimal(0)).quantize(2).to_string()) : QString(),
           read.cash_discount ? QStringLiteral("%1 %2 %3").arg(read.cash_discount->days).arg(read.cash_discount->percentage.normalized().to_string(), read.cash_discount->base_amount.value_or(Decimal(0)).quantize(2).to_string()) : QString());
    d.text(QStringLiteral("currency"), or_fallback(written.currency, "EUR"), read.currency);
    const QList<VatGroup> groups = vat_groups(written);
    const bool with_vat_ids =
        std::none_of(groups.begin(), groups.end(), [](const VatGroup& group) { return group.category == u"O"; });
    compare_party(d, QStringLiteral("seller"), written.seller, read.seller, syntax, true, with_vat_ids);
    compare_party(d, QStringLiteral("buyer"), written.buyer, read.buyer, syntax, false, with_vat_ids);
    d.text(QStringLiteral("accounts"), accounts_of(written).join(u'\n'), accounts_of(read).join(u'\n'));
    const PaymentMeans& wp = written.payment_means;
    const PaymentMeans& rp = read.payment_means;
    d.text(QStringLiteral("payment_means.code"), wp.code, rp.code);
    const bool debit = is_direct_debit(wp.code);
    const bool card = is_card_payment(wp.code);
    d.text(QStringLiteral("payment_means.mandate_reference"), debit ? wp.mandate_reference : QString(), rp.mandate_reference);
    d.text(QStringLiteral("payment_means.creditor_id"), debit ? wp.creditor_id.trimmed() : QString(), rp.creditor_id);
    d.text(QStringLiteral("payment_means.debited_account"), debit ? wp.debited_account : QString(), rp.debited_account);
    d.text(QStringLiteral("payment_means.card_number"), card ? wp.card_number : QString(), rp.card_number);
    d.text(QStringLiteral("payment_means.card_holder"), card ? wp.card_holder : QString(), rp.card_holder);
    d.text(QStringLiteral("payee.name"), written.payee.name, read.payee.name);
    d.text(QStringLiteral("payee.id"), written.payee.id, read.payee.id);
    d.text(QStringLiteral("payee.company_id"), written.payee.company_id, read.payee.company_id);

    d.text(QStringLiteral("lines"), QString::number(written.line_items.size()), QString::number(read.line_items.size()));
    for (qsizetype i = 0; i < std::min(written.line_items.size(), read.line_items.size()); ++i) {
        const LineItem& w = written.line_items.at(i);
        const LineItem& r = read.line_items.at(i);
        const QString place = QStringLiteral("line %1").arg(i + 1);
        d.text(place + QStringLiteral(".position"), w.position, r.position);
        d.number(place + QStringLiteral(".quantity"), w.quantity, r.quantity);
        d.text(place + QStringLiteral(".unit"), unit_code_or_fallback(w.unit), r.unit);
        d.text(place + QStringLiteral(".article_id"), w.article_id.trimmed(), r.article_id);
        d.text(place + QStringLiteral(".description"), w.description, r.description);
        d.number(place + QStringLiteral(".unit_price"), w.unit_price, r.unit_price);
        d.amount(place + QStringLiteral(".line_total"), w.line_total, r.line_total);
        const QString category = category_of(written, w);
        d.text(place + QStringLiteral(".vat_category"), category, category_of(read, r));
        d.amount(place + QStringLiteral(".vat_rate"), has_no_rate(category) ? Decimal(0) : w.vat_rate, r.vat_rate);
        d.date(place + QStringLiteral(".period_start"), w.period_start, r.period_start);
        d.date(place + QStringLiteral(".period_end"), w.period_end, r.period_end);
        d.text(place + QStringLiteral(".allowances_charges"), QString::number(w.allowances_charges.size()),
               QString::number(r.allowances_charges.size()));
        for (qsizetype k = 0; k < std::min(w.allowances_charges.size(), r.allowances_charges.size()); ++k) {
            compare_allowance_charge(d, place + QStringLiteral(" allowance %1").arg(k + 1), w.allowances_charges.at(k),
                                     r.allowances_charges.at(k));
        }
    }
    d.text(QStringLiteral("allowances_charges"), QString::number(written.allowances_charges.size()),
           QString::number(read.allowances_charges.size()));
    for (qsizetype k = 0; k < std::min(written.allowances_charges.size(), read.allowances_charges.size()); ++k) {
        const QString place = QStringLiteral("allowance %1").arg(k + 1);
        compare_allowance_charge(d, place, written.allowances_charges.at(k), read.allowances_charges.at(k));
        d.text(place + QStringLiteral(".vat_category"), category_of(written, written.allowances_charges.at(k)),
               category_of(read, read.allowances_charges.at(k)));
    }
    const MonetaryTotals w = monetary_totals(written);
    const MonetaryTotals r = monetary_totals(read);
    d.amount(QStringLiteral("line_total"), w.line_total, r.line_total);
    d.amount(QStringLiteral("allowance_total"), w.allowance_total, r.allowance_total);
    d.amount(QStringLiteral("charge_total"), w.charge_total, r.charge_total);
    d.amount(QStringLiteral("vat_total"), w.vat_total, r.vat_total);
    d.amount(QStringLiteral("grand_total"), w.grand_total, r.grand_total);
    d.amount(QStringLiteral("prepaid"), w.prepaid, r.prepaid);
    d.amount(QStringLiteral("rounding"), w.rounding, r.rounding);
    d.amount(QStringLiteral("due_payable"), w.due_payable, r.due_payable);
    QStringList written_groups, read_groups;
    for (const VatGroup& group : vat_breakdown(written)) {
        written_groups << QStringList{group.category, group.rate.quantize(2).to_string(), group.basis.quantize(2).to_string(),
                                      group.tax.quantize(2).to_string(), group.exemption_reason, group.exemption_code}.join(u'|');
    }
    for (const VatGroup& group : vat_breakdown(read)) {
        read_groups << QStringList{group.category, group.rate.quantize(2).to_string(), group.basis.quantize(2).to_string(),
                                   group.tax.quantize(2).to_string(), group.exemption_reason, group.exemption_code}.join(u'|');
    }
    d.text(QStringLiteral("vat_breakdown"), written_groups.join(u'\n'), read_groups.join(u'\n'));
    return d.found;
}

}  // namespace tabulon::test
