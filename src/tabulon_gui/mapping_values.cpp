#include "tabulon_gui/mapping_values.h"

#include "workbook/cell_address.h"
#include "platform/yaml_values.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tabulon {

namespace {

// The top-level keys that the dialog writes itself; every other key is carried over.
constexpr std::array<std::string_view, 7> MANAGED_KEYS = {
    "mode", "sheet", "fields", "named_ranges", "line_items", "line_items_table", "tax"};

// A label without its colon, to name the field in a message.
QString field_name(const FormField& field)
{
    QString name = QString::fromUtf8(field.label);
    if (name.endsWith(u':')) {
        name.chop(1);
    }
    return name;
}

// The entries of a mapping section that the form has no row for (a hand-written buyer_country,
// keys of newer versions): they are kept, because dropping them would silently change what the
// invoices say.
template <std::size_t N>
YAML::Node entries_not_in_form(const YAML::Node& section, const std::array<FormField, N>& shown)
{
    YAML::Node kept(YAML::NodeType::Map);
    for (const auto& entry : section) {
        const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
        const bool in_form = std::any_of(shown.begin(), shown.end(), [&](const FormField& field) { return key == field.key; });
        if (!in_form) {
            kept[entry.first] = YAML::Clone(entry.second);
        }
    }
    return kept;
}

bool is_row_number(const QString& text)
{
    const std::optional<qint64> number = parse_whole_number(text);
    return number && *number >= 1 && *number <= CellAddress::MAX_ROW;
}

bool is_column(const QString& letters)
{
    return CellAddress::parse(QString(letters + QLatin1Char('1'))).has_value();
}

}  // namespace

MappingValues MappingValues::from_mapping(const YAML::Node& mapping)
{
    MappingValues values;
    const QString mode = read_text(mapping["mode"]);
    if (mode == MODE_NAMED_RANGES || mode == MODE_KEYWORD_SCAN) {
        values.mode = mode;
    }
    values.sheet = read_text(mapping["sheet"]);

    const YAML::Node header = read_section(mapping, values.mode == MODE_NAMED_RANGES ? "named_ranges" : "fields");
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        values.header[i] = read_text(header[HEADER_FIELDS[i].key]);
    }
    values.table_name = read_text(mapping["line_items_table"]);

    const YAML::Node line_items = read_section(mapping, "line_items");
    values.start_row = read_text(line_items["start_row"]);
    values.end_row = read_text(line_items["end_row"]);
    if (values.end_row == u"auto") {
        values.end_row.clear();
    }
    const YAML::Node columns = read_section(line_items, "columns");
    for (std::size_t i = 0; i < LINE_COLUMNS.size(); ++i) {
        values.columns[i] = read_text(columns[LINE_COLUMNS[i].key]);
    }

    const QString code = read_text(read_section(mapping, "tax")["category"]).trimmed().toUpper();
    for (const FormField& category : TAX_CATEGORIES) {
        if (code == QLatin1String(category.key)) {
            values.tax_code = code;
        }
    }
    return values;
}

QString MappingValues::input_problem() const
{
    if (!start_row.trimmed().isEmpty() && !is_row_number(start_row)) {
        return QStringLiteral("„Erste Datenzeile“: „%1“ ist keine Zeilennummer.\n"
                              "Bitte eine ganze Zahl ab 1 eintragen (z. B. 12).")
            .arg(start_row);
    }
    if (!end_row.trimmed().isEmpty() && !is_row_number(end_row)) {
        return QStringLiteral("„Letzte Datenzeile“: „%1“ ist keine Zeilennummer.\n"
                              "Bitte eine ganze Zahl ab 1 eintragen oder das Feld leer lassen (= automatisch).")
            .arg(end_row);
    }
    if (!start_row.trimmed().isEmpty() && !end_row.trimmed().isEmpty()
        && *parse_whole_number(end_row) < *parse_whole_number(start_row)) {
        return QStringLiteral("„Letzte Datenzeile“ (%1) liegt vor der „Ersten Datenzeile“ (%2).")
            .arg(end_row.trimmed(), start_row.trimmed());
    }
    if (mode == MODE_KEYWORD_SCAN) {
        return {};
    }
    if (mode == MODE_FIXED_CELLS) {
        for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
            if (!header[i].isEmpty() && !CellAddress::parse(QStringView(header[i]))) {
                return QStringLiteral("„%1“: „%2“ ist keine Zelladresse.\n"
                                      "Bitte Spalte und Zeile ohne Leerzeichen angeben (z. B. B5).")
                    .arg(field_name(HEADER_FIELDS[i]), header[i]);
            }
        }
    }
    for (std::size_t i = 0; i < LINE_COLUMNS.size(); ++i) {
        if (!columns[i].isEmpty() && !is_column(columns[i])) {
            return QStringLiteral("Spalte „%1“: „%2“ ist kein Spaltenbuchstabe.\n"
                                  "Bitte nur die Buchstaben der Spalte angeben (z. B. C).")
                .arg(field_name(LINE_COLUMNS[i]), columns[i]);
        }
    }
    return {};
}

YAML::Node MappingValues::apply_to(const YAML::Node& loaded) const
{
    YAML::Node result(YAML::NodeType::Map);
    result["mode"] = text_node(mode);
    result["sheet"] = sheet.isEmpty() ? null_node() : text_node(sheet);

    const char* header_key = mode == MODE_NAMED_RANGES ? "named_ranges" : "fields";
    YAML::Node header_section = entries_not_in_form(read_section(loaded, header_key), HEADER_FIELDS);
    for (std::size_t i = 0; i < HEADER_FIELDS.size(); ++i) {
        if (!header[i].isEmpty()) {
            header_section[HEADER_FIELDS[i].key] = text_node(header[i]);
        }
    }
    result[header_key] = header_section;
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
    if (column_section.size() > 0 || !start_row.trimmed().isEmpty()) {
        YAML::Node line_items = YAML::Clone(loaded_lines);
        line_items["start_row"] = number_node(parse_whole_number(start_row).value_or(1));
        const std::optional<qint64> last = parse_whole_number(end_row);
        line_items["end_row"] = last ? number_node(*last) : text_node(QStringLiteral("auto"));
        line_items["columns"] = column_section;
        result["line_items"] = line_items;
    }

    YAML::Node tax = YAML::Clone(read_section(loaded, "tax"));
    tax["category"] = text_node(tax_code);
    if (tax_code == u"S") {
        tax.remove("exemption_reason");
        tax.remove("exemption_code");
    }
    result["tax"] = tax;

    if (loaded.IsMap()) {
        for (const auto& entry : loaded) {
            const std::string key = entry.first.IsScalar() ? entry.first.Scalar() : std::string();
            if (std::find(MANAGED_KEYS.begin(), MANAGED_KEYS.end(), key) == MANAGED_KEYS.end()) {
                result[entry.first] = YAML::Clone(entry.second);
            }
        }
    }
    return result;
}

}  // namespace tabulon
