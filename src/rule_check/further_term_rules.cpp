/*
 * Checks four optional parts of an invoice and adds a RuleFinding, with its German message and
 * rule id, when a part is filled inconsistently. The parts are the VAT point, a separate VAT
 * currency, the tax representative and item classification lists. Each function reads only
 * context.invoice and appends to findings; none clears or reads earlier findings, so they can run
 * in any order. Each message uses context.sources or FieldSources::setting to name the cell,
 * column or setting to correct.
 */
#include "rule_check/further_term_rules.h"

#include "rule_check/rule_text.h"

#include <QSet>

namespace tabulon {

namespace {

// UNTDID 7143, the lists an item may be classified under.
bool known_classification_list(const QString& list_id)
{
    // The set is built once, on the first call, by an immediately invoked lambda. Later calls only
    // look it up.
    static const QSet<QString> lists = [] {
        QSet<QString> codes;
        const QString all = QStringLiteral(
            "AA AB AC AD AE AF AG AH AI AJ AK AL AM AN AO AP AQ AR AS AT AU AV AW AX AY AZ BA BB BC BD BE BF BG BH BI "
            "BJ BK BL BM BN BO BP BQ BR BS BT BU BV BW BX BY BZ CC CG CL CR CV DR DW EC EF EMD EN FS GB GN GMN GS HS IB "
            "IN IS IT IZ MA MF MN MP NB ON PD PL PO PPI PV QS RC RN RU RY SA SG SK SN SRS SRT SRU SRV SRW SRX SRY SRZ SS "
            "SSA SSB SSC SSD SSE SSF SSG SSH SSI SSJ SSK SSL SSM SSN SSO SSP SSQ SSR SSS SST SSU SSV SSW SSX SSY SSZ ST "
            "STA STB STC STD STE STF STG STH STI STJ STK STL STM STN STO STP STQ STR STS STT STU STV STW STX STY STZ SUA "
            "SUB SUC SUD SUE SUF SUG SUH SUI SUJ SUK SUL SUM TG TSN TSO TSP TSQ TSR TSS TST TSU UA UP VN VP VS VX ZZZ");
        // Every blank-separated token becomes one entry; the string has no doubled blanks, so no
        // empty code is inserted.
        for (const QString& code : all.split(u' ')) {
            codes.insert(code);
        }
        return codes;
    }();
    // Surrounding whitespace is ignored, so " HS " is treated like "HS"; the comparison is
    // case-sensitive.
    return lists.contains(list_id.trimmed());
}

}  // namespace

void vat_point_date(const RuleContext& context, QList<RuleFinding>& findings)
{
    // Only the combination is reported. A date alone, a code alone or neither passes.
    if (context.invoice.tax_point_date && !blank(context.invoice.tax_point_code)) {
        findings << RuleFinding{QStringLiteral("Steuerzeitpunkt als Datum (%1) und als Code (%2) angegeben – nur eines "
                                               "davon füllen")
                                    .arg(context.sources.field(u"tax_point_date"), context.sources.field(u"tax_point_code")),
                                {QStringLiteral("BR-CO-03")}};
    }
}

void vat_currency(const RuleContext& context, QList<RuleFinding>& findings)
{
    const Invoice& invoice = context.invoice;
    // Fires only when a tax currency is given and differs from the invoice currency, and the VAT
    // total in that currency is missing. A tax currency equal to the invoice currency needs no
    // second total.
    if (!blank(invoice.tax_currency) && invoice.tax_currency != invoice.currency && !invoice.tax_total_in_tax_currency) {
        findings << RuleFinding{QStringLiteral("Steuerwährung %1 ohne MwSt.-Betrag in dieser Währung – %2 füllen")
                                    .arg(invoice.tax_currency, context.sources.field(u"vat_amount_tax_currency")),
                                {QStringLiteral("BR-53")}};
    }
}

void tax_representative(const RuleContext& context, QList<RuleFinding>& findings)
{
    const Party& representative = context.invoice.tax_representative;
    // Without a representative name nothing else about the representative is checked.
    if (blank(representative.name)) {
        return;
    }
    // The VAT id and the country are checked independently, so one representative can produce two
    // findings.
    if (blank(representative.tax_id)) {
        findings << RuleFinding{QStringLiteral("Steuerlicher Vertreter ohne USt-IdNr. – unter %1 eintragen")
                                    .arg(FieldSources::setting(u"seller.tax_representative.tax_id")),
                                {QStringLiteral("BR-56")}};
    }
    if (blank(representative.country)) {
        findings << RuleFinding{QStringLiteral("Steuerlicher Vertreter ohne Land – unter %1 eintragen")
                                    .arg(FieldSources::setting(u"seller.tax_representative.country_code")),
                                {QStringLiteral("BR-20")}};
    }
}

void item_classifications(const RuleContext& context, QList<RuleFinding>& findings)
{
    for (const LineItem& line : context.invoice.line_items) {
        for (const ItemClassification& classification : line.classifications) {
            // Blank list ids are skipped. Each unknown list gives its own finding, so a line with
            // two unknown lists yields two.
            if (!blank(classification.list_id) && !known_classification_list(classification.list_id)) {
                findings << RuleFinding{QStringLiteral("Position %1: Klassifikationsliste „%2“ ist keine Liste nach UNTDID "
                                                       "7143 (z. B. STI, STL, HS, IB) – %3 prüfen")
                                            .arg(line.position, classification.list_id,
                                                 context.sources.column(u"classification_list")),
                                        {QStringLiteral("BR-CL-13")}};
            }
        }
    }
}

}  // namespace tabulon
