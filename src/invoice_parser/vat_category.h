#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

namespace tabulon {

// What the rate of a VAT category must be.
enum class CategoryRate {
    Positive,     // above 0 (standard rate)
    Zero,         // exactly 0, no VAT computed
    NotNegative,  // 0 or above (Canary Islands, Ceuta and Melilla)
    Absent,       // the lines carry no rate at all (not subject to VAT); 0 in the breakdown
};

// Which identifier of the seller a category needs or forbids.
enum class SellerVatId {
    VatIdOrTaxNumber,  // VAT identification number or tax number (or a tax representative)
    VatIdOnly,         // VAT identification number (or a tax representative's)
    Forbidden,         // neither may appear
};

// Which identifier of the buyer a category needs or forbids.
enum class BuyerVatId {
    Free,
    VatIdOrRegistration,  // VAT identification number or legal registration identifier
    VatIdOnly,
    Forbidden,
};

enum class Exemption {
    Forbidden,  // no exemption reason and no code
    Required,   // a reason text or a code
};

// One VAT category code of UNCL 5305 as the invoice rules treat it. The rules of all categories
// share their numbering (…-02 identifiers, …-05 rate, …-08 taxable amount, …-09 VAT amount, …-10
// exemption reason) under a prefix of their own, so one row per category is all the reader, the
// rule check and the generators need.
struct VatCategory {
    QString code;
    // How a bookkeeper calls it, for notes: "Normalsatz", "Reverse Charge".
    QString name;
    // "BR-S", "BR-AE", "BR-IC", …
    QString rule_prefix;
    CategoryRate rate;
    SellerVatId seller_id;
    BuyerVatId buyer_id;
    Exemption exemption;
    // Used when the mapping gives no exemption reason or code; empty where the category has none.
    QString default_exemption_reason;
    QString default_exemption_code;

    // The rule id with this category's prefix: rule("05") gives "BR-S-05".
    QString rule(QStringView number) const;
};

// The row of `code` (as stored: trimmed and upper-cased); nothing for a code that the invoice
// rules do not know.
const VatCategory* find_vat_category(QStringView code);

// Whether `code` is a known category without VAT (rate 0 or no rate: Z, E, AE, K, G, O).
bool is_zero_rated(QStringView code);

// Whether the lines of `code` carry no rate at all (not subject to VAT).
bool has_no_rate(QStringView code);

// The known codes in the order a note lists them.
QStringList vat_category_codes();

}  // namespace tabulon
