/*
 * Turns the XML parts of a workbook package into values: the shared string table, the number
 * formats of the style sheet's cell formats, table parts and worksheets. Shared strings and
 * worksheets are each read in one streaming pass through XmlSaxReader handlers that track element
 * depth, while the style sheet and table parts are walked with XmlStream. A worksheet's cells
 * become CellValues through _decode, which needs the shared strings and cell formats bundled in a
 * WorksheetContext, so both must be read before any worksheet. Table ids gathered during the
 * worksheet pass are resolved afterwards through the part's relationships.
 */
#include "workbook/workbook_parts.h"

#include "workbook/package_relationship.h"
#include "workbook/xml_sax_reader.h"
#include "workbook/xml_stream.h"

#include <QDateTime>

#include <charconv>
#include <cmath>

namespace tabulon {

namespace {

// The text of one <si> or <is> item as its events pass by: its <t> elements' text, runs
// joined, phonetic runs (<rPh>, <phoneticPr>) left out.
class StringItem
{
public:
    // Depth 0 means no item is open. The handlers increment their depth before passing it in, so
    // an open item is never at depth 0.
    bool active() const { return item_depth_ > 0; }

    // Records the depth of the item's own element and drops the text and state left from the
    // previous item.
    void begin(int depth)
    {
        item_depth_ = depth;
        text_depth_ = 0;
        skip_depth_ = 0;
        text_.clear();
    }

    // Called for each element nested in the item. While a <t> or a phonetic element is open,
    // nested starts are ignored, so a <t> inside <rPh> never becomes a text depth and its text is
    // left out.
    void start(std::string_view name, int depth)
    {
        if (text_depth_ > 0 || skip_depth_ > 0) {
            return;
        }
        if (name == "rPh" || name == "phoneticPr") {
            skip_depth_ = depth;
        } else if (name == "t") {
            text_depth_ = depth;
        }
    }

    // True at the item's own end.
    bool end(int depth)
    {
        // Each depth is cleared only by the end at that same depth, so ends of elements nested
        // inside a <t> or <rPh> leave the state alone.
        if (text_depth_ == depth) {
            text_depth_ = 0;
        }
        if (skip_depth_ == depth) {
            skip_depth_ = 0;
        }
        if (depth == item_depth_) {
            item_depth_ = 0;
            return true;
        }
        return false;
    }

    // Text anywhere inside an open <t> is appended; text elsewhere in the item, including inside a
    // skipped phonetic run, is dropped.
    void text(std::string_view piece)
    {
        if (text_depth_ > 0) {
            text_.append(piece);
        }
    }

