/*
 * Opens a workbook package behind a pimpl Data that is filled in two stages. The constructor finds
 * the office document through the package's root relationships. read_workbook_part then records
 * the shared strings and styles parts, the date system, the active tab, the defined names and one
 * SheetEntry per worksheet. The first load() call reads the shared strings and cell formats once.
 * Each worksheet is parsed on its first request and cached in its slot in loaded, which is sized
 * once.
 */
#include "workbook/workbook.h"

#include "workbook/package_relationship.h"
#include "workbook/workbook_error.h"
#include "workbook/workbook_parts.h"
#include "workbook/xml_stream.h"
#include "workbook/zip_package.h"

#include <charconv>
#include <optional>
#include <stdexcept>

namespace tabulon {

namespace {

// Pairs a worksheet's name with the part that holds its cells.
struct SheetEntry {
    QString name;
    std::string part;
};

// The whole text must be a decimal int. Absent text, "", "2x" or a value out of int range give
// nothing.
std::optional<int> _to_int(const std::optional<std::string>& text)
{
    if (!text) {
        return std::nullopt;
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

bool _is_true(const std::optional<std::string>& text)
{
    // Only "1" and "true" count; anything else, including absence, is false.
    return text && (*text == "1" || *text == "true");
}

}  // namespace

struct Workbook::Data {
    QString path;
    std::unique_ptr<ZipPackage> package;
    std::vector<SheetEntry> sheets;
    int active_sheet = 0;
    bool date1904 = false;
    std::vector<DefinedName> names;
    std::string shared_strings_part;
    std::string styles_part;

    // Filled on first use.
    std::vector<std::unique_ptr<Worksheet>> loaded;
    // Set once the shared strings and formats have been tried, so missing parts are not looked up
    // again on each later load.
    bool parts_loaded = false;
    std::vector<QString> shared_strings;
    std::vector<CellFormat> cell_formats;

    void read_workbook_part(const std::string& part);
    const Worksheet& load(int index);
};

void Workbook::Data::read_workbook_part(const std::string& part)
{
    // Read once; the sheet loop below also matches each sheet's id against this list.
    std::vector<PackageRelationship> relationships = PackageRelationship::read_all(*package, part);
    for (const auto& relationship : relationships) {
        if (relationship.external) {
            continue;
        }
        // When there are several relationships of a kind, the last one wins.
        if (relationship.is("sharedStrings")) {
            shared_strings_part = relationship.target;
        } else if (relationship.is("styles")) {
            styles_part = relationship.target;
        }
    }

    // Names refer to sheets by position among all sheets, chart sheets included.
    QStringList all_sheet_names;
    int active_position = 0;
    bool first_view = true;
    std::vector<int> worksheet_positions;
    XmlStream xml(*package, part);
    while (xml.next()) {
        if (xml.is_start("workbookPr")) {
            date1904 = _is_true(xml.attribute("date1904"));
        } else if (xml.is_start("workbookView") && first_view) {
            active_position = _to_int(xml.attribute("activeTab")).value_or(0);
            first_view = false;
        } else if (xml.is_start("sheet")) {
            const QString name = QString::fromStdString(xml.attribute("name").value_or(std::string()));
            // A sheet whose relationship is not an internal worksheet, such as a chart sheet,
            // keeps its place in all_sheet_names but gets no SheetEntry.
            const std::string id = xml.attribute("id").value_or(std::string());
            all_sheet_names.append(name);
            for (const auto& relationship : relationships) {
                if (relationship.id == id && relationship.is("worksheet") && !relationship.external) {
                    // Maps each worksheet index to its position among all sheets, which is how
                    // activeTab is counted.
                    worksheet_positions.push_back(static_cast<int>(all_sheet_names.size()) - 1);
                    sheets.push_back(SheetEntry{name, relationship.target});
                    break;
                }
            }
        } else if (xml.is_start("definedName")) {
            DefinedName name;
            name.name = QString::fromStdString(xml.attribute("name").value_or(std::string()));
            const auto scope = _to_int(xml.attribute("localSheetId"));
            name.formula = QString::fromStdString(xml.read_text());
            if (scope) {
                // An out-of-range localSheetId gives an empty scope name rather than none, so the
                // name still counts as sheet-level and find_defined_name skips it.
                name.scope_sheet = *scope >= 0 && *scope < all_sheet_names.size() ? all_sheet_names[*scope] : QString();
            }
            names.push_back(std::move(name));
        }
    }
    // A workbook holding only chart sheets ends up here too.
    if (sheets.empty()) {
        throw WorkbookError(QStringLiteral("Die Arbeitsmappe „%1“ enthält kein Tabellenblatt.").arg(package->file_name()));
    }
    // Worked example: with tabs [Chart1, Data] and activeTab 1, worksheet_positions is [1], so the
    // active sheet is 0. When the active tab is a chart sheet, nothing matches and the active
    // sheet stays 0.
    for (std::size_t i = 0; i < worksheet_positions.size(); ++i) {
        if (worksheet_positions[i] == active_position) {
            active_sheet = static_cast<int>(i);
        }
    }
    // One empty slot per worksheet, filled by load().
    loaded.resize(sheets.size());
}

const Worksheet& Workbook::Data::load(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= sheets.size()) {
        throw std::out_of_range("sheet index");
    }
    auto& slot = loaded[static_cast<std::size_t>(index)];
    if (!slot) {
        // The first load of any sheet reads the shared strings and styles. A missing part leaves
        // its vector empty.
        if (!parts_loaded) {
            if (!shared_strings_part.empty() && package->contains(shared_strings_part)) {
                shared_strings = read_shared_strings(*package, shared_strings_part);
            }
            if (!styles_part.empty() && package->contains(styles_part)) {
                cell_formats = read_cell_formats(*package, styles_part);
            }
            parts_loaded = true;
        }
        const SheetEntry& entry = sheets[static_cast<std::size_t>(index)];
        const WorksheetContext context{shared_strings, cell_formats, date1904};
        slot = std::make_unique<Worksheet>(read_worksheet(*package, entry.part, entry.name, context));
    }
    return *slot;
}

Workbook::Workbook(const QString& path) : d_(std::make_unique<Data>())
{
    d_->path = path;
    d_->package = std::make_unique<ZipPackage>(path);
    std::string workbook_part;
    // The empty source part selects the package's own relationships.
    for (const auto& relationship : PackageRelationship::read_all(*d_->package, std::string())) {
        if (relationship.is("officeDocument") && !relationship.external) {
            workbook_part = relationship.target;
            break;
        }
    }
    // A target that names a part the package lacks is refused as well.
    if (workbook_part.empty() || !d_->package->contains(workbook_part)) {
        throw WorkbookError(QStringLiteral("„%1“ enthält keine Excel-Arbeitsmappe (.xlsx oder .xlsm erwartet).")
                                .arg(d_->package->file_name()));
    }
    d_->read_workbook_part(workbook_part);
}

// Defaulted here, where Data is complete, as unique_ptr<Data> requires. A moved-from Workbook has
// no Data and must not be queried.
Workbook::~Workbook() = default;
Workbook::Workbook(Workbook&&) noexcept = default;
Workbook& Workbook::operator=(Workbook&&) noexcept = default;

const QString& Workbook::path() const
{
    return d_->path;
}

int Workbook::sheet_count() const
{
    return static_cast<int>(d_->sheets.size());
}

QStringList Workbook::sheet_names() const
{
    QStringList names;
    for (const auto& sheet : d_->sheets) {
        names.append(sheet.name);
    }
    return names;
}

int Workbook::sheet_index(const QString& name) const
{
    for (std::size_t i = 0; i < d_->sheets.size(); ++i) {
        if (d_->sheets[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int Workbook::active_sheet_index() const
{
    return d_->active_sheet;
}

bool Workbook::uses_1904_dates() const
{
    return d_->date1904;
}

const Worksheet& Workbook::sheet(int index) const
{
    return d_->load(index);
}

const Worksheet* Workbook::sheet_by_name(const QString& name) const
{
    const int index = sheet_index(name);
    // Looking a sheet up by name also loads it.
    return index < 0 ? nullptr : &d_->load(index);
}

const Worksheet& Workbook::active_sheet() const
{
    return d_->load(d_->active_sheet);
}

const std::vector<DefinedName>& Workbook::defined_names() const
{
    return d_->names;
}

const DefinedName* Workbook::find_defined_name(const QString& name) const
{
    for (const auto& defined : d_->names) {
        // Among names of the same text, sheet-level ones are passed over, and the first
        // workbook-level one is returned.
        if (!defined.scope_sheet && defined.name == name) {
            return &defined;
        }
    }
    return nullptr;
}

const TableInfo* Workbook::find_table(const QString& name) const
{
    for (int i = 0; i < sheet_count(); ++i) {
        // Each sheet is loaded in turn until a match is found, so a miss parses every worksheet.
        for (const auto& table : d_->load(i).tables()) {
            if (table.name == name) {
                return &table;
            }
        }
    }
    return nullptr;
}

}  // namespace tabulon
