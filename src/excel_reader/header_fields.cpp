/*
 * Turns cell values, looked up by field key, into the invoice header: dates, references, buyer,
 * payee, payment means, cash discount, VAT rate and totals. Values come from a FieldLookup that
 * gives a CellValue per key. A FieldLocation names where each key sits, so the German warnings
 * added to parse_warnings can point to the cell. fill_header_fields assigns in a fixed order: the
 * single period dates before the whole-period cell, the payee fields before their check, and
 * fill_further_fields last. Its result tells whether the VAT rate cell held anything.
 */
#include "excel_reader/header_fields.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/further_fields.h"
#include "excel_reader/mapping_form.h"
#include "excel_reader/period_text.h"
#include "invoice_parser/payment_code.h"

#include <QRegularExpression>

namespace tabulon {

namespace {

struct PostcodeCity {
    QString postcode;
    QString city;
};

// "12345 Berlin" or "12345\nBerlin": a German postcode in front; anything else is all city.
PostcodeCity split_postcode_city(const CellValue& value)
{
    // \s with Unicode properties so that a no-break space or a line break separates as well.
    static const QRegularExpression postcode_first(QStringLiteral("\\A([0-9]{5})\\s+(.*)"),
                                                   QRegularExpression::UseUnicodePropertiesOption);
    const QString text = _str(value);
    // Only five digits followed by at least one whitespace count as a postcode. "1234 Berlin" and
    // "12345Berlin" both stay whole as the city, with an empty postcode.
    const QRegularExpressionMatch match = postcode_first.match(text);
    if (!match.hasMatch()) {
        return {QString(), text};
    }
    return {match.captured(1), match.captured(2).trimmed()};
}

// A card number beyond this many digits is a full one, of which only the end may be written.
constexpr qsizetype MOST_CARD_DIGITS = 6;
// A number with fewer than four digits is still kept but warns; one with four to six digits is
// kept as it is.
constexpr qsizetype FEWEST_CARD_DIGITS = 4;

// Keeps only the digit characters, so spaces, dashes and masks such as "XXXX XXXX 1234" drop out
// and leave "1234".
QString digits_of(const QString& text)
{
    QString digits;
    for (const QChar c : text) {
        if (c.isDigit()) {
            digits += c;
        }
    }
    return digits;
}

// The payment fields: `payment_means_code` over the configured code (a text that names no way of
// paying warns and keeps it), `mandate_reference` and `debited_account` of a direct debit,
// `card_number` and `card_holder` of a card payment. Of a card number with more than six digits
// only the last four are kept, and one with fewer than four warns: an invoice may carry no more
// than the last digits.
void read_payment_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    PaymentMeans& means = invoice.payment_means;
    const QString given = _str(lookup(u"payment_means_code"));
    if (!given.isEmpty()) {
        // An empty result means the text names no known way of paying. The code already in the
        // invoice, set from the configuration by _fill_seller, then stays and is named in the
        // warning.
        const QString code = payment_means_code(given);
        if (code.isEmpty()) {
            invoice.parse_warnings << QStringLiteral("Zahlungsart „%1“ in %2 ist unbekannt – die eRechnung nennt die "
                                                     "Zahlungsart %3 aus der Konfiguration.")
                                          .arg(given, location(u"payment_means_code"), means.code);
        } else {
            means.code = code;
        }
    }
    means.mandate_reference = _str(lookup(u"mandate_reference"));
    // Spaces are removed, so "DE12 3456" becomes "DE123456".
    means.debited_account = _str(lookup(u"debited_account")).remove(u' ');
    means.card_holder = _str(lookup(u"card_holder"));
    const QString card = digits_of(_str(lookup(u"card_number")));
    // For example, 16 digits "1234567812345678" keep "5678" and warn. Five digits stay whole, and
    // three digits stay but warn.
    if (card.size() > MOST_CARD_DIGITS) {
        means.card_number = card.right(FEWEST_CARD_DIGITS);
        invoice.parse_warnings << QStringLiteral("Kartennummer in %1 ist vollständig – in die eRechnung kommen nur die "
                                                 "letzten %2 Ziffern (…%3); bitte in Excel nur diese eintragen.")
                                      .arg(location(u"card_number"), QString::number(FEWEST_CARD_DIGITS),
                                           means.card_number);
    } else {
        means.card_number = card;
        if (!card.isEmpty() && card.size() < FEWEST_CARD_DIGITS) {
            invoice.parse_warnings << QStringLiteral("Kartennummer in %1 hat weniger als %2 Ziffern – bitte die "
                                                     "letzten 4 bis 6 Ziffern der Karte eintragen.")
                                          .arg(location(u"card_number"), QString::number(FEWEST_CARD_DIGITS));
        }
    }
}

// The files name a payee by its name; its identifiers alone name nobody and are left out, which
// the user should know.
void note_payee_without_name(Invoice& invoice, const FieldLocation& location)
{
    const Payee& payee = invoice.payee;
    // A name made only of spaces counts as missing.
    if (!payee.name.trimmed().isEmpty()) {
        return;
    }
    QStringList given;
    if (!payee.id.trimmed().isEmpty()) {
        given << QStringLiteral("„%1“ (%2, %3)").arg(payee.id, mapping_field_name(u"payee_id"), location(u"payee_id"));
    }
    if (!payee.company_id.trimmed().isEmpty()) {
        given << QStringLiteral("„%1“ (%2, %3)")
                     .arg(payee.company_id, mapping_field_name(u"payee_company_id"), location(u"payee_company_id"));
    }
    // Without any identifier there is nothing being left out, so no warning is given.
    if (given.isEmpty()) {
        return;
    }
    invoice.parse_warnings << QStringLiteral("Kein Name des Zahlungsempfängers – die eRechnung nennt keinen abweichenden "
                                             "Zahlungsempfänger und lässt %1 weg; %2 füllen, wenn an einen anderen als "
                                             "den Verkäufer gezahlt wird (BT-59)")
                                  .arg(given.join(QStringLiteral(" und ")), mapping_field_name(u"payee_name"));
}

// "z. Hd. Frau Berg" names the contact Frau Berg: the page puts its own "z. Hd." in front.
QString without_attention_prefix(const QString& contact)
{
    // Matches "z. Hd.", "z.Hd", "z Hd", "zu Händen" or "attn." at the very start, in any case,
    // followed by a colon or whitespace. "z. Hd. Frau Berg" gives "Frau Berg". "z. Hd.Frau" is
    // left unchanged, because a separator is required.
    static const QRegularExpression prefix(QStringLiteral("\\A(?:z(?:\\.\\s*|\\s+)Hd\\.?|zu\\s+Händen|attn\\.?)(?:\\s*:\\s*|\\s+)"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QString(contact).remove(prefix);
}

// A period written whole into one cell fills the ends that their own cells leave open.
void read_period_cell(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    const CellValue cell = lookup(u"period");
    // An empty or zero period cell is skipped without a warning.
    if (!is_set(cell)) {
        return;
    }
    const std::optional<PeriodRange> period = _to_period(cell);
    if (!period) {
        invoice.parse_warnings << QStringLiteral("Leistungszeitraum in %1 (%2) ist nicht lesbar – die eRechnung nennt "
                                                 "keinen; bitte z. B. „03.11.2025 – 07.11.2025“ oder „November 2025“ "
                                                 "eintragen.")
                                      .arg(location(u"period"), printed_form(cell));
        return;
    }
    // The period_start and period_end cells, read just before this in fill_header_fields, take
    // precedence. The whole-period cell fills only the missing ends, so a period_start cell plus
    // "November 2025" keeps that start and takes only the end from the period.
    if (!invoice.period_start) {
        invoice.period_start = period->start;
    }
    if (!invoice.period_end) {
        invoice.period_end = period->end;
    }
}

}  // namespace

// Gives a percentage. A text with "%" is taken as written; any other value whose magnitude is
// below 1 is a fraction and is multiplied by 100. So 0.19 gives 19, 19 stays 19, exactly 1 stays
// 1, -0.05 gives -5, and "0.5 %" stays 0.5.
Decimal percent_from(const CellValue& value)
{
    // No rate or discount comes to a thousand percent, so a point before three digits is a
    // decimal point here ("1.250" is 1.25 %).
    const Decimal rate = english_reading(value).value_or(_to_decimal(value));
    if (value.kind() == CellValue::Kind::Text && value.as_text().contains(u'%')) {
        return rate;
    }
    // 0.19 in a percent-formatted cell means 19 %.
    return rate.abs() < Decimal(1) ? rate * Decimal(100) : rate;
}

// Unlike is_empty, this treats zero, false and empty text as not set, so such cells trigger no
// warning, no cash discount and no combined postcode split. Dates, times and error values always
// count as set.
bool is_set(const CellValue& value)
{
    switch (value.kind()) {
    case CellValue::Kind::Empty: return false;
    case CellValue::Kind::Integer: return value.as_integer() != 0;
    case CellValue::Kind::Float: return value.as_double() != 0.0;
    case CellValue::Kind::Bool: return value.as_bool();
    case CellValue::Kind::Text: return !value.as_text().isEmpty();
    case CellValue::Kind::DateTime:
    case CellValue::Kind::Time:
    case CellValue::Kind::Error: return true;
    }
    return false;
}

// Replaces the seller party, the bank details and the payment means code with the configuration's
// values.
void _fill_seller(Invoice& invoice, const SellerConfig& seller)
{
    Party party;
    party.name = seller.name;
    party.street = seller.street;
    party.postcode = seller.postcode;
    party.city = seller.city;
    party.country = seller.country_code;
    party.tax_id = seller.tax_id;
    party.tax_number = seller.tax_number;
    party.company_id = seller.company_id;
    party.trading_name = seller.trading_name;
    party.address_line2 = seller.address_line2;
    party.address_line3 = seller.address_line3;
    party.subdivision = seller.subdivision;
    party.company_id_scheme = seller.company_id_scheme;
    party.legal_info = seller.legal_info;
    party.identifiers = seller.identifiers;
    party.electronic_address = seller.electronic_address;
    party.electronic_address_scheme = seller.electronic_address_scheme;
    party.contact = seller.contact_name;
    party.email = seller.contact_email;
    party.phone = seller.contact_phone;
    invoice.seller = party;
    invoice.iban = seller.iban;
    invoice.bic = seller.bic;
    invoice.bank = seller.bank_name;
    invoice.account_holder = seller.account_holder;
    invoice.further_accounts = seller.accounts;
    // With no main IBAN configured, the first further account becomes the main one and is taken
    // out of the list, so it is not named twice.
    if (invoice.iban.isEmpty() && !invoice.further_accounts.isEmpty()) {
        const PaymentAccount first = invoice.further_accounts.takeFirst();
        invoice.iban = first.iban;
        invoice.bic = first.bic;
        invoice.bank = first.bank;
        invoice.account_holder = first.holder;
    }
    // This is the code that read_payment_fields keeps when the sheet names an unknown way of
    // paying.
    invoice.payment_means.code = seller.payment_means_code;
    invoice.payment_means.creditor_id = seller.creditor_id;
    invoice.tax_representative = seller.tax_representative;
}

// The note names the fallback for the invoice and delivery dates; every other date key says that
// no date is given.
QString unreadable_date_note(QStringView field_key, const QString& location, const CellValue& value)
{
    QString instead = QStringLiteral("die eRechnung nennt dann keines");
    if (field_key == u"invoice_date") {
        instead = QStringLiteral("in der eRechnung stünde das heutige Datum");
    } else if (field_key == u"delivery_date") {
        instead = QStringLiteral("als Lieferdatum gilt das Rechnungsdatum");
    }
    return QStringLiteral("Datum in %1 (%2) ist nicht lesbar – %3; bitte ein Datum wie 15.01.2025 eintragen.")
        .arg(location, printed_form(value), instead);
}

bool fill_header_fields(Invoice& invoice, const FieldLookup& lookup, const FieldLocation& location)
{
    const auto text = [&lookup](QStringView key) { return _str(lookup(key)); };
    // Every date read goes through this lambda, so each unreadable set cell gets its own note with
    // its location.
    const auto date = [&](QStringView key) {
        const CellValue value = lookup(key);
        const OptionalDate parsed = _to_date(value);
        if (!parsed && is_set(value)) {
            invoice.parse_warnings << unreadable_date_note(key, location(key), value);
        }
        return parsed;
    };
    const auto decimal = [&lookup](QStringView key) { return _to_decimal(lookup(key)); };

    invoice.invoice_number = text(u"invoice_number");
    // Settled by _apply_document_type once the mapping's fixed type is known.
    invoice.type_code = text(u"document_type");
    invoice.preceding_invoice_number = text(u"preceding_invoice_number");
    invoice.preceding_invoice_date = date(u"preceding_invoice_date");
    invoice.invoice_date = date(u"invoice_date");
    invoice.delivery_date = date(u"delivery_date");
    invoice.due_date = date(u"due_date");
    invoice.order_reference = text(u"order_reference");
    invoice.leitweg_id = text(u"leitweg_id");
    invoice.contract_reference = text(u"contract_reference");
    invoice.project_reference = text(u"project_reference");
    invoice.buyer_accounting_reference = text(u"buyer_accounting_reference");
    invoice.period_start = date(u"period_start");
    invoice.period_end = date(u"period_end");
    read_period_cell(invoice, lookup, location);
    const QString note = text(u"note");
    if (!note.isEmpty()) {
        // The subject code is read only together with a note text; a subject code on its own is
        // dropped.
        invoice.notes.append({note, text(u"note_subject_code")});
    }
    invoice.payment_terms = text(u"payment_terms");
    // Cell texts are trimmed, but a cash-discount line must end with a line break.
    if (invoice.payment_terms.contains(QStringLiteral("#SKONTO#")) && !invoice.payment_terms.endsWith(u'\n')) {
        invoice.payment_terms += u'\n';
    }
    const CellValue skonto_days = lookup(u"skonto_days");
    const CellValue skonto_percent = lookup(u"skonto_percent");
    // A cash discount needs both days and percent to be set. For example, 14 and 0.02 give 14 days
    // at 2 %. The percent and an optional base are made positive, and the base is taken only when
    // its cell is set.
    if (is_set(skonto_days) && is_set(skonto_percent)) {
        CashDiscount discount;
        discount.days = _to_decimal(skonto_days).to_int64();
        discount.percentage = percent_from(skonto_percent).abs();
        const CellValue base = lookup(u"skonto_base");
        if (is_set(base)) {
            discount.base_amount = _to_decimal(base).abs();
        }
        invoice.cash_discount = discount;
    }

    invoice.buyer.name = text(u"buyer_name");
    invoice.buyer.street = text(u"buyer_street");
    invoice.buyer.contact = without_attention_prefix(text(u"buyer_contact"));
    invoice.buyer.email = text(u"buyer_email");
    invoice.buyer.tax_id = text(u"buyer_tax_id");
    const QString country = text(u"buyer_country");
    // An empty buyer country becomes "DE".
    invoice.buyer.country = country.isEmpty() ? QStringLiteral("DE") : country;
    invoice.buyer.id = text(u"buyer_id");
    invoice.buyer.identifier = text(u"buyer_identifier");
    invoice.buyer.identifier_scheme = text(u"buyer_identifier_scheme");
    invoice.payee.name = text(u"payee_name");
    invoice.payee.id = text(u"payee_id");
    invoice.payee.company_id = text(u"payee_company_id");
    // Runs after all three payee fields are assigned, because it checks them together.
    note_payee_without_name(invoice, location);
    read_payment_fields(invoice, lookup, location);

    const CellValue postcode_city = lookup(u"buyer_postcode_city");
    // When set, the combined postcode-and-city cell wins, and the separate postcode and city keys
    // are not read at all.
    if (is_set(postcode_city)) {
        const PostcodeCity split = split_postcode_city(postcode_city);
        invoice.buyer.postcode = split.postcode;
        invoice.buyer.city = split.city;
    } else {
        invoice.buyer.postcode = text(u"buyer_postcode");
        invoice.buyer.city = text(u"buyer_city");
    }

    const CellValue rate = lookup(u"vat_rate");
    // Uses is_empty rather than is_set, so a rate of 0 still counts as a rate read and makes the
    // function return true.
    if (!rate.is_empty()) {
        invoice.vat_rate = percent_from(rate);
    }

    invoice.net_total = decimal(u"net_total");
    invoice.vat_amount = decimal(u"vat_amount");
    invoice.gross_total = decimal(u"gross_total");
    invoice.prepaid_amount = decimal(u"prepaid_amount");
    invoice.rounding_amount = decimal(u"rounding_amount");
    // Called last, so its set_if keys can only overwrite a value set above when their cell holds
    // text.
    fill_further_fields(invoice, lookup, location);
    return !rate.is_empty();
}

}  // namespace tabulon
