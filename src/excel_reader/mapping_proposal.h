#pragma once

#include <QString>
#include <QStringList>

#include <yaml-cpp/yaml.h>

#include <vector>

namespace tabulon {

// How sure the proposer is of one entry: sure when a label of the field's own words stands right
// beside a value of the right kind, unsure when the label only starts with such a word, the value
// had to be read from a text, or the place was guessed from the shape of the sheet.
enum class Confidence { High, Low };

// One proposed entry of excel_mapping.yaml: the key, what it maps to (a cell, a name, a column,
// a row number) and why.
struct ProposedEntry {
    QString key;
    QString value;
    Confidence confidence = Confidence::High;
    // German, naming the cells it looked at: "Beschriftung „Rechnung Nr.“ in E5, Wert in F5".
    QString reason;
};

// A whole mapping as the proposer suggests it for one sample workbook.
struct MappingProposal {
    QString mode = QStringLiteral("fixed_cells");  // or "named_ranges"
    QString sheet;
    // Header fields: cells in mode "fixed_cells", workbook names in mode "named_ranges".
    std::vector<ProposedEntry> fields;
    // The lines: a workbook table (mode "named_ranges"), or rows on the sheet.
    QString line_items_table;
    // Keys "start_row" and "end_row" (a row number or "auto"); empty without a line table.
    std::vector<ProposedEntry> rows;
    // Line column key to column letters.
    std::vector<ProposedEntry> columns;
    // The form's fields and columns the proposer found no place for.
    struct Missing {
        QString key;
        bool is_column = false;
        // Why, where the proposer knows more than "no label"; else empty.
        QString reason;
    };
    std::vector<Missing> not_found;

    // "Mapping › Lieferdatum (delivery_date)" for each entry of not_found, with its reason.
    QStringList missing_names() const;

    // The entry of `key` among `fields`; nullptr when none was proposed.
    const ProposedEntry* field(QStringView key) const;
    const ProposedEntry* column(QStringView key) const;

    // The mapping document, as the mapping dialog writes one: mode, sheet, the header fields
    // under `fields` or `named_ranges`, `line_items` (or `line_items_table` with its columns),
    // and the tax category "S".
    YAML::Node to_yaml() const;

    // That document as excel_mapping.yaml text (the writer's form, keys sorted), each proposed
    // entry followed by its reason as a comment and the fields not found listed at the top.
    QString to_commented_yaml() const;
};

}  // namespace tabulon
