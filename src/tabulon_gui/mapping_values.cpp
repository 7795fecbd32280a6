/*
 * Translates between one excel_mapping.yaml and the dialog's texts. from_mapping reads the mode,
 * sheet, header fields, line range, columns and tax category, and lets MappingExtras and
 * MappingTerms read their parts. input_problem asks each part in turn. apply_to builds a fresh
 * document from the form, keeping unknown keys of the sections it writes and every unmanaged
 * top-level key. differs_from compares the form with a fresh reading of the loaded file.
 */
#include "tabulon_gui/mapping_values.h"

#include "tabulon_gui/mapping_checks.h"
#include "platform/yaml_values.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tabulon {

namespace {

// Where a line column stands in LINE_COLUMNS.
constexpr std::size_t line_column_index(std::string_view key)
{
    std::size_t i = 0;
    // Returns LINE_COLUMNS.size() for a missing key, which the static_assert below rejects at
    // compile time.
    while (i < LINE_COLUMNS.size() && key != LINE_COLUMNS[i].key) {
        ++i;
    }
    return i;
}
constexpr std::size_t VAT_RATE_COLUMN = line_column_index("vat_rate");
static_assert(VAT_RATE_COLUMN < LINE_COLUMNS.size(), "the basic form has the column of the line rate");

// The top-level keys that the dialog writes itself; every other key is carried over.
constexpr std::array<std::string_view, 7> MANAGED_KEYS = {
    "mode", "sheet", "fields", "named_ranges", "line_items", "line_items_table", "tax"};

// The entries of a mapping section that the form has no row for (a hand-written buyer_country,
// keys of newer versions): they are kept, because dropping them would silently change what the
// invoices say.
template <std::size_t N>
YAML::Node entries_not_in_form(const YAML::Node& section, const std::array<FormField, N>& shown)
{
    YAML::Node kept(YAML::NodeType::Map);
    for (const auto& entry : section) {
        // A non-scalar key counts as the empty string, so it is kept unless a form field has an
        // empty key.
        const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
        const bool in_form = std::any_of(shown.begin(), shown.end(), [&](const FormField& field) { return key == field.key; });
        if (!in_form) {
            // Cloning means the new document shares no value nodes with the loaded one.
            kept[entry.first] = YAML::Clone(entry.second);
        }
    }
    return kept;
}

}  // namespace

MappingValues MappingValues::from_mapping(const YAML::Node& mapping)
{
    MappingValues values;
    const QString mode = read_text(mapping["mode"]);
    // Any other mode text, missing or misspelled, leaves the default fixed_cells.
    if (mode == MODE_NAMED_RANGES || mode == MODE_KEYWORD_SCAN) {
        values.mode = mode;
    }
    values.sheet = read_text(mapping["sheet"]);

    // In fixed_cells and keyword_scan the header comes from fields.
    const YAML::Node header = read_section(mapping, values.mode == MODE_NAMED_RANGES ? "named_ranges" : "fields");
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        values.header[i] = read_text(header[HEADER_FIELDS[i].key]);
    }
    values.table_name = read_text(mapping["line_items_table"]);

    const YAML::Node line_items = read_section(mapping, "line_items");
    values.start_row = read_text(line_items["start_row"]);
    values.end_row = read_text(line_items["end_row"]);
    // "auto" is how an open end is saved; apply_to writes it back for an empty entry.
    if (values.end_row == u"auto") {
        values.end_row.clear();
    }
    const YAML::Node columns = read_section(line_items, "columns");
    for (std::size_t i = 0; i < LINE_COLUMNS.size(); ++i) {
        values.columns[i] = read_text(columns[LINE_COLUMNS[i].key]);
    }

    // The code is trimmed and upper-cased, so " ae" becomes AE; a code that no category has leaves
    // the default S.
    const QString code = read_text(read_section(mapping, "tax")["category"]).trimmed().toUpper();
    for (const FormField& category : TAX_CATEGORIES) {
        if (code == QLatin1String(category.key)) {
            values.tax_code = code;
        }
    }
    values.extras = MappingExtras::from_mapping(mapping, values.mode == MODE_NAMED_RANGES);
    values.terms = MappingTerms::from_mapping(mapping, values.mode == MODE_NAMED_RANGES);
    return values;
}

