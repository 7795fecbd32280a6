#pragma once

#include "invoice_parser/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tabulon {

// A calendar date, or no date at all.
using OptionalDate = std::optional<QDate>;

// Seller or buyer of an invoice.
struct Party {
    QString name;
    QString street;
    QString postcode;
    QString city;
    QString country = QStringLiteral("DE");
    QString tax_id;
    QString company_id;
    QString id;
    QString contact;
    QString email;
    QString phone;
};

// One invoice line.
struct LineItem {
    LineItem(int position_, Decimal quantity_, QString unit_, QString article_id_, QString description_,
             Decimal unit_price_, Decimal line_total_, Decimal vat_rate_ = Decimal(19))
        : position(position_)
        , quantity(quantity_)
        , unit(std::move(unit_))
        , article_id(std::move(article_id_))
        , description(std::move(description_))
        , unit_price(unit_price_)
        , line_total(line_total_)
        , vat_rate(vat_rate_)
    {
    }

    int position;
    Decimal quantity;
    QString unit;
    QString article_id;
    QString description;
    Decimal unit_price;
    Decimal line_total;
    Decimal vat_rate;
};

// The whole invoice, a plain value. Copies share nothing.
struct Invoice {
    QString invoice_number;
    OptionalDate invoice_date;
    OptionalDate delivery_date;
    OptionalDate due_date;
    QString order_reference;
    QString leitweg_id;
    QString payment_terms;
    QString currency = QStringLiteral("EUR");
    Party seller;
    Party buyer;
    QString iban;
    QString bic;
    QString bank;
    QList<LineItem> line_items;
    Decimal net_total;
    Decimal vat_amount;
    Decimal vat_rate = Decimal(19);
    Decimal gross_total;
    QString vat_category = QStringLiteral("S");
    QString vat_exemption_reason;
    QString vat_exemption_code;
    QStringList parse_warnings;
    // The worksheet the reader chose; Excel's print shows this sheet and no other.
    QString source_sheet;
};

}  // namespace tabulon
