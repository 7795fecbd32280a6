/*
 * Guesses where the invoice line table of a sheet stands when no mapping says so. find_line_table
 * picks the row whose text cells name the most distinct line column keys. It then walks down from
 * just below that row to the first empty line or to a row carrying a closing label. It reports the
 * headed columns as proposed mapping entries. The helpers only read cells and keep no state.
 */
#include "excel_reader/line_table_finder.h"

#include "excel_reader/proposal_labels.h"
#include "workbook/cell_address.h"

#include <algorithm>

namespace tabulon {

namespace {

struct Heading {
    QString key;
    int column;
    QString text;
};

// Scans the whole row left to right, so headings come in column order; of two cells naming the
// same key, only the leftmost counts.
std::vector<Heading> headings_of_row(const Worksheet& sheet, int row)
{
    std::vector<Heading> headings;
    for (int column = 1; column <= sheet.max_column(); ++column) {
        const CellValue& cell = sheet.cell(row, column);
        if (cell.kind() != CellValue::Kind::Text) {
            continue;
        }
        const std::optional<QString> key = line_column_key(normalized_label(cell.as_text()));
        const bool taken = std::any_of(headings.begin(), headings.end(),
                                       [&key](const Heading& heading) { return key && heading.key == *key; });
        if (key && !taken) {
            headings.push_back({*key, column, cell.as_text().trimmed()});
        }
    }
    return headings;
}

bool has_key(const std::vector<Heading>& headings, QStringView key)
{
    return std::any_of(headings.begin(), headings.end(), [key](const Heading& heading) { return heading.key == key; });
}

int column_of(const std::vector<Heading>& headings, QStringView key)
{
    for (const Heading& heading : headings) {
        if (heading.key == key) {
            return heading.column;
        }
    }
    return 0;
}

// Only the span from the first to the last heading column is checked.
bool row_is_empty(const Worksheet& sheet, int row, int first_column, int last_column)
{
    for (int column = first_column; column <= last_column; ++column) {
        if (!sheet.cell(row, column).is_empty()) {
            return false;
        }
    }
    return true;
}

// 19, 7, 0.19, "19 %": what a rate column holds.
bool looks_like_rate(const CellValue& value)
{
    if (value.is_empty()) {
        return true;
    }
    if (value.kind() == CellValue::Kind::Text) {
        return value.as_text().contains(u'%');
    }
    if (value.kind() != CellValue::Kind::Integer && value.kind() != CellValue::Kind::Float) {
        return false;
    }
    const double rate = value.as_double();
    // Accepts fractions from 0 up to but not including 1 (0.19), whole numbers from 0 to 30 (19,
    // 7) and the two values 5.5 and 2.1; 3.8 or 190 are refused.
    return rate >= 0 && (rate < 1 || (rate <= 30 && rate == static_cast<int>(rate)) || rate == 5.5 || rate == 2.1);
}

// The text of the row that closes the lines, if one does.
QString closing_label(const Worksheet& sheet, int row, int last_column)
{
    for (int column = 1; column <= last_column; ++column) {
        const CellValue& cell = sheet.cell(row, column);
        // Scans from column 1, so a closing label left of the table's first column also counts.
        if (cell.kind() == CellValue::Kind::Text && ends_line_table(normalized_label(cell.as_text()))) {
            return cell.as_text().trimmed();
        }
    }
    return {};
}

}  // namespace

std::optional<FoundLineTable> find_line_table(const Worksheet& sheet)
{
    int best_row = 0;
    std::vector<Heading> best;
    int last_row_seen = 0;
    for (const Worksheet::Cell& cell : sheet.cells()) {
        // Consecutive cells of one row are scanned as a single row.
        if (cell.address.row == last_row_seen) {
            continue;
        }
        last_row_seen = cell.address.row;
        std::vector<Heading> headings = headings_of_row(sheet, cell.address.row);
        // Needs three keys including a description; the strict > keeps the first of two rows with
        // equally many headings.
        if (headings.size() >= 3 && has_key(headings, u"description") && headings.size() > best.size()) {
            best = std::move(headings);
            best_row = cell.address.row;
        }
    }
    if (best.empty()) {
        return std::nullopt;
    }
    FoundLineTable table;
    table.header_row = best_row;
    table.first_column = best.front().column;
    table.last_column = best.back().column;
    int first = best_row + 1;
    // Skips at most three empty rows below the headings. With headings in row 10 and rows 11 and
    // 12 empty, the lines start in row 13; if rows 11 to 13 are all empty, they start in row 14
    // regardless.
    while (first <= best_row + 3 && row_is_empty(sheet, first, table.first_column, table.last_column)) {
        ++first;
    }
    table.first_row = first;

    const int description = column_of(best, u"description");
    const int quantity = column_of(best, u"quantity");
    // Keeps the bound at least at first, so when first lies past the last used row the loop does
    // not run and stop_row is first.
    const int stop_at = std::max(sheet.max_row() + 1, first);
    int row = first;
    for (; row < stop_at; ++row) {
        // Without a quantity heading, the description cell alone decides; stopping at an empty row
        // leaves last_row unset.
        if (sheet.cell(row, description).is_empty() && (quantity == 0 || sheet.cell(row, quantity).is_empty())) {
            break;
        }
        const QString label = closing_label(sheet, row, table.last_column);
        // A closing label ends the lines one row above it. Running to the end of the sheet also
        // leaves last_row unset, with stop_row one past the last used row.
        if (!label.isEmpty()) {
            table.last_row = row - 1;
            table.stop_label = label;
            break;
        }
    }
    table.stop_row = row;

    for (const Heading& heading : best) {
        // The rate column is judged by its first line only.
        if (heading.key == u"vat_rate" && !looks_like_rate(sheet.cell(first, heading.column))) {
            continue;
        }
        const QString letters = CellAddress::column_name(heading.column);
        table.headings << heading.text;
        table.columns.push_back({heading.key, letters, Confidence::High,
                                 QStringLiteral("Spaltenkopf „%1“ in %2%3").arg(heading.text, letters).arg(best_row)});
    }
    return table;
}

}  // namespace tabulon
