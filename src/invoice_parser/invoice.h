#pragma once

#include "invoice_parser/decimal.h"

#include <QDate>
#include <QList>
#include <QMap>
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
    // Seller only: the tax number (Steuernummer) given by the tax office.
    QString tax_number;
    QString company_id;
    QString id;
    QString contact;
    QString email;
    QString phone;
};

// A discount (allowance) or a surcharge (charge), on the whole invoice or on one line.
struct AllowanceCharge {
    bool is_charge = false;
    // The amount, never negative: whether it lowers or raises the total is `is_charge`.
    Decimal amount;
    // Base and percentage when the amount was given as a percentage of a base.
    std::optional<Decimal> base_amount;
    std::optional<Decimal> percentage;
    QString reason;
    QString reason_code;
    // Document level only: how the amount is taxed. An empty category means the invoice's
    // category; the reader always sets the rate.
    QString vat_category;
    Decimal vat_rate;
};

// Exemption reason text and code (VATEX) of one VAT category.
struct VatExemption {
    QString reason;
    QString code;
};

// A free-text note on the whole invoice (BT-22), with its UNTDID 4451 subject code or none.
struct DocumentNote {
    QString text;
    QString subject_code;
};

// Skonto: a discount for paying within a number of days, a percentage of the amount due or of a
// base amount given here.
struct CashDiscount {
    qint64 days = 0;
    Decimal percentage;
    std::optional<Decimal> base_amount;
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
    // Empty: the invoice's `vat_category`.
    QString vat_category;
    // Already taken into `line_total`.
    QList<AllowanceCharge> allowances_charges;
};

// The whole invoice, a plain value. Copies share nothing.
struct Invoice {
    QString invoice_number;
    // UNTDID 1001: 380 invoice, 381 credit note, 384 corrected invoice, 389 self-billed invoice,
    // 326 partial invoice, 875/876/877 partial, partial final and final construction invoice.
    QString type_code = QStringLiteral("380");
    // The earlier invoice that a credit note or correction refers to.
    QString preceding_invoice_number;
    OptionalDate preceding_invoice_date;
    OptionalDate invoice_date;
    OptionalDate delivery_date;
    OptionalDate due_date;
    QString order_reference;
    QString leitweg_id;
    QString contract_reference;
    QString project_reference;
    // The buyer's booking account for this invoice.
    QString buyer_accounting_reference;
    // The invoicing period (service period); either end may be absent.
    OptionalDate period_start;
    OptionalDate period_end;
    QList<DocumentNote> notes;
    QString payment_terms;
    std::optional<CashDiscount> cash_discount;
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
    // Reasons of the categories other than `vat_category` that lines or document allowances and
    // charges carry.
    QMap<QString, VatExemption> vat_exemptions;
    // Document level, in the order read; `net_total` is the sum of the lines before them.
    QList<AllowanceCharge> allowances_charges;
    // Paid before this invoice (down payments), and the rounding added to the amount due.
    Decimal prepaid_amount;
    Decimal rounding_amount;
    QStringList parse_warnings;
    // The worksheet the reader chose; Excel's print shows this sheet and no other.
    QString source_sheet;
};

}  // namespace tabulon
