#pragma once

#include "excel_reader/mapping_form.h"
#include "tabulon_gui/mapping_extras.h"
#include "tabulon_gui/mapping_terms.h"
#include "tabulon_gui/settings_values.h"

#include <QString>

#include <yaml-cpp/yaml.h>

#include <array>

namespace tabulon {

// The tax categories of the selector: code and label. Every category the reader knows is
// offered, because a file with one the selector lacks would be saved as "S".
inline constexpr std::array<FormField, 9> TAX_CATEGORIES = {{
    {"S", "S – Normalsatz (mit Umsatzsteuer)"},
    {"AE", "AE – Reverse Charge (§ 13b UStG)"},
    {"E", "E – Steuerbefreit (z. B. § 19 UStG)"},
    {"Z", "Z – Nullsatz"},
    {"K", "K – Innergemeinschaftliche Lieferung"},
    {"G", "G – Ausfuhrlieferung (Drittland)"},
    {"O", "O – Nicht steuerbar"},
    {"L", "L – Kanarische Inseln (IGIC)"},
    {"M", "M – Ceuta und Melilla (IPSI)"},
}};

inline const QString MODE_NAMED_RANGES = QStringLiteral("named_ranges");
inline const QString MODE_FIXED_CELLS = QStringLiteral("fixed_cells");
inline const QString MODE_KEYWORD_SCAN = QStringLiteral("keyword_scan");

// What the mapping dialog shows of one excel_mapping.yaml, texts exactly as typed, and how it
// goes back into a whole document. Kept apart from the window so the rules can be checked alone.
struct MappingValues {
    QString mode = MODE_FIXED_CELLS;
    QString sheet;
    // In the order of HEADER_FIELDS.
    std::array<QString, HEADER_FIELDS.size()> header;
    QString table_name;
    QString start_row;
    QString end_row;
    // In the order of LINE_COLUMNS.
    std::array<QString, LINE_COLUMNS.size()> columns;
    // One of the codes of TAX_CATEGORIES.
    QString tax_code = QStringLiteral("S");
    // The entries under "Weitere Angaben".
    MappingExtras extras;
    // The entries under "Angaben nach EN 16931".
    MappingTerms terms;

    // The values of a parsed mapping: the header fields from `named_ranges` in that mode, else
    // from `fields`; "auto" as an empty last row; a tax code outside the selector as "S".
    static MappingValues from_mapping(const YAML::Node& mapping);

    // Why these values cannot be saved, as a German sentence naming the field; empty when they
    // can. Cell addresses and column letters are checked in the modes that read them.
    QString input_problem() const;

    // The new document: the dialog's seven keys as the form says, the further keys as `extras`
    // says, every other top-level key of `loaded` unchanged. Field and column keys the form has no row for stay in the section the
    // mode writes, and so do other keys of `line_items`. Only for values without an input_problem.
    YAML::Node apply_to(const YAML::Node& loaded) const;

    // Whether the lines take their rates from a column of their own (a mode that reads columns,
    // the column filled): the header's rate and the tax category are then only the default for
    // lines whose cell is empty.
    bool rates_per_line() const;

    // Whether leaving the form would lose something: any text or choice differs from what the
    // form showed when it opened on `loaded`.
    bool differs_from(const YAML::Node& loaded) const;

    bool operator==(const MappingValues&) const = default;
};

}  // namespace tabulon
