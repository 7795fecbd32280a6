#pragma once

#include "excel_reader/mapping_proposal.h"
#include "workbook/worksheet.h"

#include <optional>
#include <vector>

namespace tabulon {

// Where the invoice lines of a sheet stand, found by their heading row.
struct FoundLineTable {
    int header_row = 0;
    int first_row = 0;
    // The last line when something other than an empty row ends the lines (a "Summe" row in a
    // line's place); nothing when the first empty row ends them, as the reader's "auto" does.
    std::optional<int> last_row;
    // The row that ends the lines (empty or a sum), for the reason.
    int stop_row = 0;
    QString stop_label;
    // Line column key to column letters, with the heading that named it.
    std::vector<ProposedEntry> columns;
    // The headings of those columns as the sheet writes them.
    QStringList headings;
    int first_column = 0;
    int last_column = 0;
};

// The row with the most line headings ("Pos.", "Menge", "Bezeichnung", "Einzelpreis",
// "Gesamt" …; at least three, one of them the description) and the lines below it: they start
// at the next row holding something and end at the first row that is empty in the description
// and quantity columns, or just before a row whose text closes the table ("Summe",
// "Zwischensumme", a total or VAT label) where a line would stand. A rate column whose first
// line holds no rate (a column of VAT amounts headed "USt") is left out. Nothing when no row
// has such headings.
std::optional<FoundLineTable> find_line_table(const Worksheet& sheet);

}  // namespace tabulon
