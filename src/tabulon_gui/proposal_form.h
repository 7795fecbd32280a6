#pragma once

#include "excel_reader/mapping_proposal.h"
#include "tabulon_gui/mapping_values.h"

#include <QString>

#include <vector>

namespace tabulon {

// How a mapping proposal goes into the mapping dialog; kept apart from the window so the rules
// can be checked alone.

// One entry of the form the proposal fills, by the object name the dialog gives it
// ("fields.invoice_number", "columns.quantity", "start_row", "line_items_table").
struct ProposedFormEntry {
    QString object_name;
    QString text;
    Confidence confidence = Confidence::High;
    QString reason;
};

// The entries in the form's terms: a last row "auto" is the form's empty last row.
std::vector<ProposedFormEntry> proposal_form_entries(const MappingProposal& proposal);

// Whether the form holds a cell, name, row or column that a proposal would replace.
bool has_mapping_entries(const MappingValues& values);

// Whether the company has no mapping of its own yet: no file, or still the shipped template
// (`template_path`) byte for byte.
bool mapping_is_unwritten(const QString& mapping_path, const QString& template_path);

// The line above the form after a proposal: from which workbook, how many entries, how many
// unsure, and which fields stayed empty.
QString proposal_summary(const MappingProposal& proposal, const QString& workbook);

}  // namespace tabulon
