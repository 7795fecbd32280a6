/*
 * Checks the VAT categories an invoice uses: that their codes exist, that rates fit each category,
 * that seller and buyer carry the identifiers a category asks for, that exemption reasons are
 * present or absent as required, and the special rules for categories O and K. Each exported check
 * reads the shared RuleContext and appends German RuleFindings to the caller's list. Categories in
 * use come from vat_groups, deduplicated in breakdown order by used_categories, and an invoice
 * without its own category counts as S. Category properties (rate kind, identifier demands,
 * exemption rule, rule ids) come from find_vat_category; codes it does not know are skipped by
 * every check except category_codes.
 */
#include "rule_check/category_rules.h"

#include "invoice_parser/amount_text.h"
#include "invoice_parser/vat_breakdown.h"
#include "invoice_parser/vat_category.h"
#include "rule_check/rule_text.h"

namespace tabulon {

namespace {

using Findings = QList<RuleFinding>;

// Code of supplies not subject to VAT, which changes several checks below.
const QString NOT_SUBJECT = QStringLiteral("O");

// Every category something is taxed with, in the order of the breakdown.
QStringList used_categories(const Invoice& invoice)
{
    // Keeps the first occurrence of each code, so groups A, S, A give the list A, S.
    QStringList codes;
    for (const VatGroup& group : vat_groups(invoice)) {
        if (!codes.contains(group.category)) {
            codes << group.category;
        }
    }
    return codes;
}

// An empty invoice category is treated as S.
QString own_category(const Invoice& invoice)
{
    return invoice.vat_category.isEmpty() ? QStringLiteral("S") : invoice.vat_category;
}

bool rate_fits(const VatCategory& category, const Decimal& rate)
{
    // Positive needs a rate above 0, Zero exactly 0, NotNegative 0 or more; a rate of 0 thus
    // passes NotNegative but fails Positive.
    switch (category.rate) {
    case CategoryRate::Positive: return rate > Decimal(0);
    case CategoryRate::Zero: return rate.is_zero();
    case CategoryRate::NotNegative: return !rate.is_negative();
    case CategoryRate::Absent: break;
    }
    // The generators write no rate at all for these.
    return true;
}

QString rate_demand(const VatCategory& category)
{
    switch (category.rate) {
    case CategoryRate::Positive: return QStringLiteral("einen USt-Satz über 0 %");
    case CategoryRate::Zero: return QStringLiteral("den USt-Satz 0 %");
    case CategoryRate::NotNegative: return QStringLiteral("einen USt-Satz von mindestens 0 %");
    case CategoryRate::Absent: break;
    }
    // The message text for categories whose rate is absent; rate_fits never reports those, so the
    // finding's text does not use this branch.
    return QStringLiteral("keinen USt-Satz");
}

// Keeps ids and sources in a finding free of repeats while keeping first-seen order.
void add_once(QStringList& list, const QString& entry)
{
    if (!list.contains(entry)) {
        list << entry;
    }
}

}  // namespace

// The invoice's own category is only reported when some VAT group actually uses it, so an unknown
// default that no amount uses raises nothing.
void category_codes(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const QStringList ids{QStringLiteral("BR-CL-17"), QStringLiteral("BR-CL-18")};
    const QString known = vat_category_codes().join(QStringLiteral(", "));
    const QString own = own_category(invoice);
    if (used_categories(invoice).contains(own) && !find_vat_category(own)) {
        findings << RuleFinding{QStringLiteral("Steuerkategorie „%1“ gibt es nicht – unter %2 einen der Codes %3 eintragen")
                                    .arg(own, FieldSources::mapping_key(u"tax.category"), known),
                                ids};
    }
    QStringList places;
    QStringList codes;
    // All lines with unknown categories share one finding: positions 2 and 5 with code X give
    // "Position 2, 5" and "„X“" once.
    for (const LineItem& line : invoice.line_items) {
        if (!line.vat_category.isEmpty() && !find_vat_category(line.vat_category)) {
            places << line.position;
            add_once(codes, QStringLiteral("„%1“").arg(line.vat_category));
        }
    }
    if (!places.isEmpty()) {
        findings << RuleFinding{QStringLiteral("Position %1: Steuerkategorie %2 gibt es nicht – in %3 einen der Codes %4 eintragen")
                                    .arg(places.join(QStringLiteral(", ")), codes.join(QStringLiteral(", ")),
                                         context.sources.column(u"vat_category"), known),
                                ids};
    }
    // Unlike lines, each document discount or surcharge with an unknown category gets its own
    // finding, carrying BR-CL-17 only.
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        if (!allowance_charge.vat_category.isEmpty() && !find_vat_category(allowance_charge.vat_category)) {
            findings << RuleFinding{QStringLiteral("%1: Steuerkategorie „%2“ gibt es nicht – in %3 einen der Codes %4 eintragen")
                                        .arg(allowance_charge_name(allowance_charge), allowance_charge.vat_category,
                                             context.sources.allowance_charge(u"vat_category", u"vat_category"), known),
                                    {QStringLiteral("BR-CL-17")}};
        }
    }
}

