/*
 * Turns the XML parts of an xlsx package into cell values. Shared strings and cell formats are
 * read first and supplied through a WorksheetContext. read_worksheet then streams one sheet part,
 * decodes each cell through _decode and attaches merged ranges and the tables found through the
 * sheet's relationships. Every part is read forward once with XmlStream, so each reader reacts to
 * start and end elements as they pass. Positions carry meaning: the n-th <si> is shared string n,
 * and the n-th <xf> of cellXfs is style n. A cell's value and its s attribute index these lists.
 */
#include "platform/workbook_parts.h"

#include "platform/package_relationship.h"
#include "platform/xml_stream.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace tabulon {

namespace {

// At the start of <si> or <is>: the text of its <t> elements, runs joined, <rPh> skipped.
std::string _read_string_item(XmlStream& xml)
{
    std::string text;
    // An empty <si/> has no children and no end element. Running the loop would consume the start
    // of the following item, which the caller's next() would then step past.
    if (xml.is_empty_element()) {
        return text;
    }
    const int item_depth = xml.depth();
    bool more = xml.next();
    while (more) {
        // An end element reports the same depth as its start, so this is the item's own end tag.
        if (xml.depth() == item_depth) {
            break;  // the item's end
        }
        if (xml.is_start("rPh") || xml.is_start("phoneticPr")) {
            // skip() already lands on the node after the phonetic subtree, so the loop checks that
            // node without calling next().
            more = xml.skip();
            continue;
        }
        if (xml.is_start("t")) {
            // Rich text splits a string into several <r><t> runs, and appending each run rebuilds
            // the whole text.
            text += xml.read_text();
        }
        more = xml.next();
    }
    return text;
}

// Accepts only a complete decimal int: "12" gives 12, while "12a", "", "-" or a value beyond the
// int range give none.
std::optional<int> _to_int(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

CellValue _number(std::string_view text, NumberFormatKind kind, bool date1904)
{
    // std::from_chars accepts neither leading blanks nor a '+' sign, so they are stripped first; "
    // +42 " becomes "42".
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Only plain integers in a number format become integers. Values such as "3.0", "1e3" or a
    // date-formatted "45000" take the floating path, so excel_serial_to_value can apply the kind.
    if (kind == NumberFormatKind::Number && text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t whole = 0;
        const auto [stop, error] = std::from_chars(begin, end, whole);
        // A value beyond the int64 range fails here and is retried as a double;
        // "99999999999999999999" becomes 1e20.
        if (error == std::errc() && stop == end) {
            return CellValue::integer(whole);
        }
    }
    double number = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // Text that is not a number, including "inf" and "nan", is kept as the trimmed text. Only
    // all-blank input becomes an empty cell.
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
        return text.empty() ? CellValue() : CellValue::text(QString::fromUtf8(begin, static_cast<qsizetype>(text.size())));
    }
    return excel_serial_to_value(number, kind, date1904);
}

CellValue _iso_date(const std::string& text)
{
    const QString value = QString::fromStdString(text).trimmed();
    // Tries the fullest form first: a date with a time, then a bare date at midnight, then a time
    // of day that may start with 'T' as in "T13:45:00". Anything else stays text.
    QDateTime date_time = QDateTime::fromString(value, Qt::ISODateWithMs);
    if (date_time.isValid()) {
        return CellValue::date_time(date_time.date(), date_time.time());
    }
    const QDate date = QDate::fromString(value, Qt::ISODate);
    if (date.isValid()) {
        return CellValue::date_time(date, QTime(0, 0));
    }
    const QTime time = QTime::fromString(value.startsWith(u'T') ? value.mid(1) : value, Qt::ISODateWithMs);
    return time.isValid() ? CellValue::time_of_day(time) : CellValue::text(value);
}

// Holds what one <c> element contained before decoding. read_worksheet reuses a single instance
// and resets every field per cell, so nothing carries over from the previous cell.
struct RawCell {
    std::string type;
    std::string value;
    std::string inline_text;
    bool has_value = false;
    bool has_inline = false;
    // The cell's s attribute; it is 0 when the attribute is absent or not a number.
    int style = 0;
};

CellValue _decode(const RawCell& raw, const WorksheetContext& context)
{
    // An inline string counts only when an <is> child was actually read. An "inlineStr" cell
    // holding a <v> falls through to the text case at the end.
    if (raw.type == "inlineStr" && raw.has_inline) {
        return CellValue::text(decode_escaped_text(raw.inline_text));
    }
    // A formula that was never calculated, or a cell with only a format.
    if (!raw.has_value) {
        return {};
    }
    if (raw.type.empty() || raw.type == "n") {
        const auto index = static_cast<std::size_t>(raw.style);
        // A negative or out-of-range style, such as s="7" with five formats, falls back to the
        // plain number kind instead of indexing past cell_formats.
        const NumberFormatKind kind =
            raw.style >= 0 && index < context.cell_formats.size() ? context.cell_formats[index] : NumberFormatKind::Number;
        return _number(raw.value, kind, context.date1904);
    }
    if (raw.type == "s") {
        const auto index = _to_int(raw.value);
        // A shared-string index that does not parse or lies outside the table gives an empty
        // value, so the cell is not stored.
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= context.shared_strings.size()) {
            return {};
        }
        return CellValue::text(context.shared_strings[static_cast<std::size_t>(*index)]);
    }
    if (raw.type == "b") {
        // Any other content, such as "0" or "yes", reads as false.
        return CellValue::boolean(raw.value == "1" || raw.value == "true");
    }
    if (raw.type == "e") {
        return CellValue::error(QString::fromStdString(raw.value));
    }
    if (raw.type == "d") {
        return _iso_date(raw.value);
    }
    // "str" (a formula's text result) and "inlineStr" stored in <v>.
    return CellValue::text(decode_escaped_text(raw.value));
}

}  // namespace

