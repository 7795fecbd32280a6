#pragma once

#include "excel_reader/mapping_proposal.h"
#include "workbook/cell_address.h"
#include "workbook/worksheet.h"

#include <set>
#include <vector>

namespace tabulon {

// The buyer's address as proposed entries (buyer_name, buyer_contact, buyer_street, and
// buyer_postcode_city or buyer_postcode with buyer_city), found by its shape: a column of lines
// that ends in a postcode and city, right of or below a label such as "Rechnungsempfänger:" or
// "Kunde:", or under the sender line of a window envelope ("Muster GmbH · Hauptstr. 1 · 12345
// Musterstadt"). Without either, an unlabelled block above `before_row` is taken, unsure. Cells
// in `used` are not taken; the cells taken are added to it. Empty when no block is found.
std::vector<ProposedEntry> find_buyer_address(const Worksheet& sheet, int before_row, std::set<CellAddress>& used);

}  // namespace tabulon