    // Returned as a mutable reference so the caller can swap the text out instead of copying it;
    // begin() clears whatever comes back.
    std::string& collected() { return text_; }

private:
    int item_depth_ = 0;
    int text_depth_ = 0;
    int skip_depth_ = 0;
    std::string text_;
};

// Accepts only text that is entirely a decimal int: "12" gives 12, while "", "12a", " 12" or a
// value beyond int's range give nothing.
std::optional<int> _to_int(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

CellValue _number(std::string_view text, const CellFormat& format, bool date1904)
{
    const NumberFormatKind kind = format.kind;
    // std::from_chars rejects leading blanks and a leading '+', so both are stripped first; "
    // +00123 " becomes "00123".
    while (!text.empty() && (text.front() == ' ' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    const char* begin = text.data();
    const char* end = begin + text.size();
    // Integer path: "00123" with zero_padding 6 becomes the text "000123", and without padding the
    // integer 123. Digits too many for int64 make from_chars fail, so they fall through to the
    // floating-point path.
    if (kind == NumberFormatKind::Number && text.find_first_of(".eE") == std::string_view::npos) {
        std::int64_t whole = 0;
        const auto [stop, error] = std::from_chars(begin, end, whole);
        if (error == std::errc() && stop == end) {
            // Shown with its leading zeros (a postcode 01067, a customer number 000815): the
            // number alone would lose them.
            if (format.zero_padding > 0 && whole >= 0) {
                return CellValue::text(QString::number(whole).rightJustified(format.zero_padding, u'0'));
            }
            return CellValue::integer(whole);
        }
    }
    double number = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, number);
    // Text that does not parse, or parses to an infinite or NaN value, is kept as text rather than
    // lost; an empty or all-blank value yields an empty value, which drops the cell.
    if (error != std::errc() || stop != end || !std::isfinite(number)) {
        return text.empty() ? CellValue() : CellValue::text(QString::fromUtf8(begin, static_cast<qsizetype>(text.size())));
    }
    // Fractions, exponents and every non-Number kind, such as dates, go through the serial
    // conversion with the workbook's 1904 flag.
    return excel_serial_to_value(number, kind, date1904);
}

// Decodes a type "d" cell: a full date-time first, then a bare date taken at midnight, then a time
// of day, which may carry a leading 'T' as in "T12:30:00"; text that fits none of these stays as
// trimmed text.
CellValue _iso_date(const std::string& text)
{
    const QString value = QString::fromStdString(text).trimmed();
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

// What one <c> element carried, gathered during the pass and decoded when the cell ends: the t
// attribute, the <v> text, the <is> text and the s style index, which is 0 when missing or not an
// int.
struct RawCell {
    std::string type;
    std::string value;
    std::string inline_text;
    bool has_value = false;
    bool has_inline = false;
    int style = 0;
};

CellValue _decode(const RawCell& raw, const WorksheetContext& context)
{
    // An inline string is taken from <is> only when one was present; an inlineStr with only a <v>
    // falls through to the final text case.
    if (raw.type == "inlineStr" && raw.has_inline) {
        return CellValue::text(decode_escaped_text(raw.inline_text));
    }
    // A formula that was never calculated, or a cell with only a format.
    if (!raw.has_value) {
        return {};
    }
    // Numbers are shaped by the cell format at the style index; a negative or out-of-range index
    // falls back to a default CellFormat.
    if (raw.type.empty() || raw.type == "n") {
        const auto index = static_cast<std::size_t>(raw.style);
        const CellFormat format =
            raw.style >= 0 && index < context.cell_formats.size() ? context.cell_formats[index] : CellFormat();
        return _number(raw.value, format, context.date1904);
    }
    if (raw.type == "s") {
        // A shared-string reference that is not an int or lies outside the table yields an empty
        // value, so the cell is dropped instead of being read out of range.
        const auto index = _to_int(raw.value);
        if (!index || *index < 0 || static_cast<std::size_t>(*index) >= context.shared_strings.size()) {
            return {};
        }
        return CellValue::text(context.shared_strings[static_cast<std::size_t>(*index)]);
    }
    if (raw.type == "b") {
        // Any other value, such as "0" or "yes", reads as false.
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

// Decodes each _xHHHH_ escape, four hex digits between "_x" and "_", into one UTF-16 code unit, so
// "a_x000A_b" becomes a, newline, b. A "_x" without four hex digits and a closing underscore is
// copied unchanged.
QString decode_escaped_text(std::string_view text)
{
    // Text without any "_x" is converted directly, skipping the copy.
    if (text.find("_x") == std::string_view::npos) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test i + 6 < size makes sure the closing underscore lies inside the text before any
        // digit is read.
        if (text[i] == '_' && i + 6 < text.size() && text[i + 1] == 'x' && text[i + 6] == '_') {
            unsigned code = 0;
            const char* digits = text.data() + i + 2;
            const auto [end, error] = std::from_chars(digits, digits + 4, code, 16);
            if (error == std::errc() && end == digits + 4) {
                // The character is turned back into UTF-8 so the whole result is built in one
                // std::string and converted once at the end.
                decoded += QString(QChar(static_cast<char16_t>(code))).toStdString();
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
    // Collects <si> items in document order, so an item's position in strings is the index that
    // type "s" cells refer to.
    class Reader : public XmlSaxReader::Handler
    {
    public:
        explicit Reader(const ZipPackage& package) : package_(package) {}

        std::vector<QString> strings;

        void start_element(std::string_view name, const XmlSaxReader::Attributes& attributes) override
        {
            ++depth_;
            // Inside an open item every element goes to the StringItem, so a nested <si> does not
            // start a second item.
            if (item_.active()) {
                item_.start(name, depth_);
            } else if (name == "si") {
                item_.begin(depth_);
            } else if (name == "sst") {
                // The count is the producer's claim; it only sizes the first allocation.
                const auto count = _to_int(attributes.find("uniqueCount").value_or(std::string_view()));
                if (count && *count > 0) {
                    // The cap of 1 << 20 keeps a huge claimed count from reserving a huge block; a
                    // larger table still loads as the vector grows.
                    strings.reserve(static_cast<std::size_t>(std::min(*count, 1 << 20)));
                }
            }
        }

        void end_element(std::string_view) override
        {
            // end() is called while depth_ still counts the closing element, so it matches the
            // depth begin() recorded; the decrement must come after.
            if (item_.active() && item_.end(depth_)) {
                package_.count_item();
                // Runs are joined first and escapes decoded on the joined text.
                strings.push_back(decode_escaped_text(item_.collected()));
            }
            --depth_;
        }

        void text(std::string_view piece) override { item_.text(piece); }

    private:
        const ZipPackage& package_;
        int depth_ = 0;
        StringItem item_;
    };

    Reader reader(package);
    XmlSaxReader::read(package, part, reader);
    return std::move(reader.strings);
}

// Maps each <xf> inside <cellXfs> to a CellFormat in order, so a cell's s attribute indexes the
// result directly.
std::vector<CellFormat> read_cell_formats(const ZipPackage& package, const std::string& part)
{
    std::vector<CellFormat> formats;
    // Custom formats are collected as they appear, and an <xf> sees only those met before it,
    // which fits the style sheet order where <numFmts> precedes <cellXfs>.
    std::vector<std::pair<int, CellFormat>> custom;
    XmlStream xml(package, part);
    bool in_cell_formats = false;
    while (xml.next()) {
        if (xml.is_start("numFmt")) {
            const auto id = _to_int(xml.attribute("numFmtId").value_or(std::string()));
            if (id) {
                const QString code = QString::fromStdString(xml.attribute("formatCode").value_or(std::string()));
                custom.emplace_back(*id, CellFormat{classify_number_format(*id, code), zero_padding_width(code)});
            }
        } else if (xml.is_start("cellXfs")) {
            // A self-closing <cellXfs/> holds no formats, so the flag stays off for it.
            in_cell_formats = !xml.is_empty_element();
        } else if (xml.is_end("cellXfs")) {
            in_cell_formats = false;
        } else if (in_cell_formats && xml.is_start("xf")) {
            // A missing or unreadable numFmtId counts as 0. A custom format with the same id
            // overrides the built-in one, and of several such the last one wins.
            const int id = _to_int(xml.attribute("numFmtId").value_or(std::string())).value_or(0);
            CellFormat format{classify_builtin_number_format(id), 0};
            for (const auto& [custom_id, custom_format] : custom) {
                if (custom_id == id) {
                    format = custom_format;
                }
            }
            formats.push_back(format);
        }
    }
    return formats;
}

// Returns nothing when the part has no <table> element at all.
std::optional<TableInfo> read_table(const ZipPackage& package, const std::string& part, const QString& sheet)
{
    XmlStream xml(package, part);
    TableInfo table;
    table.sheet = sheet;
    bool found = false;
    while (xml.next()) {
        if (xml.is_start("table")) {
            const auto display_name = xml.attribute("displayName");
            // displayName is preferred to name for the table's name.
            table.name = decode_escaped_text(display_name ? *display_name : xml.attribute("name").value_or(std::string()));
            const auto ref = CellRange::parse(std::string_view(xml.attribute("ref").value_or(std::string())));
            if (!ref) {
                // A table whose ref does not parse as a range is given up at once, whatever
                // follows it.
                return std::nullopt;
            }
            table.ref = *ref;
            // Missing or non-int counts fall back to one header row and no totals row.
            table.header_row_count = _to_int(xml.attribute("headerRowCount").value_or("1")).value_or(1);
            table.totals_row_count = _to_int(xml.attribute("totalsRowCount").value_or("0")).value_or(0);
            found = true;
        } else if (xml.is_start("tableColumn")) {
            // Column names keep the order of the <tableColumn> elements.
            table.column_names.append(decode_escaped_text(xml.attribute("name").value_or(std::string())));
        }
    }
    if (!found) {
        return std::nullopt;
    }
    return table;
}

Worksheet read_worksheet(const ZipPackage& package, const std::string& part, const QString& name,
                         const WorksheetContext& context)
{
    // Streams the sheet data: row and cell positions, each cell's raw parts, merged ranges and
    // table relationship ids.
    class Reader : public XmlSaxReader::Handler
    {
    public:
        Reader(const WorksheetContext& context, const ZipPackage& package) : context_(context), package_(package) {}

        std::vector<Worksheet::Cell> cells;
        std::vector<CellRange> merged;
        std::vector<std::string> table_ids;

        void start_element(std::string_view name, const XmlSaxReader::Attributes& attributes) override
        {
            // The branches go from innermost to outermost: an open inline string takes every
            // element, anything nested in <v> is ignored, inside a <c> only <v> and <is> matter,
            // and sheet-level elements are looked at only outside any cell.
            ++depth_;
            if (inline_.active()) {
                inline_.start(name, depth_);
            } else if (value_depth_ > 0) {
                return;
            } else if (cell_depth_ > 0) {
                if (name == "v") {
                    value_depth_ = depth_;
                    // Cleared on each <v>, so of several <v> in one cell the last one's text is
                    // used.
                    raw_.value.clear();
                    raw_.has_value = true;
                } else if (name == "is") {
                    inline_.begin(depth_);
                }
            } else if (name == "c") {
                _start_cell(attributes);
            } else if (name == "row") {
                const auto number = _to_int(attributes.find("r").value_or(std::string_view()));
                // A row without a usable r follows the previous row: after row 3 it becomes row 4,
                // and the first such row in a sheet is row 1. Each row restarts the column count
                // for cells without r.
                row_ = number && *number >= 1 && *number <= CellAddress::MAX_ROW ? *number : row_ + 1;
                next_column_ = 1;
            } else if (name == "mergeCell") {
                // A mergeCell whose ref does not parse is skipped.
                if (const auto range = CellRange::parse(attributes.find("ref").value_or(std::string_view()))) {
                    merged.push_back(*range);
                }
            } else if (name == "tablePart") {
                // Only the relationship id is kept here; the table parts are read after the pass.
                table_ids.emplace_back(attributes.find("id").value_or(std::string_view()));
            }
        }

        void end_element(std::string_view) override
        {
            if (inline_.active()) {
                if (inline_.end(depth_)) {
                    // Swapped rather than copied; StringItem::begin clears the old text it
                    // receives back.
                    std::swap(raw_.inline_text, inline_.collected());
                    raw_.has_inline = true;
                }
            } else if (value_depth_ == depth_) {
                value_depth_ = 0;
            } else if (cell_depth_ == depth_) {
                // The value is decoded only at the cell's end, when both <v> and <is> are known;
                // cells without an address or with an empty result are not stored.
                cell_depth_ = 0;
                if (address_) {
                    CellValue value = _decode(raw_, context_);
                    if (!value.is_empty()) {
                        package_.count_item();
                        cells.push_back(Worksheet::Cell{*address_, std::move(value)});
                    }
                }
            }
            --depth_;
        }

        void text(std::string_view piece) override
        {
            if (inline_.active()) {
                inline_.text(piece);
            } else if (value_depth_ > 0) {
                raw_.value.append(piece);
            }
        }

    private:
        // A cell with a parseable r uses it, and a cell without r takes the next column of the
        // current row, so after A2 it becomes B2. A cell whose r is present but unparsable gets no
        // address and is dropped, and the next cell without r still follows the last addressed
        // cell.
        void _start_cell(const XmlSaxReader::Attributes& attributes)
        {
            cell_depth_ = depth_;
            const auto reference = attributes.find("r");
            address_ = reference ? CellAddress::parse(*reference) : std::optional<CellAddress>();
            if (!reference && row_ >= 1 && row_ <= CellAddress::MAX_ROW && next_column_ <= CellAddress::MAX_COLUMN) {
                address_ = CellAddress{row_, next_column_};
            }
            if (address_) {
                next_column_ = address_->column + 1;
            }
            raw_.type = attributes.find("t").value_or(std::string_view());
            // Every raw part is reset per cell so nothing carries over from the previous one.
            raw_.style = _to_int(attributes.find("s").value_or(std::string_view())).value_or(0);
            raw_.has_value = false;
            raw_.has_inline = false;
            raw_.value.clear();
            raw_.inline_text.clear();
        }

        const WorksheetContext& context_;
        const ZipPackage& package_;
        int depth_ = 0;
        int cell_depth_ = 0;
        int value_depth_ = 0;
        int row_ = 0;
        int next_column_ = 1;
        std::optional<CellAddress> address_;
        RawCell raw_;
        StringItem inline_;
    };

    Reader reader(context, package);
    XmlSaxReader::read(package, part, reader);
    std::vector<Worksheet::Cell> cells = std::move(reader.cells);
    std::vector<CellRange> merged = std::move(reader.merged);
    const std::vector<std::string> table_ids = std::move(reader.table_ids);

    std::vector<TableInfo> tables;
    // Relationships are read only when the sheet names tables. Each id takes its first internal
    // relationship of type table; ids with no match and tables read_table rejects are left out,
    // and the rest keep the order of the <tablePart> elements.
    if (!table_ids.empty()) {
        const auto relationships = PackageRelationship::read_all(package, part);
        for (const auto& id : table_ids) {
            for (const auto& relationship : relationships) {
                if (relationship.id == id && relationship.is("table") && !relationship.external) {
                    if (auto table = read_table(package, relationship.target, name)) {
                        tables.push_back(std::move(*table));
                    }
                    break;
                }
            }
        }
    }
    return Worksheet(name, std::move(cells), std::move(merged), std::move(tables));
}

}  // namespace tabulon
