#pragma once

#include "excel_reader/mapping_proposal.h"

class QLineEdit;
class QWidget;

namespace tabulon {

// The marks a mapping proposal leaves on the entries of the mapping dialog: each proposed entry
// carries its reason as a tooltip and the property "proposal" ("sicher" or "unsicher"); the
// unsure ones are coloured.

// Empties the entries of `form` that name cells, rows and columns (the proposal is a whole
// mapping), then fills and marks those the proposal names. Tax, document type, notes and the
// discount rows stay as they are.
void fill_proposed_entries(QWidget* form, const MappingProposal& proposal);

// Drops the mark of one entry: its reason no longer holds once the user typed over it.
void clear_proposal_mark(QLineEdit* entry);

}  // namespace tabulon