QString MappingValues::input_problem() const
{
    // Checks run in a fixed order and the first problem wins: rows, header cells (fixed_cells
    // only), line columns (not in keyword_scan), then extras and terms.
    QString problem = rows_problem(start_row, end_row, QStringLiteral("Erste Datenzeile"),
                                   QStringLiteral("Letzte Datenzeile"));
    if (problem.isEmpty() && mode == MODE_FIXED_CELLS) {
        problem = first_cell_problem(HEADER_FIELDS, header);
    }
    if (problem.isEmpty() && mode != MODE_KEYWORD_SCAN) {
        problem = first_column_problem(LINE_COLUMNS, columns);
    }
    if (problem.isEmpty()) {
        problem = extras.input_problem(mode);
    }
    return problem.isEmpty() ? terms.input_problem(mode) : problem;
}

YAML::Node MappingValues::apply_to(const YAML::Node& loaded) const
{
    YAML::Node result(YAML::NodeType::Map);
    result["mode"] = text_node(mode);
    result["sheet"] = sheet.isEmpty() ? null_node() : text_node(sheet);

    const char* header_key = mode == MODE_NAMED_RANGES ? "named_ranges" : "fields";
    // The section of the current mode is read from loaded, so after a mode change the unknown keys
    // come from that section, and the other one is dropped with the other managed keys.
    YAML::Node header_section = entries_not_in_form(read_section(loaded, header_key), HEADER_FIELDS);
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        // An empty form entry leaves its key out, because entries_not_in_form has already left out
        // every key the form shows.
        if (!header[i].isEmpty()) {
            header_section[HEADER_FIELDS[i].key] = text_node(header[i]);
        }
    }
    extras.write_header(header_section);
    terms.write_header(header_section);
    result[header_key] = header_section;
    // The table name is written only in named_ranges; in other modes this managed key is dropped.
    if (mode == MODE_NAMED_RANGES && !table_name.trimmed().isEmpty()) {
        result["line_items_table"] = text_node(table_name.trimmed());
    }

    const YAML::Node loaded_lines = read_section(loaded, "line_items");
    YAML::Node column_section = entries_not_in_form(read_section(loaded_lines, "columns"), LINE_COLUMNS);
    for (std::size_t i = 0; i < LINE_COLUMNS.size(); ++i) {
        if (!columns[i].isEmpty()) {
            column_section[LINE_COLUMNS[i].key] = text_node(columns[i]);
        }
    }
    extras.write_line_columns(column_section);
    terms.write_line_columns(column_section);
    // line_items is written only when a column or a start row is set; otherwise this managed key
    // is dropped. Cloning the loaded section keeps its other keys.
    if (column_section.size() > 0 || !start_row.trimmed().isEmpty()) {
        YAML::Node line_items = YAML::Clone(loaded_lines);
        // An empty or non-numeric start row becomes 1, and an unparsable end row becomes auto;
        // start 5 with an empty end gives start_row 5 and end_row auto.
        line_items["start_row"] = number_node(parse_whole_number(start_row).value_or(1));
        const std::optional<qint64> last = parse_whole_number(end_row);
        line_items["end_row"] = last ? number_node(*last) : text_node(QStringLiteral("auto"));
        line_items["columns"] = column_section;
        result["line_items"] = line_items;
    }

    YAML::Node tax = YAML::Clone(read_section(loaded, "tax"));
    tax["category"] = text_node(tax_code);
    extras.write_tax(tax);
    if (tax_code == u"S") {
        // These keys are removed after write_tax, so the extras cannot put an exemption back under
        // S.
        tax.remove("exemption_reason");
        tax.remove("exemption_code");
    }
    result["tax"] = tax;

    // Unmanaged top-level keys are copied before extras and terms write theirs, so those writes
    // replace the copies.
    if (loaded.IsMap()) {
        for (const auto& entry : loaded) {
            const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
            if (std::find(MANAGED_KEYS.begin(), MANAGED_KEYS.end(), key) == MANAGED_KEYS.end()) {
                result[entry.first] = YAML::Clone(entry.second);
            }
        }
    }
    extras.write_top_level(result, mode);
    terms.write_top_level(result);
    return result;
}

bool MappingValues::rates_per_line() const
{
    // keyword_scan reads no columns, so a filled rate column counts only in the other modes.
    return mode != MODE_KEYWORD_SCAN && !columns[VAT_RATE_COLUMN].trimmed().isEmpty();
}

bool MappingValues::differs_from(const YAML::Node& loaded) const
{
    // Comparing with a fresh reading rather than with loaded itself ignores what the form cannot
    // show, such as key order or an unknown mode.
    return *this != from_mapping(loaded);
}

}  // namespace tabulon
