/*
 * Reads the optional per-line columns of an invoice row: references, item identifiers,
 * classifications, attributes, price details and the line's allowances and charges. The
 * constructor turns mapping keys into column numbers once. It keeps only the classification and
 * allowance/charge sets whose key column is mapped. read, allowances_charges and per_unit then
 * look up cells of one row by those numbers. A column number of 0 stands for an unmapped key, and
 * value_at gives an empty value for it, so each reader returns empty text or no number without
 * touching the sheet.
 */
#include "excel_reader/line_details.h"

#include "excel_reader/cell_conversion.h"
#include "excel_reader/header_fields.h"
#include "excel_reader/line_items.h"

#include <QRegularExpression>

namespace tabulon {

namespace {

// Shared empty value returned by reference for unmapped columns, so value_at never has to build a
// temporary.
const CellValue NOTHING;

// Column 0 means the mapping names no column; without this check sheet.cell would be asked for
// column 0.
const CellValue& value_at(const Worksheet& sheet, int row, int column)
{
    return column > 0 ? sheet.cell(row, column) : NOTHING;
}

QString text_at(const Worksheet& sheet, int row, int column)
{
    return _str(value_at(sheet, row, column)).trimmed();
}

std::optional<Decimal> number_at(const Worksheet& sheet, int row, int column)
{
    const CellValue& value = value_at(sheet, row, column);
    // An empty cell and a text of only blanks both count as no number, so a blank optional price
    // detail stays unset rather than being converted; any other cell goes to _to_decimal.
    if (value.is_empty() || (value.kind() == CellValue::Kind::Text && value.as_text().trimmed().isEmpty())) {
        return std::nullopt;
    }
    return _to_decimal(value);
}

}  // namespace

QList<ItemAttribute> parse_attributes(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[;\\n]"));
    QList<ItemAttribute> attributes;
    // Entries are split at semicolons and line breaks with empty parts dropped, so "Farbe: Blau;
    // Größe: XL" gives "Farbe: Blau" and " Größe: XL".
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        // Only the first colon splits, so "Maß: 3:4" gives the name "Maß" and the value "3:4".
        const qsizetype colon = entry.indexOf(u':');
        // -1 (no colon) and 0 (colon first, so no name) both skip the entry.
        if (colon <= 0) {
            continue;
        }
        const QString name = entry.left(colon).trimmed();
        const QString value = entry.mid(colon + 1).trimmed();
        // An entry like "Farbe:" with nothing after the colon is dropped as well.
        if (!name.isEmpty() && !value.isEmpty()) {
            attributes.append({name, value});
        }
    }
    return attributes;
}

LineDetails::LineDetails(const MappingEntries& columns)
{
    const auto column = [&columns](const QString& key) { return mapping_column(columns, key); };
    note_ = column(QStringLiteral("note"));
    order_line_reference_ = column(QStringLiteral("order_line_reference"));
    object_id_ = column(QStringLiteral("object_id"));
    object_scheme_ = column(QStringLiteral("object_scheme"));
    accounting_reference_ = column(QStringLiteral("accounting_reference"));
    item_description_ = column(QStringLiteral("item_description"));
    buyer_item_id_ = column(QStringLiteral("buyer_item_id"));
    standard_item_id_ = column(QStringLiteral("standard_item_id"));
    standard_item_scheme_ = column(QStringLiteral("standard_item_scheme"));
    // A set whose code column is unmapped is dropped, so mapped list and version columns alone
    // never yield a classification.
    for (const QString& suffix : {QString(), QStringLiteral("_2")}) {
        const ClassificationColumns set{column(QStringLiteral("classification") + suffix),
                                        column(QStringLiteral("classification_list") + suffix),
                                        column(QStringLiteral("classification_version") + suffix)};
        if (set.code > 0) {
            classification_columns_.append(set);
        }
    }
    origin_country_ = column(QStringLiteral("origin_country"));
    attribute_name_ = column(QStringLiteral("attribute_name"));
    attribute_value_ = column(QStringLiteral("attribute_value"));
    attributes_ = column(QStringLiteral("attributes"));
    gross_price_ = column(QStringLiteral("gross_price"));
    price_discount_ = column(QStringLiteral("price_discount"));
    base_quantity_ = column(QStringLiteral("base_quantity"));
    base_quantity_unit_ = column(QStringLiteral("base_quantity_unit"));
    // Three numbered sets each for allowance and charge, allowance first within each suffix,
    // giving keys like "allowance_amount", "charge_percent_2" or "charge_reason_code_3". A set is
    // kept only when its amount or percent column is mapped, since without either nothing can be
    // computed.
    for (const QString& suffix : {QString(), QStringLiteral("_2"), QStringLiteral("_3")}) {
        for (const bool is_charge : {false, true}) {
            const QString prefix = is_charge ? QStringLiteral("charge_") : QStringLiteral("allowance_");
            const auto key = [&](const char* name) { return column(prefix + QString::fromLatin1(name) + suffix); };
            const AllowanceColumns set{is_charge, key("amount"), key("percent"), key("base"), key("reason"),
                                       key("reason_code")};
            if (set.amount > 0 || set.percent > 0) {
                allowance_columns_.append(set);
            }
        }
    }
}

