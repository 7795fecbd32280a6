/*
 * Keeps one row for each VAT category code the invoice rules accept and answers lookups against
 * that table. The table is a function-local static array, so the pointers find_vat_category hands
 * out stay valid for the rest of the program. is_zero_rated and has_no_rate read a row's rate kind
 * through find_vat_category, and vat_category_codes lists the codes in table order.
 */
#include "invoice_parser/vat_category.h"

#include <array>

namespace tabulon {

namespace {

const std::array<VatCategory, 9>& categories()
{
    static const std::array<VatCategory, 9> rows{{
        {QStringLiteral("S"), QStringLiteral("Normalsatz"), QStringLiteral("BR-S"), CategoryRate::Positive,
         SellerVatId::VatIdOrTaxNumber, BuyerVatId::Free, Exemption::Forbidden, {}, {}},
        {QStringLiteral("Z"), QStringLiteral("Nullsatz"), QStringLiteral("BR-Z"), CategoryRate::Zero,
         SellerVatId::VatIdOrTaxNumber, BuyerVatId::Free, Exemption::Forbidden, {}, {}},
        {QStringLiteral("E"), QStringLiteral("steuerbefreit"), QStringLiteral("BR-E"), CategoryRate::Zero,
         SellerVatId::VatIdOrTaxNumber, BuyerVatId::Free, Exemption::Required, QStringLiteral("Steuerbefreit"),
         {}},
        {QStringLiteral("AE"), QStringLiteral("Reverse Charge"), QStringLiteral("BR-AE"), CategoryRate::Zero,
         SellerVatId::VatIdOrTaxNumber, BuyerVatId::VatIdOrRegistration, Exemption::Required,
         QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers"), QStringLiteral("VATEX-EU-AE")},
        {QStringLiteral("K"), QStringLiteral("innergemeinschaftliche Lieferung"), QStringLiteral("BR-IC"),
         CategoryRate::Zero, SellerVatId::VatIdOnly, BuyerVatId::VatIdOnly, Exemption::Required,
         QStringLiteral("Steuerfreie innergemeinschaftliche Lieferung"), QStringLiteral("VATEX-EU-IC")},
        {QStringLiteral("G"), QStringLiteral("Ausfuhrlieferung"), QStringLiteral("BR-G"), CategoryRate::Zero,
         SellerVatId::VatIdOnly, BuyerVatId::Free, Exemption::Required,
         QStringLiteral("Steuerfreie Ausfuhrlieferung"), QStringLiteral("VATEX-EU-G")},
        {QStringLiteral("O"), QStringLiteral("nicht steuerbar"), QStringLiteral("BR-O"), CategoryRate::Absent,
         SellerVatId::Forbidden, BuyerVatId::Forbidden, Exemption::Required, QStringLiteral("Nicht steuerbar"),
         QStringLiteral("VATEX-EU-O")},
        {QStringLiteral("L"), QStringLiteral("Kanarische Inseln (IGIC)"), QStringLiteral("BR-AF"),
         CategoryRate::NotNegative, SellerVatId::VatIdOrTaxNumber, BuyerVatId::Free, Exemption::Forbidden, {}, {}},
        {QStringLiteral("M"), QStringLiteral("Ceuta und Melilla (IPSI)"), QStringLiteral("BR-AG"),
         CategoryRate::NotNegative, SellerVatId::VatIdOrTaxNumber, BuyerVatId::Free, Exemption::Forbidden, {}, {}},
    }};
    return rows;
}

}  // namespace

QString VatCategory::rule(QStringView number) const
{
    // The prefix is not always "BR-" plus the code: K has "BR-IC", so rule("02") on it gives
    // "BR-IC-02".
    return rule_prefix + QLatin1Char('-') + number.toString();
}

const VatCategory* find_vat_category(QStringView code)
{
    for (const VatCategory& category : categories()) {
        // The comparison is exact and case-sensitive, so "s" or " S" find nothing; callers must
        // pass the stored, trimmed, upper-case form.
        if (category.code == code) {
            return &category;
        }
    }
    // The two predicates below treat an unknown code as false.
    return nullptr;
}

bool is_zero_rated(QStringView code)
{
    const VatCategory* category = find_vat_category(code);
    // True for the rows with rate Zero (Z, E, AE, K, G) and Absent (O); L and M, which allow 0,
    // count as not zero-rated.
    return category && (category->rate == CategoryRate::Zero || category->rate == CategoryRate::Absent);
}

bool has_no_rate(QStringView code)
{
    const VatCategory* category = find_vat_category(code);
    return category && category->rate == CategoryRate::Absent;
}

QStringList vat_category_codes()
{
    QStringList codes;
    for (const VatCategory& category : categories()) {
        // Table order: S, Z, E, AE, K, G, O, L, M.
        codes << category.code;
    }
    return codes;
}

}  // namespace tabulon