void category_rates(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    // One finding per known category in use, listing every invoice rate, line and discount or
    // surcharge whose rate does not fit it.
    for (const QString& code : used_categories(invoice)) {
        const VatCategory* category = find_vat_category(code);
        if (!category) {
            continue;
        }
        QStringList wrong;
        QStringList ids;
        QStringList sources;
        // The invoice-wide rate is only checked when there are no lines, and only for the
        // invoice's own category.
        if (invoice.line_items.isEmpty() && code == own_category(invoice) && !rate_fits(*category, invoice.vat_rate)) {
            wrong << QStringLiteral("die Rechnung (%1)").arg(percent_text(invoice.vat_rate));
            add_once(ids, category->rule(u"05"));
            add_once(sources, context.sources.field(u"vat_rate"));
        }
        for (const LineItem& line : invoice.line_items) {
            if (category_of(invoice, line) == code && !rate_fits(*category, line.vat_rate)) {
                wrong << QStringLiteral("Position %1 (%2)").arg(line.position, percent_text(line.vat_rate));
                add_once(ids, category->rule(u"05"));
                // Points at the line rate column when the mapping has one, else at the single
                // invoice rate field the lines take their rate from.
                add_once(sources, context.sources.has_column(u"vat_rate") ? context.sources.column(u"vat_rate")
                                                                           : context.sources.field(u"vat_rate"));
            }
        }
        for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
            if (category_of(invoice, allowance_charge) == code && !rate_fits(*category, allowance_charge.vat_rate)) {
                wrong << QStringLiteral("%1 zu %2").arg(allowance_charge_name(allowance_charge),
                                                        percent_text(allowance_charge.vat_rate));
                // Discounts use the category's rule 06, surcharges 07.
                add_once(ids, category->rule(allowance_charge.is_charge ? u"07" : u"06"));
                add_once(sources, context.sources.allowance_charge(
                                      u"vat_rate", allowance_charge.is_charge ? u"charge_vat_rate" : u"vat_rate"));
            }
        }
        if (wrong.isEmpty()) {
            continue;
        }
        // The category mapping key is appended last, after the rate sources, since a wrong
        // category is the other way to fix the mismatch.
        sources << FieldSources::mapping_key(u"tax.category");
        findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) verlangt %3, nicht bei %4 – %5 prüfen")
                                    .arg(category->code, category->name, rate_demand(*category),
                                         wrong.join(QStringLiteral(", ")), sources.join(QStringLiteral(" und "))),
                                ids};
    }
}

void category_parties(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    const QStringList used = used_categories(invoice);
    // With supplies not subject to VAT the files carry no VAT identifiers at all.
    const bool vat_ids_written = !used.contains(NOT_SUBJECT);
    const Party& seller = invoice.seller;
    const Party& buyer = invoice.buyer;
    const bool seller_vat_id = vat_ids_written && !blank(seller.tax_id);
    const bool buyer_vat_id = vat_ids_written && !blank(buyer.tax_id);
    const QString seller_key = FieldSources::setting(u"seller.tax_id");
    const QString buyer_field = context.sources.field(u"buyer_tax_id");
    bool seller_told = false;
    for (const QString& code : used) {
        const VatCategory* category = find_vat_category(code);
        // Category O demands no identifiers, so it is skipped here; its mix with other categories
        // is reported by not_subject_alone.
        if (!category || code == NOT_SUBJECT) {
            continue;
        }
        QStringList texts;
        switch (category->seller_id) {
        case SellerVatId::VatIdOnly:
            if (!seller_vat_id) {
                texts << QStringLiteral("USt-IdNr. des Verkäufers fehlt (unter %1 eintragen)").arg(seller_key);
            }
            break;
        case SellerVatId::VatIdOrTaxNumber:
            if (!seller_vat_id && blank(seller.tax_number)) {
                texts << QStringLiteral("weder USt-IdNr. noch Steuernummer des Verkäufers angegeben (unter %1 oder "
                                        "%2 eintragen)")
                             .arg(seller_key, FieldSources::setting(u"seller.tax_number"));
            }
            break;
        case SellerVatId::Forbidden: break;
        }
        // A buyer company id stands in for a buyer VAT id only where the category accepts a
        // registration instead.
        const bool registration_counts = !blank(buyer.company_id);
        const bool buyer_missing = (category->buyer_id == BuyerVatId::VatIdOnly && !buyer_vat_id) ||
                                   (category->buyer_id == BuyerVatId::VatIdOrRegistration && !buyer_vat_id &&
                                    !registration_counts);
        if (buyer_missing) {
            texts << QStringLiteral("USt-IdNr. des Kunden fehlt (%1 füllen)").arg(buyer_field);
        }
        if (texts.isEmpty()) {
            continue;
        }
        QStringList ids{category->rule(u"02")};
        // BR-DE-16 is attached to at most one finding, the first category with a complaint, and
        // only under XRechnung when the seller has neither a VAT id nor a tax number.
        if (!seller_told && !seller_vat_id && blank(seller.tax_number) && xrechnung_holds(context)) {
            ids << QStringLiteral("BR-DE-16");
            seller_told = true;
        }
        findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2): %3")
                                    .arg(category->code, category->name, texts.join(QStringLiteral("; "))),
                                ids};
    }
}

