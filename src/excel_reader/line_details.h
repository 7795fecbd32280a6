#pragma once

#include "excel_reader/excel_mapping.h"
#include "invoice_parser/invoice.h"
#include "workbook/worksheet.h"

#include <QList>

namespace tabulon {

// The columns of a line beyond quantity, price and total: references, item identifiers and
// attributes, the price details and the line's discounts and surcharges. Column numbers are
// looked up once per sheet; 0 where the mapping names no column.
class LineDetails
{
public:
    explicit LineDetails(const MappingEntries& columns);

    // Fills `line`'s references, item details and price details from row `row`. A number that
    // cannot be read counts as none.
    void read(const Worksheet& sheet, int row, LineItem& line) const;

    // The discounts and surcharges of row `row`: `allowance_*` and `charge_*` and their second and
    // third sets (`allowance_amount_2`, ...), each from its amount or its percentage of its base
    // (of `gross_line` without a base column). A negative amount lowers the line in either
    // column.
    QList<AllowanceCharge> allowances_charges(const Worksheet& sheet, int row, const Decimal& gross_line) const;

    // The price of one unit: the price over the price base quantity of the row.
    Decimal per_unit(const Worksheet& sheet, int row, const Decimal& price) const;

private:
    struct AllowanceColumns {
        bool is_charge = false;
        int amount = 0;
        int percent = 0;
        int base = 0;
        int reason = 0;
        int reason_code = 0;
    };

    int note_ = 0;
    int order_line_reference_ = 0;
    int object_id_ = 0;
    int object_scheme_ = 0;
    int accounting_reference_ = 0;
    int item_description_ = 0;
    int buyer_item_id_ = 0;
    int standard_item_id_ = 0;
    int standard_item_scheme_ = 0;
    int origin_country_ = 0;
    int attribute_name_ = 0;
    int attribute_value_ = 0;
    int attributes_ = 0;
    int gross_price_ = 0;
    int price_discount_ = 0;
    int base_quantity_ = 0;
    int base_quantity_unit_ = 0;
    struct ClassificationColumns {
        int code = 0;
        int list = 0;
        int version = 0;
    };

    QList<AllowanceColumns> allowance_columns_;
    // `classification` and `classification_2`, each with its list id and version.
    QList<ClassificationColumns> classification_columns_;
};

// "Farbe: Blau; Größe: XL" or one attribute a line: the attributes named in one cell. An entry
// without a colon is left out.
QList<ItemAttribute> parse_attributes(const QString& text);

}  // namespace tabulon
