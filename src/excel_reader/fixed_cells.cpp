/*
 * Reads an invoice from cells that the mapping names by A1 address. An address anywhere inside a
 * merged range resolves to the value of that range. The seller comes from the configuration first,
 * then the header fields, the line items, the header and row allowances and charges, and last the
 * totals, which are told whether any VAT rate was read.
 */
#include "excel_reader/fixed_cells.h"

#include "excel_reader/allowances_charges.h"
#include "excel_reader/header_fields.h"
#include "excel_reader/invoice_totals.h"
#include "excel_reader/line_items.h"
#include "workbook/cell_address.h"

namespace tabulon {

CellValue merged_cell_value(const Worksheet& sheet, QStringView a1)
{
    const std::optional<CellAddress> address = CellAddress::parse(a1);
    if (!address) {
        return {};
    }
    // A filled cell wins even when it lies inside a merged range.
    const CellValue& value = sheet.cell(address->row, address->column);
    if (!value.is_empty()) {
        return value;
    }
    // Only the top-left cell of a merged range holds its value; a mapping may name any cell of it.
    for (const CellRange& range : sheet.merged_ranges()) {
        // The check against range.first skips the top-left cell itself, which was already found
        // empty above.
        if (range.contains(*address) && range.first != *address) {
            return sheet.cell(range.first.row, range.first.column);
        }
    }
    return {};
}

Invoice _read_fixed_cells(const Worksheet& sheet, const ExcelMapping& mapping, const SellerConfig& seller)
{
    Invoice invoice;
    _fill_seller(invoice, seller);
    const FieldLookup lookup = [&sheet, &mapping](QStringView key) {
        return merged_cell_value(sheet, mapping_value(mapping.fields, key));
    };
    const bool rate_read = fill_header_fields(invoice, lookup, [&mapping](QStringView key) {
        return QStringLiteral("Zelle %1").arg(mapping_value(mapping.fields, key));
    });
    // Without a line_items section, _read_line_items is not called and line_rates stays false.
    const bool line_rates = mapping.line_items && _read_line_items(sheet, invoice, *mapping.line_items);
    read_header_allowances_charges(invoice, lookup);
    if (mapping.allowances_charges) {
        const RowRange rows = mapped_rows(sheet, mapping.allowances_charges->rows);
        read_allowance_charge_rows(sheet, invoice, mapping.allowances_charges->rows.columns, rows.first, rows.last);
    }
    // A rate from the header or from any line item counts; with neither, _finish_totals is told
    // that no rate was read.
    _finish_totals(invoice, rate_read || line_rates, mapping.tax);
    return invoice;
}

}  // namespace tabulon
