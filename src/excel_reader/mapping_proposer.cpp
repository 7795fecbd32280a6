/*
 * Guesses an excel_mapping.yaml for a sample workbook by reading it as a person would: labels with
 * their values beside or below, a line table, a buyer address, or workbook names and tables. For
 * each sheet, sheet_proposal runs one SheetProposal, which finds the line table first, then takes
 * the buyer address, the header fields and the line rows, sharing the set `used` so that no cell
 * serves two fields. propose keeps the sheet with the most fields and columns. It switches to
 * named ranges when the workbook's names cover at least as much. Last, list_missing records what
 * the form still lacks.
 */
#include "excel_reader/mapping_proposer.h"

#include "excel_reader/buyer_address_block.h"
#include "excel_reader/cell_conversion.h"
#include "excel_reader/line_table_finder.h"
#include "excel_reader/mapping_form.h"
#include "excel_reader/proposal_labels.h"
#include "workbook/cell_address.h"

#include <algorithm>
#include <set>

namespace tabulon {

namespace {

// How far right of its label a value may stand: labels and values are often a merged cell or an
// empty spacer column apart.
constexpr int MOST_COLUMNS_APART = 4;

// A value cell chosen for a field, with how sure the match of its kind is.
struct Found {
    CellAddress cell;
    Confidence confidence;
};

bool is_number(const CellValue& cell)
{
    // Dates count as neither, so a date cell never fits an amount.
    return cell.kind() == CellValue::Kind::Integer || cell.kind() == CellValue::Kind::Float;
}

// The last column of the merged range the label heads, else the label's own column.
int label_end(const Worksheet& sheet, const CellAddress& label)
{
    // Only a range that starts at the label counts; a label inside a merge but not at its top-left
    // keeps its own column.
    for (const CellRange& range : sheet.merged_ranges()) {
        if (range.first == label) {
            return range.last.column;
        }
    }
    return label.column;
}

bool is_label(const CellValue& cell)
{
    // A text that itself reads as a label is never a value, so a neighbouring label ends the
    // search instead of being taken as the value.
    return cell.kind() == CellValue::Kind::Text && looks_like_label(cell.as_text());
}

// Whether a cell holds what a field of `kind` wants, and how sure that is.
std::optional<Confidence> fits(ValueKind kind, const CellValue& cell)
{
    // Empty cells and label texts fit no kind.
    if (cell.is_empty() || is_label(cell)) {
        return std::nullopt;
    }
    switch (kind) {
    case ValueKind::Text:
        // Integers count as text, so a whole number, e.g. an invoice number 1042 typed as a
        // number, fits a text field; floats and dates do not.
        if (cell.kind() == CellValue::Kind::Text || cell.kind() == CellValue::Kind::Integer) {
            return Confidence::High;
        }
        return std::nullopt;
    case ValueKind::Date:
        if (cell.kind() == CellValue::Kind::DateTime) {
            return Confidence::High;
        }
        // A date written as text is taken, but only with Low confidence.
        if (cell.kind() == CellValue::Kind::Text && _to_date(cell)) {
            return Confidence::Low;
        }
        return std::nullopt;
    case ValueKind::Amount:
        if (is_number(cell)) {
            return Confidence::High;
        }
        // Text counts only if _to_decimal gives a nonzero value, so text that yields zero is
        // refused, while a number cell fits even when it holds 0.
        if (cell.kind() == CellValue::Kind::Text && !_to_decimal(cell).is_zero()) {
            return Confidence::Low;
        }
        return std::nullopt;
    case ValueKind::Period:
        // A period may be one text ("November 2025") or a start date; propose_period tells them
        // apart afterwards.
        if (cell.kind() == CellValue::Kind::Text || cell.kind() == CellValue::Kind::DateTime) {
            return Confidence::High;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

// One pass over the sheet; `used` holds the labels and values already given to a field, so that
// no cell serves two.
struct SheetProposal {
    const Worksheet& sheet;
    MappingProposal& proposal;
    // Cells already given to a field, labels as well as values; the value searches and
    // header_fields skip them.
    std::set<CellAddress> used;
    // The sheet's line table, found before any field is looked for; header values are kept out of
    // its area and totals above its header are refused.
    std::optional<FoundLineTable> table;

    // Only header fields count; rows and columns never make a key taken.
    bool taken(QStringView key) const { return proposal.field(key) != nullptr; }

    bool in_lines(const CellAddress& cell) const
    {
        // The area runs from the header row up to but not including stop_row, across first_column
        // to last_column; false when the sheet has no line table.
        return table && cell.row >= table->header_row && cell.row < table->stop_row &&
               cell.column >= table->first_column && cell.column <= table->last_column;
    }

    void add(const QString& key, const CellAddress& value, Confidence confidence, const QString& reason)
    {
        // Only the value cell is marked here; callers mark the label themselves.
        used.insert(value);
        proposal.fields.push_back({key, value.to_string(), confidence, reason});
    }

    // Right of the label (past its merged cells and up to a few empty columns), else below it.
    std::optional<Found> value_for(const CellAddress& label, ValueKind kind) const
    {
        // Example: a label in B5 merged over B5:C5 gives end 3, so D5 to G5 are scanned.
        const int end = label_end(sheet, label);
        for (int column = end + 1; column <= end + MOST_COLUMNS_APART; ++column) {
            const CellValue& cell = sheet.cell(label.row, column);
            if (cell.is_empty()) {
                continue;
            }
            const std::optional<Confidence> fit = fits(kind, cell);
            if (fit && used.count({label.row, column}) == 0) {
                return Found{{label.row, column}, *fit};
            }
            // The first filled cell ends the search to the right: if it does not fit or is already
            // used, nothing further across is tried, e.g. past another label.
            break;
        }
        // Below means directly under the label's first column, not under its merged end, and a
        // cell inside the line table is never taken.
        const CellAddress below{label.row + 1, label.column};
        const std::optional<Confidence> fit = fits(kind, sheet.cell(below.row, below.column));
        if (fit && used.count(below) == 0 && !in_lines(below)) {
            return Found{below, *fit};
        }
        return std::nullopt;
    }

    // The rightmost number of the label's row: totals put the label left and the amount in the
    // amount column, perhaps with a rate between them.
    std::optional<Found> amount_for(const CellAddress& label) const
    {
        // Scans from the sheet's last column leftwards to the label's end, so with a label in A20,
        // 19 in D20 and 119,00 in F20 the amount F20 wins and the rate is left alone.
        for (int column = sheet.max_column(); column > label_end(sheet, label); --column) {
            const CellValue& cell = sheet.cell(label.row, column);
            // Unlike value_for, a used cell is stepped over here rather than ending the search.
            if (cell.is_empty() || used.count({label.row, column}) > 0) {
                continue;
            }
            const std::optional<Confidence> fit = fits(ValueKind::Amount, cell);
            if (fit) {
                return Found{{label.row, column}, *fit};
            }
            // The first filled, unused cell that does not fit ends the scan, e.g. a text at the
            // row's right end, and the search falls back to looking right of the label, then below
            // it.
            break;
        }
        return value_for(label, ValueKind::Amount);
    }

    QString reason(const Worksheet::Cell& label, const CellAddress& value, bool exact) const
    {
        // The trimmed label text, its cell and the value cell, with a note when the label only
        // resembled a known one.
        return QStringLiteral("Beschriftung „%1“ in %2, Wert in %3%4")
            .arg(label.value.as_text().trimmed(), label.address.to_string(), value.to_string(),
                 exact ? QString() : QStringLiteral(" (Beschriftung nur ähnlich)"));
    }

    void propose_period(const Worksheet::Cell& label, const Found& start, bool exact)
    {
        const CellValue& cell = sheet.cell(start.cell.row, start.cell.column);
        // A text cell is the whole period in one cell; a date starts a from/to pair.
        if (cell.kind() == CellValue::Kind::Text) {
            add(QStringLiteral("period"), start.cell, start.confidence, reason(label, start.cell, exact));
            return;
        }
        add(QStringLiteral("period_start"), start.cell, start.confidence, reason(label, start.cell, exact));
        // The end is the first date within MOST_COLUMNS_APART columns right of the start and takes
        // the start's confidence; with none there, only period_start is proposed.
        for (int column = start.cell.column + 1; column <= start.cell.column + MOST_COLUMNS_APART; ++column) {
            const CellValue& next = sheet.cell(start.cell.row, column);
            if (next.kind() == CellValue::Kind::DateTime) {
                const CellAddress end{start.cell.row, column};
                add(QStringLiteral("period_end"), end, start.confidence,
                    QStringLiteral("zweites Datum hinter „%1“ in %2").arg(label.value.as_text().trimmed(), end.to_string()));
                return;
            }
        }
    }

    void header_fields()
    {
        // VAT label cells are collected rather than resolved, since one VAT row and a row per rate
        // need different handling in vat().
        std::vector<const Worksheet::Cell*> vat_rows;
        const Worksheet::Cell* payment_sentence = nullptr;
        for (const Worksheet::Cell& cell : sheet.cells()) {
            // Only text cells can be labels; used cells and cells inside the line table are
            // skipped.
            if (cell.value.kind() != CellValue::Kind::Text || used.count(cell.address) > 0 || in_lines(cell.address)) {
                continue;
            }
            const QString label = normalized_label(cell.value.as_text());
            // Only the first sentence about payment is kept; it is checked before the label
            // meanings and is never read as a label itself.
            if (!payment_sentence && is_payment_sentence(label)) {
                payment_sentence = &cell;
                continue;
            }
            // A label may have several meanings; they are tried in order, and the first that finds
            // a value becomes the label's only field.
            for (const LabelMeaning& meaning : header_meanings(label)) {
                const bool total = meaning.key == u"net_total" || meaning.key == u"gross_total" ||
                                   meaning.key == u"vat_amount";
                // Totals at or above the line table's header row are skipped, since an invoice's
                // totals follow its lines; a key already proposed is never proposed twice.
                if (taken(meaning.key) || (total && table && cell.address.row <= table->header_row)) {
                    continue;
                }
                if (meaning.key == u"vat_amount") {
                    vat_rows.push_back(&cell);
                    break;
                }
                // Once a period or its start is proposed, any further period label is passed over.
                if (meaning.key == u"period" && (taken(u"period_start") || taken(u"period"))) {
                    continue;
                }
                // Totals and the standard rate take the rightmost number of the row; every other
                // field looks right of the label, then below it.
                const std::optional<Found> value = total || meaning.key == u"vat_rate"
                                                       ? amount_for(cell.address)
                                                       : value_for(cell.address, meaning.kind);
                if (!value) {
                    continue;
                }
                used.insert(cell.address);
                // A label that only resembles a known one makes the entry Low, whatever the
                // value's own fit.
                const Confidence confidence = meaning.exact ? value->confidence : Confidence::Low;
                if (meaning.key == u"period") {
                    propose_period(cell, {value->cell, confidence}, meaning.exact);
                } else {
                    add(meaning.key, value->cell, confidence, reason(cell, value->cell, meaning.exact));
                }
                break;
            }
        }
        vat(vat_rows);
        // The payment sentence becomes payment_terms only when no labelled terms were found; its
        // own cell is the value, with Low confidence.
        if (payment_sentence && !taken(u"payment_terms")) {
            add(QStringLiteral("payment_terms"), payment_sentence->address, Confidence::Low,
                QStringLiteral("Satz über die Zahlung in %1, ohne Beschriftung").arg(payment_sentence->address.to_string()));
        }
    }

    // One VAT row gives the VAT total and perhaps the rate beside it; with a row per rate the
    // mapping has no single cell for the total, and the lines' rates give the VAT per rate.
    void vat(const std::vector<const Worksheet::Cell*>& rows)
    {
        // With several VAT rows no vat_amount is proposed, and a reason naming each row's text and
        // cell is kept for the not-found list.
        if (rows.size() > 1) {
            QStringList places;
            for (const Worksheet::Cell* row : rows) {
                places << QStringLiteral("„%1“ in %2").arg(row->value.as_text().trimmed(), row->address.to_string());
            }
            missing_reasons.emplace_back(QStringLiteral("vat_amount"),
                                         QStringLiteral("eine Steuerzeile je Satz (%1); die Steuer wird je Satz aus den "
                                                        "Positionen gerechnet")
                                             .arg(places.join(QStringLiteral(", "))));
            return;
        }
        if (rows.empty()) {
            return;
        }
        const Worksheet::Cell& label = *rows.front();
        const std::optional<Found> amount = amount_for(label.address);
        // Without an amount the label stays unused and vat_amount is not proposed.
        if (!amount) {
            return;
        }
        used.insert(label.address);
        add(QStringLiteral("vat_amount"), amount->cell, amount->confidence, reason(label, amount->cell, true));
        // A rate already found under its own label is kept.
        if (taken(u"vat_rate")) {
            return;
        }
        // Looks between label and amount for a number above 0 and below 30, e.g. label A22, 19 in
        // C22, amount E22 gives vat_rate C22; the first such number wins.
        for (int column = label_end(sheet, label.address) + 1; column < amount->cell.column; ++column) {
            const CellValue& rate = sheet.cell(label.address.row, column);
            if (is_number(rate) && rate.as_double() > 0 && rate.as_double() < 30) {
                const CellAddress at{label.address.row, column};
                add(QStringLiteral("vat_rate"), at, Confidence::High,
                    QStringLiteral("Satz in %1 neben „%2“").arg(at.to_string(), label.value.as_text().trimmed()));
                return;
            }
        }
    }

    void line_rows()
    {
        // Without a line table no rows or columns are proposed, and list_missing then reports
        // every line column.
        if (!table) {
            return;
        }
        proposal.columns = table->columns;
        proposal.rows.push_back({QStringLiteral("start_row"), QString::number(table->first_row), Confidence::High,
                                 QStringLiteral("Kopfzeile der Positionen in Zeile %1 (%2), erste Position in Zeile %3")
                                     .arg(table->header_row)
                                     .arg(table->headings.join(QStringLiteral(", ")))
                                     .arg(table->first_row)});
        // A known last row comes from a closing label and is Low because more lines would move it;
        // otherwise end_row is auto, ending at the first empty row.
        if (table->last_row) {
            proposal.rows.push_back({QStringLiteral("end_row"), QString::number(*table->last_row), Confidence::Low,
                                     QStringLiteral("„%1“ in Zeile %2 schließt die Positionen ab – bei mehr Positionen "
                                                    "die letzte Zeile anpassen")
                                         .arg(table->stop_label)
                                         .arg(table->stop_row)});
        } else {
            proposal.rows.push_back({QStringLiteral("end_row"), QStringLiteral("auto"), Confidence::High,
                                     QStringLiteral("bis zur ersten leeren Zeile (Zeile %1)").arg(table->stop_row)});
        }
    }

    void buyer()
    {
        // The address is looked for above the line table's header, or on the whole sheet when
        // there is no table.
        const int before = table ? table->header_row : sheet.max_row() + 1;
        for (ProposedEntry& entry : find_buyer_address(sheet, before, used)) {
            if (!taken(entry.key)) {
                // Entries are pushed directly rather than through add, so this loop puts none of
                // their cells into used; a key repeated in the result keeps its first entry.
                proposal.fields.push_back(std::move(entry));
            }
        }
    }

    // Pairs of key and German reason for keys left out; filled only by vat() and taken over after
    // the scan.
    std::vector<std::pair<QString, QString>> missing_reasons;
};

QString missing_reason(const std::vector<std::pair<QString, QString>>& reasons, QStringView key)
{
    // The first pair with the key wins; empty when the key has no recorded reason.
    for (const auto& [missing, reason] : reasons) {
        if (missing == key) {
            return reason;
        }
    }
    return {};
}

void list_missing(MappingProposal& proposal, const std::vector<std::pair<QString, QString>>& reasons)
{
    // Postcode and city come in one cell or separately, and whichever form was found decides which
    // alternative goes unreported: with buyer_postcode found, buyer_postcode_city is not listed
    // but a missing buyer_city is; with neither found, only buyer_postcode_city is listed.
    const bool separate_postcode = proposal.field(u"buyer_postcode") || proposal.field(u"buyer_city");
    for (const FormField& field : HEADER_FIELDS) {
        const QString key = QString::fromLatin1(field.key);
        const bool alternative = separate_postcode ? key == u"buyer_postcode_city"
                                                   : key == u"buyer_postcode" || key == u"buyer_city";
        if (!alternative && !proposal.field(key)) {
            proposal.not_found.push_back({key, false, missing_reason(reasons, key)});
        }
    }
    // period is not among HEADER_FIELDS, so it is listed here, and a found period_start counts for
    // it.
    if (!proposal.field(u"period") && !proposal.field(u"period_start")) {
        proposal.not_found.push_back({QStringLiteral("period"), false, {}});
    }
    for (const FormField& field : LINE_COLUMNS) {
        const QString key = QString::fromLatin1(field.key);
        if (!proposal.column(key)) {
            // A column gets a reason only when no line column was proposed at all.
            proposal.not_found.push_back(
                {key, true,
                 proposal.columns.empty() ? QStringLiteral("keine Kopfzeile mit Positionsspalten gefunden") : QString()});
        }
    }
}

// Workbook names that read as field labels ("Rechnungsnummer", "Kunde_Nr", "invoice_number").
std::vector<ProposedEntry> named_fields(const Workbook& workbook, QString& sheet)
{
    std::vector<ProposedEntry> entries;
    for (const DefinedName& name : workbook.defined_names()) {
        const std::optional<NameTarget> target = name.first_cell();
        // Names scoped to one sheet, names without a first cell, and names pointing at a sheet the
        // workbook lacks are skipped.
        if (name.scope_sheet || !target || !workbook.sheet_by_name(target->sheet)) {
            continue;
        }
        QString key;
        // An exact form key wins over any reading of the name by name_meaning.
        for (const FormField& field : HEADER_FIELDS) {
            if (name.name == QLatin1String(field.key)) {
                key = QString::fromLatin1(field.key);
            }
        }
        if (key.isEmpty()) {
            key = name_meaning(name.name).value_or(QString());
        }
        const bool taken = std::any_of(entries.begin(), entries.end(),
                                       [&key](const ProposedEntry& entry) { return entry.key == key; });
        // Each key is taken once, by the first name in defined_names order; a name with no meaning
        // is dropped.
        if (key.isEmpty() || taken) {
            continue;
        }
        // The sheet of the first accepted name becomes the proposal's sheet, even if later names
        // point elsewhere.
        if (sheet.isEmpty()) {
            sheet = target->sheet;
        }
        // The value is the name itself, not its cell, since named_ranges mode refers to names.
        entries.push_back({key, name.name, Confidence::High,
                           QStringLiteral("Name „%1“ zeigt auf %2!%3")
                               .arg(name.name, target->sheet, target->cell.to_string())});
    }
    return entries;
}

// A workbook table whose column names are line headings: its columns as letters of the sheet.
std::optional<std::pair<QString, std::vector<ProposedEntry>>> line_table_of(const Workbook& workbook)
{
    // Sheets and their tables are tried in order; the first table that qualifies is returned.
    for (int index = 0; index < workbook.sheet_count(); ++index) {
        for (const TableInfo& table : workbook.sheet(index).tables()) {
            std::vector<ProposedEntry> columns;
            for (int i = 0; i < table.column_names.size(); ++i) {
                const std::optional<QString> key = line_column_key(normalized_label(table.column_names[i]));
                // Of two column names with the same meaning, the first is kept; the value is its
                // letter on the sheet, e.g. a table starting at C with Menge third gives E.
                const bool taken = std::any_of(columns.begin(), columns.end(), [&key](const ProposedEntry& entry) {
                    return key && entry.key == *key;
                });
                if (key && !taken) {
                    columns.push_back({*key, CellAddress::column_name(table.ref.first.column + i), Confidence::High,
                                       QStringLiteral("Spalte „%1“ der Tabelle „%2“").arg(table.column_names[i], table.name)});
                }
            }
            const bool described = std::any_of(columns.begin(), columns.end(), [](const ProposedEntry& entry) { return entry.key == u"description"; });
            // A table counts as a line table only with at least three recognised columns, one of
            // them description.
            if (columns.size() >= 3 && described) {
                return std::pair{table.name, columns};
            }
        }
    }
    return std::nullopt;
}

// The proposal for one sheet, with the mode and the list of what it did not find left for later.
MappingProposal sheet_proposal(const Worksheet& sheet, std::vector<std::pair<QString, QString>>& missing_reasons)
{
    MappingProposal proposal;
    proposal.sheet = sheet.name();
    // The line table is found before anything else so in_lines and the totals check hold for every
    // later step; buyer runs before header_fields, so its keys are taken first.
    SheetProposal scan{sheet, proposal, {}, find_line_table(sheet), {}};
    scan.buyer();
    scan.header_fields();
    scan.line_rows();
    // The reasons leave with this sheet's proposal, so the ones kept belong to the sheet finally
    // chosen.
    missing_reasons = std::move(scan.missing_reasons);
    return proposal;
}

std::size_t entry_count(const MappingProposal& proposal)
{
    // Rows are not counted: a sheet scores its header fields plus its line columns.
    return proposal.fields.size() + proposal.columns.size();
}

}  // namespace

MappingProposer::MappingProposer(const Workbook& workbook) : workbook_(workbook) {}

MappingProposal MappingProposer::propose_for(const QString& path)
{
    // The workbook is loaded here and lives only for this call, during which the proposer uses it.
    const Workbook workbook(path);
    return MappingProposer(workbook).propose();
}

MappingProposal MappingProposer::propose() const
{
    // The active sheet, unless another one holds more of an invoice (a customer list left open).
    std::vector<std::pair<QString, QString>> missing_reasons;
    // The active sheet is the first candidate, and another sheet must beat it strictly, so on a
    // tie the active sheet stays.
    MappingProposal proposal = sheet_proposal(workbook_.active_sheet(), missing_reasons);
    for (int index = 0; index < workbook_.sheet_count(); ++index) {
        std::vector<std::pair<QString, QString>> reasons;
        MappingProposal other = sheet_proposal(workbook_.sheet(index), reasons);
        if (entry_count(other) > entry_count(proposal)) {
            proposal = std::move(other);
            missing_reasons = std::move(reasons);
        }
    }

    QString named_sheet;
    std::vector<ProposedEntry> names = named_fields(workbook_, named_sheet);
    const bool has_number = std::any_of(names.begin(), names.end(), [](const ProposedEntry& entry) { return entry.key == u"invoice_number"; });
    // Names win only with invoice_number among them, at least three names, and no fewer than the
    // cell fields; e.g. four names against four found cells switch the mode.
    if (has_number && names.size() >= 3 && names.size() >= proposal.fields.size()) {
        proposal.mode = QStringLiteral("named_ranges");
        proposal.sheet = named_sheet;
        proposal.fields = std::move(names);
        // With a named line table its columns replace the sheet's and rows are cleared, as the
        // table bounds the lines; without one the sheet's rows and columns stay.
        if (const auto table = line_table_of(workbook_)) {
            proposal.line_items_table = table->first;
            proposal.columns = table->second;
            proposal.rows.clear();
        }
    }
    // Missing fields are listed last, against whichever mode won, with the reasons of the chosen
    // sheet.
    list_missing(proposal, missing_reasons);
    return proposal;
}

}  // namespace tabulon