// Replaces each _xHHHH_ escape (four hex digits between "_x" and "_") with the UTF-16 code unit it
// names, re-encoded as UTF-8; "x_x0041_y" gives "xAy". Malformed sequences such as "_x00G1_" are
// copied unchanged.
QString decode_escaped_text(std::string_view text)
{
    // Without "_x" there is nothing to decode, so the bytes are converted directly.
    if (text.find("_x") == std::string_view::npos) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The check i + 6 < size makes sure the closing '_' exists before it is read.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            const char* digits = text.data() + i + 2;
            const auto [end, error] = std::from_chars(digits, digits + 4, code, 16);
            // from_chars must consume exactly the four digits; anything else leaves the characters
            // as they are.
            if (error == std::errc() && end == digits + 4) {
                decoded += QString(QChar(static_cast<char16_t>(code))).toStdString();
                // Together with the loop's ++i, this steps past all seven characters of the
                // escape.
                i += 6;
                continue;
            }
        }
        decoded += text[i];
    }
    return QString::fromStdString(decoded);
}

std::vector<QString> read_shared_strings(const ZipPackage& package, const std::string& part)
{
    std::vector<QString> strings;
    XmlStream xml(package, part);
    while (xml.next()) {
        if (xml.is_start("sst")) {
            // The count is the producer's claim; it only sizes the first allocation.
            const auto count = _to_int(xml.attribute("uniqueCount").value_or(std::string()));
            if (count && *count > 0) {
                // The reservation is capped at 1 << 20 entries; further strings still append
                // beyond it.
                strings.reserve(static_cast<std::size_t>(std::min(*count, 1 << 20)));
            }
        } else if (xml.is_start("si")) {
            // Every <si> is pushed, even an empty one, so positions stay equal to the indexes that
            // cells use.
            strings.push_back(decode_escaped_text(_read_string_item(xml)));
        }
    }
    return strings;
}

std::vector<NumberFormatKind> read_cell_formats(const ZipPackage& package, const std::string& part)
{
    std::vector<NumberFormatKind> formats;
    // Pairs each numFmt id with its classified kind. Each xf consults only the entries read before
    // it.
    std::vector<std::pair<int, NumberFormatKind>> custom;
    XmlStream xml(package, part);
    bool in_cell_formats = false;
    while (xml.next()) {
        if (xml.is_start("numFmt")) {
            const auto id = _to_int(xml.attribute("numFmtId").value_or(std::string()));
            if (id) {
                const QString code = QString::fromStdString(xml.attribute("formatCode").value_or(std::string()));
                custom.emplace_back(*id, classify_number_format(*id, code));
            }
        } else if (xml.is_start("cellXfs")) {
            // An empty <cellXfs/> produces no end element, so the flag is never raised for it.
            in_cell_formats = !xml.is_empty_element();
        } else if (xml.is_end("cellXfs")) {
            in_cell_formats = false;
        } else if (in_cell_formats && xml.is_start("xf")) {
            // An xf without a usable numFmtId counts as id 0.
            const int id = _to_int(xml.attribute("numFmtId").value_or(std::string())).value_or(0);
            NumberFormatKind kind = classify_builtin_number_format(id);
            // A custom format with the same id overrides the built-in one; among duplicates, the
            // last one read wins.
            for (const auto& [custom_id, custom_kind] : custom) {
                if (custom_id == id) {
                    kind = custom_kind;
                }
            }
            formats.push_back(kind);
        }
    }
    return formats;
}

