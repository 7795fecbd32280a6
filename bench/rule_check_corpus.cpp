// Writes a corpus for comparing the rule check with the official checker: the complete invoice
// of each usable VAT category, and copies of it with one rule broken each, as the UBL and the
// CII file the generators write, next to the rule ids our rule check reports for each syntax.
//
//     rule_check_corpus OUTPUT_FOLDER
//
// For every case NAME: NAME.ubl.xml, NAME.cii.xml, NAME.ubl.rules, NAME.cii.rules (one rule id a
// line, empty when the rule check is silent). bench/rule_check_agreement runs it.

#include "cii_xml/cii_generator.h"
#include "invoice_parser/vat_breakdown.h"
#include "rule_check/rule_check.h"
#include "xrechnung/xrechnung_generator.h"

#include "../tests/support/invoice_fixtures.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <functional>
#include <vector>

namespace {

using namespace tabulon;
using test::dec;
using test::make_mixed_rates;
using test::make_one_line_intra_community;
using test::negate_amounts;
using test::refer_back;
using test::vat_per_group;

// Each case names the four output files, picks the VAT category that base_invoice starts from, and
// holds the change applied afterwards to break one rule, or no rule for the clean_ cases.
struct CorpusCase {
    const char* name;
    const char* category;
    std::function<void(Invoice&)> change;
};

// Only S, AE and E are built by complete_invoice directly. Every other category, such as Z, X, G,
// K, O or L, starts from the E invoice and only has its category relabelled, so it keeps E's
// exemption data unless the change edits it.
Invoice base_invoice(const QString& category)
{
    Invoice invoice = test::complete_invoice(category == u"S" || category == u"AE" || category == u"E"
                                                 ? category
                                                 : QStringLiteral("E"));
    // Every case carries this routing id. leitweg_check_digit changes only its last character, so
    // any finding it draws comes from that character alone.
    invoice.leitweg_id = QStringLiteral("991-33333TEST-33");
    invoice.vat_category = category;
    // The Z invoice is built from E, so it would otherwise carry E's exemption reason;
    // z_with_reason puts a reason back on purpose.
    if (category == u"Z") {
        invoice.vat_exemption_reason.clear();
    }
    return invoice;
}

// The change for cases that keep the invoice exactly as base_invoice built it, used by the clean
// category cases and by unknown_category.
void nothing(Invoice&) {}

// Replaces the whole payment means with eight fields, the last four empty. The direct_debit_no_*
// cases call this first and then clear one field, so each differs from direct_debit by that one
// field only.
void direct_debit(Invoice& invoice)
{
    invoice.payment_means = {QStringLiteral("59"), QStringLiteral("MANDAT-0815"), QStringLiteral("DE98ZZZ09999999999"),
                             QStringLiteral("DE02120300000000202051"), {}, {}, {}, {}};
}

// Built once on the first call and kept for the process. Names become file stems, so a repeated
// name would make the later case overwrite the earlier one's files.
const std::vector<CorpusCase>& cases()
{
    static const std::vector<CorpusCase> all{
        {"clean_S", "S", nothing},
        {"clean_AE", "AE", nothing},
        {"clean_E", "E", nothing},
        {"clean_Z", "Z", nothing},
        {"no_number", "S", [](Invoice& i) { i.invoice_number.clear(); }},
        {"no_date", "S", [](Invoice& i) { i.invoice_date.reset(); }},
        {"no_seller_name", "S", [](Invoice& i) { i.seller.name.clear(); }},
        {"no_buyer_name", "S", [](Invoice& i) { i.buyer.name.clear(); }},
        {"no_seller_city", "S", [](Invoice& i) { i.seller.city.clear(); }},
        {"no_seller_postcode", "S", [](Invoice& i) { i.seller.postcode.clear(); }},
        {"no_buyer_city", "S", [](Invoice& i) { i.buyer.city.clear(); }},
        {"no_buyer_postcode", "S", [](Invoice& i) { i.buyer.postcode.clear(); }},
        {"buyer_country_word", "S", [](Invoice& i) { i.buyer.country = QStringLiteral("Deutschland"); }},
        {"seller_country_lower", "S", [](Invoice& i) { i.seller.country = QStringLiteral("de"); }},
        {"no_seller_contact",
         "S",
         [](Invoice& i) {
             // All three contact fields go at once here; the next three cases each clear just one
             // of them.
             i.seller.contact.clear();
             i.seller.phone.clear();
             i.seller.email.clear();
         }},
        {"no_contact_name", "S", [](Invoice& i) { i.seller.contact.clear(); }},
        {"no_contact_phone", "S", [](Invoice& i) { i.seller.phone.clear(); }},
        {"no_contact_email", "S", [](Invoice& i) { i.seller.email.clear(); }},
        {"short_phone", "S", [](Invoice& i) { i.seller.phone = QStringLiteral("12"); }},
        {"seller_email_form", "S", [](Invoice& i) { i.seller.email = QStringLiteral("rechnung.mueller.de"); }},
        {"buyer_email_form", "S", [](Invoice& i) { i.buyer.email = QStringLiteral("einkauf(at)koeln.de"); }},
        {"leitweg_check_digit", "S", [](Invoice& i) { i.leitweg_id = QStringLiteral("991-33333TEST-34"); }},
        {"seller_vat_id_prefix", "S", [](Invoice& i) { i.seller.tax_id = QStringLiteral("12/345/67890"); }},
        {"buyer_vat_id_prefix", "S", [](Invoice& i) { i.buyer.tax_id = QStringLiteral("123456789"); }},
        {"no_seller_vat_id", "S", [](Invoice& i) { i.seller.tax_id.clear(); }},
        {"no_seller_identifier",
         "S",
         [](Invoice& i) {
             // Both seller identifiers are removed; no_seller_vat_id clears only the VAT id and
             // keeps the company id.
             i.seller.tax_id.clear();
             i.seller.company_id.clear();
         }},
        {"no_iban", "S", [](Invoice& i) { i.iban.clear(); }},
        {"direct_debit", "S", [](Invoice& i) { direct_debit(i); }},
        {"direct_debit_no_creditor_id",
         "S",
         [](Invoice& i) {
             // Starts from the full direct debit and removes only the creditor id.
             direct_debit(i);
             i.payment_means.creditor_id.clear();
         }},
        {"direct_debit_no_debited_account",
         "S",
         [](Invoice& i) {
             // Starts from the full direct debit and removes only the debited account.
             direct_debit(i);
             i.payment_means.debited_account.clear();
         }},
        {"direct_debit_no_seller_iban",
         "S",
         [](Invoice& i) {
             // Starts from the full direct debit and removes only the seller's own IBAN, so the
             // direct debit data itself stays complete.
             direct_debit(i);
             i.iban.clear();
         }},
        {"card", "S", [](Invoice& i) { i.payment_means = {QStringLiteral("54"), {}, {}, {}, QStringLiteral("4711"), {}, {}, {}}; }},
        {"card_no_number", "S", [](Invoice& i) { i.payment_means.code = QStringLiteral("54"); }},
        {"iban_check_digit", "S", [](Invoice& i) { i.iban = QStringLiteral("DE88 3704 0044 0532 0130 00"); }},
        {"no_due_date_no_terms",
         "S",
         [](Invoice& i) {
             // Due date and payment terms are both gone while the delivery date stays; the next
             // case also drops the delivery date.
             i.due_date.reset();
             i.payment_terms.clear();
         }},
        {"no_due_date_no_terms_no_delivery",
         "S",
         [](Invoice& i) {
             // The same as the case above, with the delivery date removed as well.
             i.due_date.reset();
             i.payment_terms.clear();
             i.delivery_date.reset();
         }},
        {"unknown_category", "X", nothing},
        {"standard_rate_zero",
         "S",
         [](Invoice& i) {
             // The category stays S while the header rate, the VAT amount and every line rate
             // become zero.
             i.vat_rate = Decimal(0);
             i.vat_amount = dec("0.00");
             for (LineItem& line : i.line_items) {
                 line.vat_rate = Decimal(0);
             }
         }},
        {"lines_not_net", "S", [](Invoice& i) { i.net_total = dec("210.00"); i.vat_amount = dec("39.90"); }},
        {"vat_not_net_times_rate", "S", [](Invoice& i) { i.vat_amount = dec("40.00"); }},
        {"vat_half_cent", "S",
         [](Invoice& i) {
             // 0.30 at 15 %: 0.045, a tie that half-even and half-up round apart.
             i.line_items.removeLast();
             // The first line is rewritten as one piece of 0.30 at 15 %, and the totals below
             // describe that single line.
             i.line_items[0] = LineItem(1, Decimal(1), QStringLiteral("Stk"), QString(), QStringLiteral("Klein"),
                                        dec("0.30"), dec("0.30"), Decimal(15));
             i.vat_rate = Decimal(15);
             i.net_total = dec("0.30");
             // 0.045 rounded half-even gives 0.04 because 4 is even; half-up would give 0.05.
             i.vat_amount = dec("0.04");
         }},
        {"line_no_description", "S", [](Invoice& i) { i.line_items[0].description.clear(); }},
        {"negative_price",
         "S",
         [](Invoice& i) {
             // Price and quantity are both negated, so their product stays positive, while each
             // field on its own is negative.
             i.line_items[0].unit_price = dec("-12.50");
             i.line_items[0].quantity = Decimal(-3);
         }},
        {"ae_no_buyer_vat_id", "AE", [](Invoice& i) { i.buyer.tax_id.clear(); }},
        {"ae_buyer_registration_instead", "AE",
         [](Invoice& i) {
             // The buyer VAT id is removed and a registration number is set in its place.
             i.buyer.tax_id.clear();
             i.buyer.company_id = QStringLiteral("HRB 999");
         }},
        {"ae_no_reason",
         "AE",
         [](Invoice& i) {
             // Both the exemption code and the reason text are emptied for AE.
             i.vat_exemption_code.clear();
             i.vat_exemption_reason.clear();
         }},
        {"e_no_reason", "E", [](Invoice& i) { i.vat_exemption_reason.clear(); }},
        {"z_with_reason", "Z", [](Invoice& i) { i.vat_exemption_reason = QStringLiteral("Nullsatz"); }},
        {"g_export", "G",
         [](Invoice& i) {
             // G is built from the E invoice, so the reason and code are replaced here.
             i.vat_exemption_reason = QStringLiteral("Steuerfreie Ausfuhrlieferung");
             i.vat_exemption_code = QStringLiteral("VATEX-EU-G");
         }},
        {"g_no_seller_vat_id", "G",
         [](Invoice& i) {
             // This uses the same reason as g_export but no code, and the seller VAT id is
             // cleared.
             i.vat_exemption_reason = QStringLiteral("Steuerfreie Ausfuhrlieferung");
             i.seller.tax_id.clear();
         }},
        {"clean_mixed", "S", make_mixed_rates},
        {"clean_credit_note", "S", [](Invoice& i) { refer_back(i, "381"); }},
        {"clean_correction_negative", "S",
         [](Invoice& i) {
             refer_back(i, "384");
             negate_amounts(i);
         }},
        {"clean_seller_tax_number_only", "S",
         [](Invoice& i) {
             i.seller.tax_id.clear();
             i.seller.tax_number = QStringLiteral("12/345/67890");
         }},
        {"clean_k_line", "S", make_one_line_intra_community},
        {"clean_no_leitweg_cii_contact", "S",
         [](Invoice& i) {
             i.leitweg_id.clear();
             i.seller.phone.clear();
         }},
        {"mixed_vat_of_one_rate", "S",
         [](Invoice& i) {
             // The mixed-rates total VAT is overwritten with a fixed amount instead of the
             // per-group sum.
             make_mixed_rates(i);
             i.vat_amount = dec("36.68");
         }},
        {"mixed_vat_off_by_cents", "S",
         [](Invoice& i) {
             make_mixed_rates(i);
             // Shifts whatever total make_mixed_rates computed by five cents, leaving the groups
             // unchanged.
             i.vat_amount += dec("0.05");
         }},
        {"two_rates_vat_rounded_half_up", "S",
         [](Invoice& i) {
             // Only the first line moves to 7 %, while the header rate stays. The total VAT is set
             // to a fixed value instead of being recomputed.
             i.line_items[0].vat_rate = Decimal(7);
             i.vat_amount = dec("33.51");
         }},
        {"line_standard_rate_zero", "S", [](Invoice& i) { i.line_items[0].vat_rate = Decimal(); vat_per_group(i); }},
        {"line_unknown_category", "S", [](Invoice& i) { i.line_items[0].vat_category = QStringLiteral("X"); }},
        {"allowance_no_reason", "S",
         [](Invoice& i) {
             // Index 2 is edited by the charge cases below, so the mixed-rates fixture must
             // provide at least three document-level entries.
             make_mixed_rates(i);
             i.allowances_charges[0].reason.clear();
             i.allowances_charges[0].reason_code.clear();
         }},
        {"charge_no_reason", "S",
         [](Invoice& i) {
             make_mixed_rates(i);
             i.allowances_charges[2].reason.clear();
             i.allowances_charges[2].reason_code.clear();
         }},
        {"allowance_unknown_code", "S", [](Invoice& i) { make_mixed_rates(i); i.allowances_charges[0].reason_code = QStringLiteral("99"); }},
        {"charge_unknown_code", "S", [](Invoice& i) { make_mixed_rates(i); i.allowances_charges[2].reason_code = QStringLiteral("VERSAND"); }},
        {"allowance_off_its_percentage", "S",
         [](Invoice& i) {
             // Changes only the amount, keeping its base and percentage, and then recomputes the
             // VAT groups so only the amount-versus-percentage relation breaks.
             make_mixed_rates(i);
             i.allowances_charges[1].amount = dec("20.00");
             vat_per_group(i);
         }},
        {"allowance_standard_rate_zero", "S",
         [](Invoice& i) {
             make_mixed_rates(i);
             // An empty rate on an S allowance. vat_per_group runs afterwards so the totals stay
             // consistent with it.
             i.allowances_charges[1].vat_rate = Decimal();
             vat_per_group(i);
         }},
        {"charge_standard_rate_zero", "S",
         [](Invoice& i) {
             make_mixed_rates(i);
             // The same as above for the entry at index 2.
             i.allowances_charges[2].vat_rate = Decimal();
             vat_per_group(i);
         }},
        {"line_allowance_no_reason", "S", [](Invoice& i) { make_mixed_rates(i); i.line_items[0].allowances_charges[0].reason.clear(); }},
        {"line_charge_no_reason", "S",
         [](Invoice& i) {
             // The line allowance becomes a charge. The line total, net total and document
             // allowance are then reset so that only the missing reason remains.
             make_mixed_rates(i);
             i.line_items[0].allowances_charges[0].is_charge = true;
             i.line_items[0].allowances_charges[0].reason.clear();
             i.line_items[0].line_total = dec("40.00");
             i.net_total = dec("202.50");
             i.allowances_charges[0].base_amount = dec("40.00");
             // 4.00 on a base of 40.00 is 10 %, keeping the document allowance consistent with its
             // new base.
             i.allowances_charges[0].amount = dec("4.00");
             vat_per_group(i);
         }},
        {"allowance_fraction_of_cent", "S",
         [](Invoice& i) {
             make_mixed_rates(i);
             // Three decimals, 5.955, so the amount is not a whole number of cents. The VAT groups
             // are then recomputed from it.
             i.allowances_charges[2].amount = dec("5.955");
             vat_per_group(i);
         }},
        {"prepaid_fraction_of_cent", "S", [](Invoice& i) { make_mixed_rates(i); i.prepaid_amount = dec("50.005"); }},
        {"o_mixed_with_s", "S",
         [](Invoice& i) {
             // The second line becomes not subject to VAT next to S lines. Its exemption is keyed
             // by category O, and the VAT groups are recomputed.
             i.line_items[1].vat_category = QStringLiteral("O");
             i.line_items[1].vat_rate = Decimal();
             i.vat_exemptions.insert(QStringLiteral("O"), {QStringLiteral("Nicht steuerbar"), QStringLiteral("VATEX-EU-O")});
             vat_per_group(i);
         }},
        {"o_no_registration", "O",
         [](Invoice& i) {
             // A whole-document O invoice with a reason but no seller company id.
             i.vat_exemption_reason = QStringLiteral("Nicht steuerbar");
             i.seller.company_id.clear();
         }},
        {"k_line_no_buyer_vat_id", "S", [](Invoice& i) { make_one_line_intra_community(i); i.buyer.tax_id.clear(); }},
        {"k_line_no_reason", "S", [](Invoice& i) { make_one_line_intra_community(i); i.vat_exemptions.clear(); }},
        {"k_no_delivery_date", "K",
         [](Invoice& i) {
             // The same K setup as k_intra_community, but without a delivery date.
             i.vat_exemption_code = QStringLiteral("VATEX-EU-IC");
             i.buyer.tax_id = QStringLiteral("ATU12345678");
             i.delivery_date.reset();
         }},
        {"e_with_vat", "E", [](Invoice& i) { i.vat_amount = dec("5.00"); }},
        {"credit_note_negative", "S",
         [](Invoice& i) {
             // A credit note type with negated amounts, unlike clean_credit_note, which keeps them
             // positive.
             refer_back(i, "381");
             negate_amounts(i);
         }},
        {"mixed_lines_not_net", "S", [](Invoice& i) { make_mixed_rates(i); i.net_total = dec("207.50"); vat_per_group(i); }},
        {"credit_note_no_due_date_no_terms", "S",
         [](Invoice& i) {
             // A credit note with no due date, no payment terms and no delivery date.
             refer_back(i, "381");
             i.due_date.reset();
             i.payment_terms.clear();
             i.delivery_date.reset();
         }},
        {"clean_correction_negative_no_terms", "S",
         [](Invoice& i) {
             // clean_correction_negative without a due date or payment terms; the delivery date
             // stays.
             refer_back(i, "384");
             negate_amounts(i);
             i.due_date.reset();
             i.payment_terms.clear();
         }},
        {"clean_o_with_charge", "O",
         [](Invoice& i) {
             i.vat_exemption_reason = QStringLiteral("Nicht steuerbar");
             // The charge has an empty VAT category on an O invoice. The gross total is recomputed
             // from monetary_totals so it includes the added 10.00.
             AllowanceCharge charge = test::allowance_charge(true, "10.00", "Versand", "FC", Decimal());
             charge.vat_category.clear();
             i.allowances_charges << charge;
             i.gross_total = monetary_totals(i).grand_total;
         }},
        {"clean_L", "L",
         [](Invoice& i) {
             // L is built from E, so the reason is dropped here. The line rates, header rate and
             // VAT amount move to 7 %.
             i.vat_exemption_reason.clear();
             for (LineItem& line : i.line_items) {
                 line.vat_rate = Decimal(7);
             }
             i.vat_rate = Decimal(7);
             i.vat_amount = dec("14.00");
         }},
        {"l_with_reason", "L",
         [](Invoice& i) {
             // The same as clean_L but keeping the reason inherited from the E base.
             for (LineItem& line : i.line_items) {
                 line.vat_rate = Decimal(7);
             }
             i.vat_rate = Decimal(7);
             i.vat_amount = dec("14.00");
         }},
        {"clean_mixed_s_z", "S",
         [](Invoice& i) {
             // The second line becomes Z with an empty rate, and the VAT groups are recomputed to
             // split S and Z.
             i.line_items[1].vat_category = QStringLiteral("Z");
             i.line_items[1].vat_rate = Decimal();
             vat_per_group(i);
         }},
        {"skonto_with_comma", "S",
         [](Invoice& i) { i.payment_terms = QStringLiteral("Zahlbar in 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2,00#\n"); }},
        {"clean_skonto_typed", "S",
         [](Invoice& i) { i.payment_terms = QStringLiteral("Zahlbar in 30 Tagen.\n#SKONTO#TAGE=14#PROZENT=2.00#\n"); }},
        {"clean_skonto_fields", "S", [](Invoice& i) { i.cash_discount = CashDiscount{14, Decimal(2), std::nullopt}; }},
        {"period_ends_before_start", "S",
         [](Invoice& i) {
             // The document period ends before it starts.
             i.period_start = QDate(2025, 2, 28);
             i.period_end = QDate(2025, 2, 1);
         }},
        {"line_period_ends_before_start", "S",
         [](Invoice& i) {
             // The same reversed period, set on the first line only.
             i.line_items[0].period_start = QDate(2025, 2, 28);
             i.line_items[0].period_end = QDate(2025, 2, 1);
         }},
        {"clean_line_period", "S",
         [](Invoice& i) {
             // A line period in the right order, for comparison with the case above.
             i.line_items[0].period_start = QDate(2025, 2, 1);
             i.line_items[0].period_end = QDate(2025, 2, 28);
         }},
        {"clean_period_and_notes", "S",
         [](Invoice& i) {
             i.period_start = QDate(2025, 2, 1);
             i.period_end = QDate(2025, 2, 28);
             // One note has a subject code and one has an empty subject.
             i.notes << DocumentNote{QStringLiteral("Leistungszeitraum wie vereinbart"), QStringLiteral("AAI")}
                     << DocumentNote{QStringLiteral("Ohne Betreff"), QString()};
         }},
        {"note_subject_unknown", "S",
         [](Invoice& i) { i.notes << DocumentNote{QStringLiteral("Kleinunternehmer"), QStringLiteral("XYZ")}; }},
        {"note_subject_four_letters", "S",
         [](Invoice& i) { i.notes << DocumentNote{QStringLiteral("Kleinunternehmer"), QStringLiteral("AAIX")}; }},
        {"correction_without_preceding", "S", [](Invoice& i) { i.type_code = QStringLiteral("384"); }},
        {"preceding_date_only", "S", [](Invoice& i) { i.preceding_invoice_date = QDate(2025, 2, 1); }},
        {"document_type_debit_note", "S", [](Invoice& i) { i.type_code = QStringLiteral("383"); }},
        {"k_intra_community", "K",
         [](Invoice& i) {
             // The header category is K, with an exemption code and a buyer VAT id set.
             i.vat_exemption_code = QStringLiteral("VATEX-EU-IC");
             i.buyer.tax_id = QStringLiteral("ATU12345678");
         }},
        {"o_not_subject", "O",
         [](Invoice& i) {
             // A whole-document O invoice without a seller VAT id, unlike o_no_registration, which
             // keeps the VAT id and drops the company id.
             i.vat_exemption_reason = QStringLiteral("Nicht steuerbar");
             i.seller.tax_id.clear();
         }},
    };
    // The same vector is returned on every call.
    return all;
}

// Returns false if the file cannot be opened or fewer bytes are written. Empty bytes still create
// an empty file, which is what a silent rule check produces. QFile closes the file when it goes
// out of scope.
bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Each finding may carry several rule ids, and all of them are appended in finding order. For
// example, ids A and B give the bytes "A\nB\n", with a trailing newline; no findings give an empty
// array.
QByteArray rule_lines(const RuleCheck& check, const Invoice& invoice, InvoiceSyntax syntax)
{
    QStringList ids;
    for (const RuleFinding& finding : check.findings(invoice, syntax)) {
        ids << finding.rule_ids;
    }
    return ids.isEmpty() ? QByteArray() : (ids.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

}  // namespace

// The exit code is 2 for a wrong argument count and 1 for a folder or file that cannot be written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: rule_check_corpus OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    // The rule check and the UBL generator are built once and reused for every case.
    const RuleCheck check;
    const XRechnungGenerator ubl;
    for (const CorpusCase& c : cases()) {
        // A fresh invoice for each case, so no change leaks into the next case.
        Invoice invoice = base_invoice(QString::fromLatin1(c.category));
        c.change(invoice);
        const QString base = folder.filePath(QString::fromLatin1(c.name));
        // The && chain stops at the first failed write, so later files of that case are not
        // written. main then stops with the files of earlier cases already on disk.
        const bool written = write_file(base + QStringLiteral(".ubl.xml"), ubl.generate(invoice)) &&
                             write_file(base + QStringLiteral(".cii.xml"), generate_cii(invoice)) &&
                             write_file(base + QStringLiteral(".ubl.rules"), rule_lines(check, invoice, InvoiceSyntax::Ubl)) &&
                             write_file(base + QStringLiteral(".cii.rules"), rule_lines(check, invoice, InvoiceSyntax::Cii));
        if (!written) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(base));
            return 1;
        }
    }
    return 0;
}
