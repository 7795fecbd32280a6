#include "excel_reader/header_fields.h"

#include "excel_reader/cell_conversion.h"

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
    const QRegularExpressionMatch match = postcode_first.match(text);
    if (!match.hasMatch()) {
        return {QString(), text};
    }
    return {match.captured(1), match.captured(2).trimmed()};
}

Decimal rate_from(const CellValue& value)
{
    const Decimal rate = _to_decimal(value);
    // 0.19 in a percent-formatted cell means 19 %.
    return rate < Decimal(1) ? rate * Decimal(100) : rate;
}

}  // namespace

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

void _fill_seller(Invoice& invoice, const SellerConfig& seller)
{
    Party party;
    party.name = seller.name;
    party.street = seller.street;
    party.postcode = seller.postcode;
    party.city = seller.city;
    party.country = seller.country_code;
    party.tax_id = seller.tax_id;
    party.company_id = seller.company_id;
    party.contact = seller.contact_name;
    party.email = seller.contact_email;
    party.phone = seller.contact_phone;
    invoice.seller = party;
    invoice.iban = seller.iban;
    invoice.bic = seller.bic;
    invoice.bank = seller.bank_name;
}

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
    invoice.invoice_date = date(u"invoice_date");
    invoice.delivery_date = date(u"delivery_date");
    if (!invoice.delivery_date) {
        invoice.delivery_date = invoice.invoice_date;
    }
    invoice.due_date = date(u"due_date");
    invoice.order_reference = text(u"order_reference");
    invoice.leitweg_id = text(u"leitweg_id");
    invoice.payment_terms = text(u"payment_terms");

    invoice.buyer.name = text(u"buyer_name");
    invoice.buyer.street = text(u"buyer_street");
    invoice.buyer.email = text(u"buyer_email");
    invoice.buyer.tax_id = text(u"buyer_tax_id");
    const QString country = text(u"buyer_country");
    invoice.buyer.country = country.isEmpty() ? QStringLiteral("DE") : country;
    invoice.buyer.id = text(u"buyer_id");

    const CellValue postcode_city = lookup(u"buyer_postcode_city");
    if (is_set(postcode_city)) {
        const PostcodeCity split = split_postcode_city(postcode_city);
        invoice.buyer.postcode = split.postcode;
        invoice.buyer.city = split.city;
    } else {
        invoice.buyer.postcode = text(u"buyer_postcode");
        invoice.buyer.city = text(u"buyer_city");
    }

    const CellValue rate = lookup(u"vat_rate");
    if (!rate.is_empty()) {
        invoice.vat_rate = rate_from(rate);
    }

    invoice.net_total = decimal(u"net_total");
    invoice.vat_amount = decimal(u"vat_amount");
    invoice.gross_total = decimal(u"gross_total");
    return !rate.is_empty();
}

}  // namespace tabulon