std::optional<TableInfo> read_table(const ZipPackage& package, const std::string& part, const QString& sheet)
{
    XmlStream xml(package, part);
    TableInfo table;
    table.sheet = sheet;
    bool found = false;
    while (xml.next()) {
        if (xml.is_start("table")) {
            const auto display_name = xml.attribute("displayName");
            // displayName is preferred over name, and either may contain _xHHHH_ escapes.
            table.name = decode_escaped_text(display_name ? *display_name : xml.attribute("name").value_or(std::string()));
            const auto ref = CellRange::parse(std::string_view(xml.attribute("ref").value_or(std::string())));
            // A table without a valid ref is dropped altogether.
            if (!ref) {
                return std::nullopt;
            }
            table.ref = *ref;
            // Missing or unparseable counts default to one header row and no totals row.
            table.header_row_count = _to_int(xml.attribute("headerRowCount").value_or("1")).value_or(1);
            table.totals_row_count = _to_int(xml.attribute("totalsRowCount").value_or("0")).value_or(0);
            found = true;
        } else if (xml.is_start("tableColumn")) {
            table.column_names.append(decode_escaped_text(xml.attribute("name").value_or(std::string())));
        }
    }
    // The result is also none when the part has no <table> element at all.
    if (!found) {
        return std::nullopt;
    }
    return table;
}

Worksheet read_worksheet(const ZipPackage& package, const std::string& part, const QString& name,
                         const WorksheetContext& context)
{
    std::vector<Worksheet::Cell> cells;
    std::vector<CellRange> merged;
    std::vector<std::string> table_ids;
    // row and next_column track the position for rows and cells that carry no r attribute.
    int row = 0;
    int next_column = 1;
    RawCell raw;

    XmlStream xml(package, part);
    while (xml.next()) {
        if (xml.is_start("row")) {
            const auto number = _to_int(xml.attribute("r").value_or(std::string()));
            // A missing or out-of-range row number continues from the previous row: after row 4,
            // an unnumbered <row> becomes row 5.
            row = number && *number >= 1 && *number <= CellAddress::MAX_ROW ? *number : row + 1;
            next_column = 1;
        } else if (xml.is_start("c")) {
            const auto reference = xml.attribute("r");
            std::optional<CellAddress> address =
                reference ? CellAddress::parse(std::string_view(*reference)) : std::optional<CellAddress>();
            // Only a cell without r takes its position from the counters, so the third unnumbered
            // cell of row 5 becomes column 3. A present but unparseable r leaves the cell without
            // an address.
            if (!reference && row >= 1 && row <= CellAddress::MAX_ROW && next_column <= CellAddress::MAX_COLUMN) {
                address = CellAddress{row, next_column};
            }
            if (address) {
                // The next unnumbered cell follows this one, so C7 comes after B7.
                next_column = address->column + 1;
            }
            raw.type = xml.attribute("t").value_or(std::string());
            raw.style = _to_int(xml.attribute("s").value_or(std::string())).value_or(0);
            // raw is shared by all cells, so every field is reset here.
            raw.has_value = false;
            raw.has_inline = false;
            raw.value.clear();
            raw.inline_text.clear();
            // An empty <c/> has no end element, and entering the loop would consume the node that
            // follows it.
            if (!xml.is_empty_element()) {
                const int cell_depth = xml.depth();
                // Reads the cell's children up to its end element at cell_depth, so <v> and <is>
                // are found at any depth below <c>.
                while (xml.next() && xml.depth() > cell_depth) {
                    if (xml.is_start("v")) {
                        raw.value = xml.read_text();
                        raw.has_value = true;
                    } else if (xml.is_start("is")) {
                        raw.inline_text = _read_string_item(xml);
                        raw.has_inline = true;
                    }
                }
            }
            // A cell without an address is still read to its end so the stream stays aligned, but
            // it is not stored.
            if (address) {
                CellValue value = _decode(raw, context);
                // Cells that decode to empty, such as an uncalculated formula, are left out of the
                // sheet.
                if (!value.is_empty()) {
                    cells.push_back(Worksheet::Cell{*address, std::move(value)});
                }
            }
        } else if (xml.is_start("mergeCell")) {
            // Unparseable merge ranges are skipped.
            if (const auto range = CellRange::parse(std::string_view(xml.attribute("ref").value_or(std::string())))) {
                merged.push_back(*range);
            }
        } else if (xml.is_start("tablePart")) {
            // attribute() compares local names, so this reads the prefixed relationship id r:id.
            table_ids.push_back(xml.attribute("id").value_or(std::string()));
        }
    }

    std::vector<TableInfo> tables;
    if (!table_ids.empty()) {
        // Tables are resolved only after the whole sheet is read, through the sheet part's
        // relationships. Each id takes the first internal relationship of type table.
        const auto relationships = PackageRelationship::read_all(package, part);
        for (const auto& id : table_ids) {
            for (const auto& relationship : relationships) {
                if (relationship.id == id && relationship.is("table") && !relationship.external) {
                    if (auto table = read_table(package, relationship.target, name)) {
                        tables.push_back(std::move(*table));
                    }
                    // The search stops at the first matching relationship even when its table
                    // cannot be read, and that table is then left out.
                    break;
                }
            }
        }
    }
    return Worksheet(name, std::move(cells), std::move(merged), std::move(tables));
}

}  // namespace tabulon