void LineDetails::read(const Worksheet& sheet, int row, LineItem& line) const
{
    line.note = text_at(sheet, row, note_);
    line.order_line_reference = text_at(sheet, row, order_line_reference_);
    line.object_id = {text_at(sheet, row, object_id_), text_at(sheet, row, object_scheme_)};
    line.accounting_reference = text_at(sheet, row, accounting_reference_);
    line.item_description = text_at(sheet, row, item_description_);
    line.buyer_item_id = text_at(sheet, row, buyer_item_id_);
    line.standard_item_id = {text_at(sheet, row, standard_item_id_), text_at(sheet, row, standard_item_scheme_)};
    // A GTIN is the standard identifier a shop has; its scheme goes without saying.
    if (!line.standard_item_id.id.isEmpty() && line.standard_item_id.scheme.isEmpty()) {
        line.standard_item_id.scheme = QStringLiteral("0160");
    }
    // A classification is added only when its code cell holds text; its list and version may be
    // empty.
    for (const ClassificationColumns& set : classification_columns_) {
        const QString code = text_at(sheet, row, set.code);
        if (!code.isEmpty()) {
            line.classifications.append({code, text_at(sheet, row, set.list), text_at(sheet, row, set.version)});
        }
    }
    // Upper-cased, so a country written "de" is stored as "DE".
    line.origin_country = text_at(sheet, row, origin_country_).toUpper();
    // The single name/value pair goes first; attributes parsed from the combined attributes cell
    // are appended after it.
    const QString attribute_name = text_at(sheet, row, attribute_name_);
    const QString attribute_value = text_at(sheet, row, attribute_value_);
    if (!attribute_name.isEmpty() && !attribute_value.isEmpty()) {
        line.attributes.append({attribute_name, attribute_value});
    }
    line.attributes += parse_attributes(_str(value_at(sheet, row, attributes_)));
    line.gross_price = number_at(sheet, row, gross_price_);
    line.price_discount = number_at(sheet, row, price_discount_);
    line.base_quantity = number_at(sheet, row, base_quantity_);
    line.base_quantity_unit = text_at(sheet, row, base_quantity_unit_);
}

QList<AllowanceCharge> LineDetails::allowances_charges(const Worksheet& sheet, int row, const Decimal& gross_line) const
{
    QList<AllowanceCharge> found;
    for (const AllowanceColumns& set : allowance_columns_) {
        const CellValue& amount = value_at(sheet, row, set.amount);
        const CellValue& percent = value_at(sheet, row, set.percent);
        // A set whose amount and percent cells are both empty yields nothing for this row.
        if (!is_set(amount) && !is_set(percent)) {
            continue;
        }
        AllowanceCharge result;
        result.is_charge = set.is_charge;
        const std::optional<Decimal> base = number_at(sheet, row, set.base);
        // With a percentage, the amount is derived from the base cell if set, else from
        // gross_line. For example, 10 % of 123.45 is 12.345, which rounds half-even to 12.34.
        if (is_set(percent)) {
            result.percentage = percent_from(percent).abs();
            result.base_amount = base.value_or(gross_line);
            result.amount = (*result.base_amount * *result.percentage / Decimal(100)).quantize(2, Rounding::HalfEven);
        } else if (base) {
            result.base_amount = base;
        }
        // An amount cell overrides an amount derived from the percentage, while the percentage and
        // base stay. A negative amount turns a charge set into an allowance and leaves an
        // allowance set an allowance; either way its absolute value is kept.
        if (is_set(amount)) {
            const Decimal signed_amount = _to_decimal(amount);
            result.amount = signed_amount.abs();
            result.is_charge = set.is_charge && !signed_amount.is_negative();
        }
        result.reason = text_at(sheet, row, set.reason);
        result.reason_code = text_at(sheet, row, set.reason_code);
        // The rules want a reason or its code; a code speaks for itself.
        if (result.reason.isEmpty() && result.reason_code.isEmpty()) {
            result.reason = result.is_charge ? QStringLiteral("Zuschlag") : QStringLiteral("Rabatt");
        }
        found.append(result);
    }
    return found;
}

Decimal LineDetails::per_unit(const Worksheet& sheet, int row, const Decimal& price) const
{
    const std::optional<Decimal> base = number_at(sheet, row, base_quantity_);
    // A missing, zero or negative base quantity leaves the price as it is, which also keeps zero
    // out of the divisor. With a price of 12.50 for a base of 100, one unit costs 0.125.
    if (!base || base->is_zero() || base->is_negative()) {
        return price;
    }
    return price / *base;
}

}  // namespace tabulon