void category_exemptions(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    QStringList seen;
    // Each distinct category is checked once, with the exemption text of its first group.
    for (const VatGroup& group : vat_groups(invoice)) {
        const VatCategory* category = find_vat_category(group.category);
        if (!category || seen.contains(group.category)) {
            continue;
        }
        seen << group.category;
        const bool own = group.category == own_category(invoice);
        // The own category's reason sits under tax.exemption_reason; any other category under
        // tax.exemptions.<code>.reason, e.g. tax.exemptions.E.reason.
        const QString reason_key = own ? FieldSources::mapping_key(u"tax.exemption_reason")
                                       : FieldSources::mapping_key(QStringLiteral("tax.exemptions.%1.reason").arg(group.category));
        const QString code_key = own ? FieldSources::mapping_key(u"tax.exemption_code")
                                     : FieldSources::mapping_key(QStringLiteral("tax.exemptions.%1.code").arg(group.category));
        // Either a reason text or a reason code counts as a stated exemption.
        const bool has_reason = !blank(group.exemption_reason) || !blank(group.exemption_code);
        if (category->exemption == Exemption::Required && !has_reason) {
            findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) verlangt einen Befreiungsgrund – unter %3 eintragen")
                                        .arg(category->code, category->name, reason_key),
                                    {category->rule(u"10")}};
        }
        if (category->exemption == Exemption::Forbidden && has_reason) {
            findings << RuleFinding{QStringLiteral("Steuerkategorie %1 (%2) darf keinen Befreiungsgrund tragen – %3 und %4 leeren")
                                        .arg(category->code, category->name, reason_key, code_key),
                                    {category->rule(u"10")}};
        }
    }
}

void not_subject_alone(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    QStringList others = used_categories(invoice);
    // removeOne fails when O is not in use; an empty remainder means O stands alone. Either way
    // there is nothing to report.
    if (!others.removeOne(NOT_SUBJECT) || others.isEmpty()) {
        return;
    }
    // BR-O-11 always applies here; BR-O-12 to BR-O-14 are added only when a line, discount or
    // surcharge actually carries another category.
    QStringList ids{QStringLiteral("BR-O-11")};
    for (const LineItem& line : invoice.line_items) {
        if (category_of(invoice, line) != NOT_SUBJECT) {
            add_once(ids, QStringLiteral("BR-O-12"));
        }
    }
    for (const AllowanceCharge& allowance_charge : invoice.allowances_charges) {
        if (category_of(invoice, allowance_charge) != NOT_SUBJECT) {
            add_once(ids, allowance_charge.is_charge ? QStringLiteral("BR-O-14") : QStringLiteral("BR-O-13"));
        }
    }
    findings << RuleFinding{QStringLiteral("Nicht steuerbare Umsätze (Steuerkategorie O) dürfen nicht mit anderen "
                                           "Steuerkategorien (%1) in einer Rechnung stehen – getrennte Rechnungen "
                                           "schreiben oder %2 und %3 prüfen")
                                .arg(others.join(QStringLiteral(", ")), context.sources.column(u"vat_category"),
                                     FieldSources::mapping_key(u"tax.category")),
                            ids};
}

void intra_community_delivery(const RuleContext& context, Findings& findings)
{
    const Invoice& invoice = context.invoice;
    // Only invoices using category K need a delivery date or period.
    if (!used_categories(invoice).contains(QStringLiteral("K"))) {
        return;
    }
    // Neither file states a delivery date the invoice does not have.
    const bool stated = invoice.delivery_date || invoice.period_start || invoice.period_end;
    // Any one of delivery date, period start or period end is enough.
    if (!stated) {
        findings << RuleFinding{QStringLiteral("Innergemeinschaftliche Lieferung ohne Lieferdatum oder Leistungszeitraum – "
                                               "%1 oder %2 füllen")
                                    .arg(context.sources.field(u"delivery_date"), context.sources.field(u"period_start")),
                                {QStringLiteral("BR-IC-11")}};
    }
}

}  // namespace tabulon
