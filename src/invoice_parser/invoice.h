#pragma once

#include "invoice_parser/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace tabulon {

// A calendar date, or no date at all.
using OptionalDate = std::optional<QDate>;

// An identifier with the scheme it is issued under (ISO 6523 ICD such as 0088, or none).
struct SchemedId {
    QString id;
    QString scheme;
};

// Seller or buyer of an invoice; also the deliver-to place and a tax representative.
struct Party {
    QString name;
    // The name the party trades under, when it is not its registered name.
    QString trading_name;
    QString street;
    // Further address lines: c/o, building, floor.
    QString address_line2;
    QString address_line3;
    // Region, county or Bundesland.
    QString subdivision;
    QString postcode;
    QString city;
    QString country = QStringLiteral("DE");
    QString tax_id;
    // Seller only: the tax number (Steuernummer) given by the tax office.
    QString tax_number;
    QString company_id;
    QString company_id_scheme;
    // Seller only: further legal information (legal form, share capital).
    QString legal_info;
    // Seller only: identifiers beside the VAT id (a GLN, a supplier number the buyer gave).
    QList<SchemedId> identifiers;
    // The electronic address; empty: `email` under scheme EM.
    QString electronic_address;
    QString electronic_address_scheme;
    QString id;
    // Buyer only: the buyer's own identifier (e.g. a GLN), beside `id`, the seller's customer
    // number; with the identification scheme (ISO 6523 ICD, e.g. 0088) when it has one.
    QString identifier;
    QString identifier_scheme;
    QString contact;
    QString email;
    QString phone;
};

// Who receives the payment when that is not the seller (a factoring company, a head office).
struct Payee {
    QString name;
    QString id;
    // The scheme of `id` (0088 for a GLN); empty: an identifier of the seller's own.
    QString id_scheme;
    // The payee's legal registration (register entry).
    QString company_id;
};

// An account of the seller for credit transfers.
struct PaymentAccount {
    QString iban;
    QString bic;
    QString bank;
    // The account holder's name (BT-85); empty: the seller's name.
    QString holder;
};

// How the buyer pays: the UNTDID 4461 code and what that way of paying needs.
struct PaymentMeans {
    // 58 SEPA credit transfer, 30 credit transfer, 59 SEPA direct debit, 48/54/55 card, ...
    QString code = QStringLiteral("58");
    // Direct debit: the mandate reference, the seller's creditor id (Gläubiger-ID) and the
    // buyer's account that is debited.
    QString mandate_reference;
    QString creditor_id;
    QString debited_account;
    // Card: only the last digits of the card number, and the holder's name.
    QString card_number;
    QString card_holder;
    // The way of paying in words, beside its code.
    QString text;
    // What the payer states with the transfer (Verwendungszweck), so that the seller can match it.
    QString remittance_information;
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

// A document that supports the invoice (a time sheet, a delivery note): by reference, at an
// address on the web, or attached.
struct SupportingDocument {
    QString id;
    QString description;
    QString uri;
    // The attached file's name as the buyer sees it, its MIME type and its bytes.
    QString filename;
    QString mime_code;
    QByteArray content;
};

// A classification of an item under a list (UNTDID 7143: STI, CPV "STL", ...).
struct ItemClassification {
    QString code;
    QString list_id;
    QString list_version;
};

// An attribute of an item ("Farbe: Blau").
struct ItemAttribute {
    QString name;
    QString value;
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
    LineItem(QString position_, Decimal quantity_, QString unit_, QString article_id_, QString description_,
             Decimal unit_price_, Decimal line_total_, Decimal vat_rate_ = Decimal(19))
        : position(std::move(position_))
        , quantity(quantity_)
        , unit(std::move(unit_))
        , article_id(std::move(article_id_))
        , description(std::move(description_))
        , unit_price(unit_price_)
        , line_total(line_total_)
        , vat_rate(vat_rate_)
    {
    }
    // A line numbered by counting.
    LineItem(int position_, Decimal quantity_, QString unit_, QString article_id_, QString description_,
             Decimal unit_price_, Decimal line_total_, Decimal vat_rate_ = Decimal(19))
        : LineItem(QString::number(position_), quantity_, std::move(unit_), std::move(article_id_),
                   std::move(description_), unit_price_, line_total_, vat_rate_)
    {
    }

    // The line identifier as the workbook gives it ("3", "1.1", "SZ300540").
    QString position;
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
    // The line's own service period; either end may be absent.
    OptionalDate period_start;
    OptionalDate period_end;
    QString note;
    // The line of the buyer's order this line refers to.
    QString order_line_reference;
    // An object the line is invoiced for (a meter, a vehicle), with its scheme.
    SchemedId object_id;
    // The buyer's booking account for this line.
    QString accounting_reference;
    // Beside `description`, which is the item's name: a longer description of the item.
    QString item_description;
    QString buyer_item_id;
    // A standard identifier such as a GTIN, with its scheme (0160 for GTIN).
    SchemedId standard_item_id;
    QList<ItemClassification> classifications;
    QString origin_country;
    QList<ItemAttribute> attributes;
    // The list price before the price discount; `unit_price` is the net price after it.
    std::optional<Decimal> gross_price;
    std::optional<Decimal> price_discount;
    // The quantity the price is for (a price per 100 pieces); nothing: one unit.
    std::optional<Decimal> base_quantity;
    QString base_quantity_unit;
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
    // The seller's own order number (Auftragsnummer).
    QString sales_order_reference;
    QString tender_reference;
    QString receiving_advice_reference;
    QString despatch_advice_reference;
    // An object the invoice is for (a subscription, a meter), with its scheme.
    SchemedId invoiced_object;
    // When VAT became due, when it is neither the invoice date nor the delivery date; or its
    // UNTDID 2005 code (3 invoice date, 35 delivery date, 432 payment date).
    OptionalDate tax_point_date;
    QString tax_point_code;
    // The currency VAT is accounted in, when not the invoice currency, and the VAT total in it.
    QString tax_currency;
    std::optional<Decimal> tax_total_in_tax_currency;
    // Where the goods went, when not to the buyer; its name, address and location id (`id`
    // with `identifier_scheme`).
    Party deliver_to;
    // Who accounts for VAT for a seller from abroad.
    Party tax_representative;
    QList<SupportingDocument> supporting_documents;
    // The invoicing period (service period); either end may be absent.
    OptionalDate period_start;
    OptionalDate period_end;
    QList<DocumentNote> notes;
    QString payment_terms;
    std::optional<CashDiscount> cash_discount;
    QString currency = QStringLiteral("EUR");
    Party seller;
    Party buyer;
    // The seller's first account; the others follow in `further_accounts`.
    QString iban;
    QString bic;
    QString bank;
    // Empty: the seller's name.
    QString account_holder;
    QList<PaymentAccount> further_accounts;
    PaymentMeans payment_means;
    // Empty name: the seller is paid.
    Payee payee;
    QList<LineItem> line_items;
    // The mapping names where the lines stand. Without lines the invoice then lacks them; only an
    // invoice whose mapping names no lines at all is stated by one summary line over its net
    // total.
    bool lines_mapped = false;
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

    // Whether the XML files state the invoice by one summary line "Rechnung <number>" over the
    // net total, for want of lines.
    bool has_summary_line() const { return line_items.isEmpty() && !lines_mapped; }
};

}  // namespace tabulon
