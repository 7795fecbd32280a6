#include "excel_reader/named_ranges.h"

#include "excel_reader/header_fields.h"
#include "excel_reader/invoice_totals.h"
#include "excel_reader/line_items.h"
#include "platform/logging.h"

namespace tabulon {

CellValue get_named(const Workbook& workbook, const MappingEntries& named_ranges, QStringView field_key)
{
    const QString name = mapping_value(named_ranges, field_key);
    if (name.isEmpty()) {
        return {};
    }
    const DefinedName* defined = workbook.find_defined_name(name);
    if (!defined) {
        qCWarning(lc_excel_reader).noquote() << QStringLiteral("Benannter Bereich '%1' nicht gefunden").arg(name);
        return {};
    }
    const std::optional<NameTarget> target = defined->first_cell();
    if (!target) {
        return {};
    }
    const Worksheet* sheet = workbook.sheet_by_name(target->sheet);
    if (!sheet) {
        return {};
    }
    return sheet->cell(target->cell.row, target->cell.column);
}

void _read_table_items(const Workbook& workbook, Invoice& invoice, const QString& table_name,
                       const MappingEntries& columns)
{
    const TableInfo* table = workbook.find_table(table_name);
    const Worksheet* sheet = table ? workbook.sheet_by_name(table->sheet) : nullptr;
    if (!sheet) {
        qCWarning(lc_excel_reader).noquote() << QStringLiteral("Excel-Tabelle '%1' nicht gefunden").arg(table_name);
        return;
    }
    // A table saved without a header row starts with data; skipping its first row would lose a line.
    // Its totals row ("Summe") sums the lines and is never one of them.
    const int first_row = table->ref.first.row + std::max(table->header_row_count, 0);
    const int last_row = table->ref.last.row - std::max(table->totals_row_count, 0);
    read_line_rows(*sheet, invoice, columns, first_row, last_row, EmptyRow::Skipped);
}

Invoice _read_by_named_ranges(const Workbook& workbook, const ExcelMapping& mapping, const SellerConfig& seller)
{
    Invoice invoice;
    _fill_seller(invoice, seller);
    const bool rate_read = fill_header_fields(
        invoice, [&workbook, &mapping](QStringView key) { return get_named(workbook, mapping.named_ranges, key); },
        [&mapping](QStringView key) { return QStringLiteral("Name „%1“").arg(mapping_value(mapping.named_ranges, key)); });

    if (mapping.line_items_table) {
        const MappingEntries no_columns;
        _read_table_items(workbook, invoice, *mapping.line_items_table,
                          mapping.line_items ? mapping.line_items->columns : no_columns);
    } else if (mapping.line_items) {
        const Worksheet* named_sheet = mapping.sheet ? workbook.sheet_by_name(*mapping.sheet) : nullptr;
        _read_line_items(named_sheet ? *named_sheet : workbook.active_sheet(), invoice, *mapping.line_items);
    }
    _finish_totals(invoice, rate_read, mapping.tax);
    return invoice;
}

}  // namespace tabulon
