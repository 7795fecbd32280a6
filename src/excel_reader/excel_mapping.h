#pragma once

#include "excel_reader/attachments.h"
#include "invoice_parser/invoice.h"

#include <QString>

#include <yaml-cpp/yaml.h>

#include <optional>
#include <utility>
#include <vector>

namespace tabulon {

// Typed read view of a company's excel_mapping.yaml. A section that is missing or has no value is
// empty; a missing key takes its default. Writers (the mapping dialog) do not go through this
// view: they change the whole document so unknown keys survive.

enum class MappingMode {
    FixedCells,   // "fixed_cells", also for a missing or unknown mode
    NamedRanges,  // "named_ranges"
    KeywordScan,  // "keyword_scan"
};

// (key, value) pairs in the order of the file. A value that is missing or not a single value
// reads as empty text; such entries are kept, so callers skip empty values themselves.
using MappingEntries = std::vector<std::pair<QString, QString>>;

// The value of the first entry named `key`; empty text when there is none.
QString mapping_value(const MappingEntries& entries, QStringView key);

// Section `line_items`: where the invoice lines stand in rows.
struct LineItemsMapping {
    // start_row and end_row as written; empty when missing. They are checked only by start_row()
    // and end_row(), because a bad row number must fail the reading of a workbook, not the
    // loading of the mapping.
    QString start_row_text;
    QString end_row_text;
    // The mapping section the rows stand in, for messages.
    QString section = QStringLiteral("line_items");
    // Column key (position, description, quantity, unit, article_id, unit_price, line_total,
    // vat_rate, vat_category, allowance_amount, allowance_percent, allowance_reason,
    // charge_amount, charge_reason) to column letters, in file order.
    MappingEntries columns;

    // The first row, 1 when missing. Raises ConfigError when it is not a whole number.
    int start_row() const;
    // The last row; nothing for "auto" or when missing. Raises ConfigError when it is neither a
    // whole number nor exactly "auto".
    std::optional<int> end_row() const;
};

// Section `allowances_charges`: document discounts and surcharges listed in rows, a discount as
// a negative amount or percentage, a surcharge as a positive one.
struct AllowanceChargeRowsMapping {
    // The rows as `line_items` has them: a row range (start_row, end_row) on the lines' sheet...
    LineItemsMapping rows;
    // ...or, in mode "named_ranges", a workbook table (its data rows).
    std::optional<QString> table;
};

// Section `tax`.
struct TaxMapping {
    // Trimmed and upper-cased; "S" when missing or empty. The category of every line and
    // document allowance or charge that does not name its own.
    QString category = QStringLiteral("S");
    // As written; empty when missing, which means the category's standard reason and code.
    QString exemption_reason;
    QString exemption_code;
    // Subsection `exemptions`: reason and code of other categories that lines name, by category
    // code (trimmed, upper-cased), each with the keys `reason` and `code`.
    std::vector<std::pair<QString, VatExemption>> exemptions;
};

struct ExcelMapping {
    MappingMode mode = MappingMode::FixedCells;
    // Nothing when missing, null or empty: the workbook's active sheet.
    std::optional<QString> sheet;
    MappingEntries fields;
    MappingEntries named_ranges;
    // Whether the file has the key `named_ranges` at all, even without a value: then it, and not
    // `fields`, supplies the file-name aliases.
    bool has_named_ranges_key = false;
    // Present only when the file has a non-empty `line_items` mapping.
    std::optional<LineItemsMapping> line_items;
    // Nothing when missing or empty.
    std::optional<QString> line_items_table;
    // Present only when the file has a non-empty `allowances_charges` mapping.
    std::optional<AllowanceChargeRowsMapping> allowances_charges;
    TaxMapping tax;
    // Top-level `notes`: notes written on every invoice (for example the small-business note of
    // section 19 UStG), each with `text` and an optional `subject_code`; entries without text are
    // left out.
    QList<DocumentNote> notes;
    // Top-level `document_type`: the type of every invoice whose workbook gives none (a code such
    // as 381, or a German name); empty when missing, which means 380.
    QString document_type;
    // Top-level `attachments`: supporting documents sent with every invoice, each with `id`,
    // `description`, `uri` or `file`; `load` makes a relative file name absolute from the
    // mapping's folder. Entries with none of them are left out.
    QList<AttachmentEntry> attachments;

    // The view of a parsed document; a document that is not a mapping gives the defaults.
    static ExcelMapping from_yaml(const YAML::Node& document);

    // For the pipeline: raises ConfigError when the file is missing, unreadable, not valid YAML
    // or not a mapping at its top level, and for a mistake that would read the wrong cells: an
    // unknown mode, a section that is a single value or a list, a fixed-cell field that is no
    // cell address, a line column that is no column.
    static ExcelMapping load(const QString& path);

    // For readers that only look (main window, settings dialog): any such problem gives the
    // defaults of an empty file.
    static ExcelMapping load_or_empty(const QString& path);
};

}  // namespace tabulon
