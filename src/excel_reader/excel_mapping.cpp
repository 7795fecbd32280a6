/*
 * Reads excel_mapping.yaml into the typed ExcelMapping view. load runs check_mapping on the raw
 * document first, then from_yaml, then makes attachment file names absolute. load_or_empty turns
 * any ConfigError into the defaults. from_yaml itself throws nothing and tolerates wrong types,
 * falling back to defaults. Line row numbers stay text here and go through row_number only when
 * start_row() or end_row() is called.
 */
#include "excel_reader/excel_mapping.h"

#include "platform/config_error.h"
#include "platform/yaml_file.h"
#include "platform/yaml_values.h"
#include "workbook/cell_address.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace tabulon {

namespace {

// Values outside int are rejected as well as non-numbers: "12" gives 12, while "3000000000" raises
// a ConfigError that names section.key and the text as written.
int row_number(const QString& text, const QString& section, const char* key)
{
    const std::optional<qint64> row = parse_whole_number(text);
    if (!row || *row > std::numeric_limits<int>::max() || *row < std::numeric_limits<int>::min()) {
        throw ConfigError(QStringLiteral("In excel_mapping.yaml ist %1.%2 „%3“ keine ganze Zahl.")
                              .arg(section, QString::fromLatin1(key), text));
    }
    return static_cast<int>(*row);
}

// Lets optional settings tell a missing or empty value apart from a given one.
std::optional<QString> non_empty_text(const YAML::Node& node)
{
    QString text = read_text(node);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// Falls back to FixedCells for any other text; only load rejects an unknown mode, through
// check_mapping, so from_yaml alone never does.
MappingMode read_mode(const YAML::Node& node)
{
    const QString mode = read_text(node);
    if (mode == u"named_ranges") {
        return MappingMode::NamedRanges;
    }
    if (mode == u"keyword_scan") {
        return MappingMode::KeywordScan;
    }
    return MappingMode::FixedCells;
}

std::optional<LineItemsMapping> read_line_items(const YAML::Node& section)
{
    // A missing section or one without entries gives nothing, so the caller sees no line mapping
    // rather than an empty one.
    if (section.size() == 0) {
        return std::nullopt;
    }
    LineItemsMapping line_items;
    line_items.start_row_text = read_text(section["start_row"]);
    line_items.end_row_text = read_text(section["end_row"]);
    line_items.columns = read_text_entries(read_section(section, "columns"));
    return line_items;
}

std::optional<AllowanceChargeRowsMapping> read_allowances_charges(const YAML::Node& section)
{
    std::optional<LineItemsMapping> rows = read_line_items(section);
    if (!rows) {
        return std::nullopt;
    }
    // Relabelled so that row errors raised later by start_row() and end_row() name
    // allowances_charges instead of line_items.
    rows->section = QStringLiteral("allowances_charges");
    return AllowanceChargeRowsMapping{*rows, non_empty_text(section["table"])};
}

TaxMapping read_tax(const YAML::Node& section)
{
    TaxMapping tax;
    // " s " becomes "S"; an empty value keeps the default "S".
    const QString category = read_text(section["category"]).trimmed().toUpper();
    if (!category.isEmpty()) {
        tax.category = category;
    }
    tax.exemption_reason = read_text(section["exemption_reason"]);
    tax.exemption_code = read_text(section["exemption_code"]);
    const YAML::Node exemptions = read_section(section, "exemptions");
    for (const auto& entry : exemptions) {
        const QString code = read_text(entry.first).trimmed().toUpper();
        const YAML::Node values = entry.second;
        // An entry whose value is not a map is still kept, with an empty reason and code.
        const bool is_map = values.IsDefined() && values.IsMap();
        tax.exemptions.emplace_back(code, is_map ? VatExemption{read_text(values["reason"]), read_text(values["code"])}
                                                 : VatExemption{});
    }
    return tax;
}

[[noreturn]] void mapping_error(const QString& what)
{
    throw ConfigError(QStringLiteral("In excel_mapping.yaml %1").arg(what));
}

// A section written as a single value or a list is a typing error, not an empty section.
void require_section(const YAML::Node& parent, const char* key, const QString& shown)
{
    const YAML::Node value = parent[key];
    // Missing or null sections are allowed and read as empty; a scalar or a list throws.
    if (value.IsDefined() && !value.IsNull() && !value.IsMap()) {
        mapping_error(QStringLiteral("ist „%1“ kein Abschnitt mit Schlüssel: Wert-Einträgen.").arg(shown));
    }
}

// Mistakes that would otherwise make the reader look at other cells, or at none, without a word.
void check_mapping(const YAML::Node& root)
{
    for (const char* key : {"fields", "named_ranges", "line_items", "allowances_charges", "tax"}) {
        require_section(root, key, QString::fromLatin1(key));
    }
    const QString mode = read_text(root["mode"]);
    static const QStringList modes{QStringLiteral("fixed_cells"), QStringLiteral("named_ranges"),
                                   QStringLiteral("keyword_scan")};
    // An empty mode is allowed and means fixed_cells.
    if (!mode.isEmpty() && !modes.contains(mode)) {
        mapping_error(QStringLiteral("ist mode „%1“ unbekannt – erlaubt sind %2.").arg(mode, modes.join(QStringLiteral(", "))));
    }
    // Cell addresses are checked only when fields name cells; empty values are skipped, and values
    // are trimmed before parsing.
    if (mode.isEmpty() || mode == u"fixed_cells") {
        for (const auto& [field, cell] : read_text_entries(read_section(root, "fields"))) {
            if (!cell.isEmpty() && !CellAddress::parse(cell.trimmed())) {
                mapping_error(QStringLiteral("ist fields.%1 „%2“ keine Zelladresse (z. B. B5).").arg(field, cell));
            }
        }
    }
    for (const char* section_key : {"line_items", "allowances_charges"}) {
        const QString section_name = QString::fromLatin1(section_key);
        const YAML::Node rows = read_section(root, section_key);
        require_section(rows, "columns", section_name + QStringLiteral(".columns"));
        for (const auto& [key, letters] : read_text_entries(read_section(rows, "columns"))) {
            static const QRegularExpression column(QStringLiteral("\\A[A-Za-z]{1,3}\\z"));
            // The letters must be 1 to 3 ASCII letters and must also parse as a cell in row 1, so
            // letters beyond what CellAddress accepts fail too; an empty value is skipped.
            if (!letters.isEmpty() && (!column.match(letters).hasMatch() ||
                                       !CellAddress::parse(QString(letters + QLatin1Char('1'))))) {
                mapping_error(QStringLiteral("ist %1.columns.%2 „%3“ keine Spalte (z. B. C).").arg(section_name, key, letters));
            }
        }
    }
}

}  // namespace

QString mapping_value(const MappingEntries& entries, QStringView key)
{
    // Linear search in file order; with duplicate keys the first one wins.
    for (const auto& [entry_key, value] : entries) {
        if (entry_key == key) {
            return value;
        }
    }
    return {};
}

int LineItemsMapping::start_row() const
{
    if (start_row_text.trimmed().isEmpty()) {
        return 1;
    }
    return row_number(start_row_text, section, "start_row");
}

std::optional<int> LineItemsMapping::end_row() const
{
    // "auto" must match exactly: " auto" is not blank after trimming, so it goes to row_number and
    // raises.
    if (end_row_text.trimmed().isEmpty() || end_row_text == u"auto") {
        return std::nullopt;
    }
    return row_number(end_row_text, section, "end_row");
}

ExcelMapping ExcelMapping::from_yaml(const YAML::Node& document)
{
    ExcelMapping mapping;
    // A document that is not a map, including an empty file, gives all defaults.
    if (!document.IsDefined() || !document.IsMap()) {
        return mapping;
    }
    const YAML::Node& root = document;
    mapping.mode = read_mode(root["mode"]);
    mapping.sheet = non_empty_text(root["sheet"]);
    mapping.fields = read_text_entries(read_section(root, "fields"));
    mapping.named_ranges = read_text_entries(read_section(root, "named_ranges"));
    // Set even when the key has no value, because its presence alone decides where file-name
    // aliases come from.
    mapping.has_named_ranges_key = root["named_ranges"].IsDefined();
    mapping.line_items = read_line_items(read_section(root, "line_items"));
    mapping.line_items_table = non_empty_text(root["line_items_table"]);
    mapping.allowances_charges = read_allowances_charges(read_section(root, "allowances_charges"));
    mapping.tax = read_tax(read_section(root, "tax"));
    mapping.document_type = read_text(root["document_type"]);
    const YAML::Node notes = root["notes"];
    if (notes.IsDefined() && notes.IsSequence()) {
        for (const YAML::Node& entry : notes) {
            // A map entry takes text and subject_code, any other entry is the text itself; notes
            // with blank text are dropped.
            const bool is_map = entry.IsMap();
            const DocumentNote note{is_map ? read_text(entry["text"]) : read_text(entry),
                                    is_map ? read_text(entry["subject_code"]) : QString()};
            if (!note.text.trimmed().isEmpty()) {
                mapping.notes.append(note);
            }
        }
    }
    const YAML::Node attachments = root["attachments"];
    if (attachments.IsDefined() && attachments.IsSequence()) {
        for (const YAML::Node& entry : attachments) {
            // Entries that are not maps are skipped; one with only a description is dropped, since
            // id, uri or file must be set.
            if (!entry.IsMap()) {
                continue;
            }
            const AttachmentEntry attachment{read_text(entry["id"]).trimmed(), read_text(entry["description"]).trimmed(),
                                             read_text(entry["uri"]).trimmed(), read_text(entry["file"]).trimmed()};
            if (!attachment.id.isEmpty() || !attachment.uri.isEmpty() || !attachment.file.isEmpty()) {
                mapping.attachments.append(attachment);
            }
        }
    }
    return mapping;
}

ExcelMapping ExcelMapping::load(const QString& path)
{
    const YAML::Node document = read_yaml_file(path);
    // Validation runs on the raw document before from_yaml, whose lenient reading would otherwise
    // hide these mistakes.
    check_mapping(document);
    ExcelMapping mapping = from_yaml(document);
    const QDir folder = QFileInfo(path).absoluteDir();
    for (AttachmentEntry& attachment : mapping.attachments) {
        if (!attachment.file.isEmpty()) {
            // Relative names are resolved against the mapping's folder, not the working directory;
            // an absolute name comes back unchanged.
            attachment.file = folder.absoluteFilePath(attachment.file);
        }
    }
    return mapping;
}

ExcelMapping ExcelMapping::load_or_empty(const QString& path)
{
    try {
        return load(path);
    } catch (const ConfigError&) {
        return {};
    }
}

}  // namespace tabulon
