/*
 * Reads an invoice from a workbook whose cells are reached through workbook-level names. get_named
 * resolves a mapping key to a defined name, then to that name's first cell on an existing sheet,
 * and _read_by_named_ranges wraps it as the lookup used by fill_header_fields and the allowance
 * and charge readers. Lines come either from a workbook table, whose data rows table_rows derives
 * from the table's reference and its header and totals row counts, or from mapped rows on the
 * mapping's sheet. The order of steps matters: header fields, then lines, then allowances and
 * charges, and only then _finish_totals, which is told whether any VAT rate was read.
 */
#include "excel_reader/named_ranges.h"

#include "excel_reader/allowances_charges.h"
#include "excel_reader/excel_read_error.h"
#include "excel_reader/header_fields.h"
#include "excel_reader/invoice_totals.h"
#include "excel_reader/line_items.h"
#include "platform/logging.h"

#include <algorithm>

namespace tabulon {

CellValue get_named(const Workbook& workbook, const MappingEntries& named_ranges, QStringView field_key)
{
    // An unmapped key gives an empty name, and the field then reads as blank rather than as an
    // error.
    const QString name = mapping_value(named_ranges, field_key);
    if (name.isEmpty()) {
        return {};
    }
    const DefinedName* defined = workbook.find_defined_name(name);
    if (!defined) {
        qCWarning(lc_excel_reader).noquote() << QStringLiteral("Benannter Bereich '%1' nicht gefunden").arg(name);
        return {};
    }
    // Only the top-left cell counts; when first_cell yields no cell, the field reads as blank.
    const std::optional<NameTarget> target = defined->first_cell();
    if (!target) {
        return {};
    }
    // A name whose sheet text matches no sheet of the workbook also reads as blank, and unlike a
    // missing name it is not logged.
    const Worksheet* sheet = workbook.sheet_by_name(target->sheet);
    if (!sheet) {
        return {};
    }
    return sheet->cell(target->cell.row, target->cell.column);
}

namespace {

// A table's sheet together with its first and last data row, in the form read_line_rows and
// read_allowance_charge_rows take them.
struct TableRows {
    const Worksheet* sheet;
    RowRange rows;
};

// Collects the names of the tables on every sheet, in sheet order, only so that table_rows can
// list them in its error message.
QStringList table_names(const Workbook& workbook)
{
    QStringList names;
    for (int i = 0; i < workbook.sheet_count(); ++i) {
        for (const TableInfo& table : workbook.sheet(i).tables()) {
            names << table.name;
        }
    }
    return names;
}

// The data rows of the table. A table the workbook lacks is an error naming the ones it has and
// `field`, the form field that names it: reading on without it would drop its rows unseen.
TableRows table_rows(const Workbook& workbook, const QString& table_name, const QString& field)
{
    // Rows come from the table's reference: a table spanning rows 3 to 10 with one header row and
    // one totals row gives data rows 4 to 9, and std::max treats a negative count as zero.
    const TableInfo* table = workbook.find_table(table_name);
    const Worksheet* sheet = table ? workbook.sheet_by_name(table->sheet) : nullptr;
    // A table the workbook lacks and a table whose sheet is not found both raise here; the message
    // lists the workbook's tables, or says that it has none.
    if (!sheet) {
        const QStringList names = table_names(workbook);
        throw ExcelReadError(QStringLiteral("Die Arbeitsmappe hat keine Excel-Tabelle „%1“ (%2) – %3 prüfen.")
                                 .arg(table_name,
                                      names.isEmpty() ? QStringLiteral("sie hat überhaupt keine")
                                                      : QStringLiteral("vorhanden: ") + names.join(QStringLiteral(", ")),
                                      field));
    }
    // A table saved without a header row starts with data; skipping its first row would lose a line.
    // Its totals row ("Summe") sums the lines and is never one of them.
    return TableRows{sheet,
                     {table->ref.first.row + std::max(table->header_row_count, 0),
                      table->ref.last.row - std::max(table->totals_row_count, 0)}};
}

// The sheet the invoice stands on: where the name of its number points, else the first name of
// the mapping that points at a sheet, else the sheet of the line table; empty when none does.
QString names_sheet(const Workbook& workbook, const ExcelMapping& mapping)
{
    // The entries are copied so that they can be reordered without touching the mapping;
    // stable_partition moves the invoice_number entry to the front and keeps the others in mapping
    // order.
    MappingEntries names = mapping.named_ranges;
    std::stable_partition(names.begin(), names.end(),
                          [](const auto& entry) { return entry.first == u"invoice_number"; });
    for (const auto& [key, name] : names) {
        // Empty names, names with no first cell and names pointing at an unknown sheet are
        // skipped, so the first name that really lands on a sheet decides.
        const DefinedName* defined = name.isEmpty() ? nullptr : workbook.find_defined_name(name);
        const std::optional<NameTarget> target = defined ? defined->first_cell() : std::nullopt;
        if (target && workbook.sheet_by_name(target->sheet)) {
            return target->sheet;
        }
    }
    // Reached only when no name resolves: the line table's sheet, or empty when the mapping names
    // no table or the workbook lacks it.
    const TableInfo* table = mapping.line_items_table ? workbook.find_table(*mapping.line_items_table) : nullptr;
    return table ? table->sheet : QString();
}

const Worksheet& mapping_sheet(const Workbook& workbook, const ExcelMapping& mapping)
{
    // A mapping without a sheet, or with a sheet name the workbook lacks, falls back to the active
    // sheet without a warning.
    const Worksheet* named_sheet = mapping.sheet ? workbook.sheet_by_name(*mapping.sheet) : nullptr;
    return named_sheet ? *named_sheet : workbook.active_sheet();
}

void read_allowance_charge_section(const Workbook& workbook, Invoice& invoice, const ExcelMapping& mapping)
{
    // Callers reach this only when mapping.allowances_charges holds a value.
    const AllowanceChargeRowsMapping& section = *mapping.allowances_charges;
    // A table name takes precedence; when one is given, the section's own row settings are not
    // used to find the rows.
    if (section.table) {
        const TableRows table =
            table_rows(workbook, *section.table,
                       QStringLiteral("Mapping › Weitere Angaben › Rabatte und Zuschläge in Zeilen › Excel-Tabellenname"));
        read_allowance_charge_rows(*table.sheet, invoice, section.rows.columns, table.rows.first, table.rows.last);
        return;
    }
    const Worksheet& sheet = mapping_sheet(workbook, mapping);
    // Without a table, mapped_rows works out the row range on the mapping's sheet from the
    // section's row settings.
    const RowRange rows = mapped_rows(sheet, section.rows);
    read_allowance_charge_rows(sheet, invoice, section.rows.columns, rows.first, rows.last);
}

}  // namespace

bool _read_table_items(const Workbook& workbook, Invoice& invoice, const QString& table_name,
                       const MappingEntries& columns)
{
    // The field text is the path in the mapping form where the table name is entered, so the error
    // leads the user there.
    const TableRows table = table_rows(workbook, table_name, QStringLiteral("Mapping › Positionen › Excel-Tabellenname"));
    // The table's reference fixes where its rows end, and its rows are read in the
    // EmptyRow::Skipped mode.
    const bool own_rates =
        read_line_rows(*table.sheet, invoice, columns, table.rows.first, table.rows.last, EmptyRow::Skipped);
    // The table and sheet names are passed so that _expect_lines can say where lines were looked
    // for.
    _expect_lines(invoice, QStringLiteral("in der Excel-Tabelle „%1“ (Blatt „%2“)").arg(table_name, table.sheet->name()),
                  columns);
    return own_rates;
}

Invoice _read_by_named_ranges(const Workbook& workbook, const ExcelMapping& mapping, const SellerConfig& seller)
{
    Invoice invoice;
    _fill_seller(invoice, seller);
    // Both lambdas capture by reference and are only used within this call, while workbook and
    // mapping are alive.
    const FieldLookup lookup = [&workbook, &mapping](QStringView key) {
        return get_named(workbook, mapping.named_ranges, key);
    };
    // Warnings give the name's text rather than a cell address, since the user mapped names.
    const FieldLocation location = [&mapping](QStringView key) {
        return QStringLiteral("Name „%1“").arg(mapping_value(mapping.named_ranges, key));
    };
    // Remembers whether a header VAT rate was read; together with the line rates this tells
    // _finish_totals whether the workbook supplied any rate.
    const bool rate_read = fill_header_fields(invoice, lookup, location);

    bool line_rates = false;
    if (mapping.line_items_table) {
        // A table without mapped columns is still read, with an empty column map.
        const MappingEntries no_columns;
        line_rates = _read_table_items(workbook, invoice, *mapping.line_items_table,
                                       mapping.line_items ? mapping.line_items->columns : no_columns);
    } else if (mapping.line_items) {
        // Without a table, lines come from mapped rows on the mapping's sheet; with neither a
        // table nor line items, no lines are read here.
        line_rates = _read_line_items(mapping_sheet(workbook, mapping), invoice, *mapping.line_items);
    }
    // Header allowances and charges are read after the lines and before the totals, so that
    // _finish_totals sees them.
    read_header_allowances_charges(invoice, lookup, location);
    if (mapping.allowances_charges) {
        read_allowance_charge_section(workbook, invoice, mapping);
    }
    _finish_totals(invoice, rate_read || line_rates, mapping.tax, location);
    // Depends only on the mapping and the workbook, not on the values read above.
    invoice.source_sheet = names_sheet(workbook, mapping);
    return invoice;
}

}  // namespace tabulon
