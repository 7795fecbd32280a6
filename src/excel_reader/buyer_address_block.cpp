/*
 * Guesses which cells of a sheet hold the buyer's address and proposes them as mapping entries.
 * Every proposed cell is marked in `used` so later searches skip it. find_buyer_address first
 * tries, in cell order, a buyer label and a one-line sender address; if neither yields a block, it
 * takes the last unlabelled block above `before_row` that ends in a postcode line. Each route
 * hands a starting cell to read_block, which reads down that column and splits the block into
 * name, attention line, street and postcode with city.
 */
#include "excel_reader/buyer_address_block.h"

#include "excel_reader/proposal_labels.h"

#include <QRegularExpression>

namespace tabulon {

namespace {

// A block spans its first line plus at most six lines below it.
constexpr int MOST_LINES = 6;

const QRegularExpression& postcode_city()
{
    // An optional one- or two-letter prefix with a dash, four or five digits, whitespace, then a
    // letter, with no dot, bar or bullet after it. So "D-12345 Stadt" matches and "12345 Stadt ·
    // Tel" does not.
    static const QRegularExpression pattern(QStringLiteral("^(?:[A-Z]{1,2}-)?[0-9]{4,5}\\s+\\p{L}[^·|•]*$"));
    return pattern;
}

bool is_sender_line(const QString& text)
{
    static const QRegularExpression postcode(QStringLiteral("\\b[0-9]{4,5}\\b"));
    // A line counts as separated by a middle dot, bar or bullet, by two ", " or by a spaced dash;
    // it also needs a four- or five-digit number.
    const bool separated = text.contains(u'·') || text.contains(u'|') || text.contains(u'•') ||
                           text.count(QStringLiteral(", ")) >= 2 ||
                           text.contains(QStringLiteral(" - ")) || text.contains(QStringLiteral(" – "));
    return separated && postcode.match(text).hasMatch();
}

QString text_at(const Worksheet& sheet, int row, int column)
{
    const CellValue& cell = sheet.cell(row, column);
    return cell.kind() == CellValue::Kind::Text ? cell.as_text().trimmed() : QString();
}

// A postcode alone, typed as a number (perhaps shown as "01234") or as five digits.
bool is_postcode(const CellValue& cell)
{
    if (cell.kind() == CellValue::Kind::Integer) {
        // A postcode typed as a number loses its leading zero, so four-digit values from 1000
        // count too.
        return cell.as_integer() >= 1000 && cell.as_integer() <= 99999;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,5}$"));
    return cell.kind() == CellValue::Kind::Text && digits.match(cell.as_text().trimmed()).hasMatch();
}

QString cell_name(int row, int column)
{
    return CellAddress{row, column}.to_string();
}

// The block that starts at (row, column): its lines down to the first empty cell, read as name,
// perhaps an attention line, street and postcode with city. `anchor` says how it was found.
std::vector<ProposedEntry> read_block(const Worksheet& sheet, int row, int column, const QString& anchor,
                                      Confidence confidence, std::set<CellAddress>& used)
{
    // last stops before the first empty cell below, or six lines down.
    int last = row;
    while (last < row + MOST_LINES && !sheet.cell(last + 1, column).is_empty()) {
        ++last;
    }
    int postcode_row = 0;
    bool separate = false;
    // The search starts one line below the name, so the first line is never taken as the postcode
    // line; the first match wins.
    for (int line = row + 1; line <= last && postcode_row == 0; ++line) {
        if (postcode_city().match(text_at(sheet, line, column)).hasMatch()) {
            postcode_row = line;
        } else if (is_postcode(sheet.cell(line, column)) && !text_at(sheet, line, column + 1).isEmpty()) {
            postcode_row = line;
            separate = true;
        }
    }
    // No postcode line, a first line that is empty or not text, or a first cell already used gives
    // no block.
    if (postcode_row == 0 || text_at(sheet, row, column).isEmpty() || used.count({row, column}) > 0) {
        return {};
    }
    std::vector<ProposedEntry> entries;
    const auto add = [&](const char* key, int at_row, int at_column, const QString& what) {
        used.insert({at_row, at_column});
        entries.push_back({QString::fromLatin1(key), cell_name(at_row, at_column), confidence,
                           QStringLiteral("%1 im Anschriftenblock %2").arg(what, anchor)});
    };
    add("buyer_name", row, column, QStringLiteral("erste Zeile"));
    // Only lines strictly between the name and the street line are checked for an attention
    // marker; other lines there are not proposed.
    for (int line = row + 1; line < postcode_row - 1; ++line) {
        const QString text = normalized_label(text_at(sheet, line, column));
        if (text.startsWith(QStringLiteral("z hd")) || text.startsWith(QStringLiteral("zu händen")) ||
            text.startsWith(QStringLiteral("attn"))) {
            add("buyer_contact", line, column, QStringLiteral("Zeile „z. Hd.“"));
        }
    }
    // A street is proposed only when a line lies between the name and the postcode, so a postcode
    // directly under the name yields no street.
    if (postcode_row - 1 > row) {
        add("buyer_street", postcode_row - 1, column, QStringLiteral("Zeile über der Postleitzahl"));
    }
    if (separate) {
        add("buyer_postcode", postcode_row, column, QStringLiteral("Postleitzahl"));
        add("buyer_city", postcode_row, column + 1, QStringLiteral("Ort neben der Postleitzahl"));
    } else {
        add("buyer_postcode_city", postcode_row, column, QStringLiteral("Postleitzahl und Ort"));
    }
    return entries;
}

// The first cell holding something right of the label (up to four columns on) or else below it.
std::optional<CellAddress> beside_or_below(const Worksheet& sheet, int row, int column)
{
    // For a label merged over several columns, the search starts after the merge's last column.
    int after = column;
    for (const CellRange& range : sheet.merged_ranges()) {
        if (range.first == CellAddress{row, column}) {
            after = range.last.column;
        }
    }
    for (int next = after + 1; next <= after + 4; ++next) {
        const CellValue& cell = sheet.cell(row, next);
        // Stopping at another label keeps a neighbouring caption from being taken as this label's
        // value.
        if (cell.kind() == CellValue::Kind::Text && looks_like_label(cell.as_text())) {
            break;
        }
        if (!cell.is_empty()) {
            return CellAddress{row, next};
        }
    }
    // The cell below, in the label's own column, is tried only when nothing was found to the
    // right.
    if (!sheet.cell(row + 1, column).is_empty()) {
        return CellAddress{row + 1, column};
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProposedEntry> find_buyer_address(const Worksheet& sheet, int before_row, std::set<CellAddress>& used)
{
    // Cells are visited in the order sheet.cells() gives them; the first label or sender line that
    // yields a result wins.
    for (const Worksheet::Cell& cell : sheet.cells()) {
        if (cell.value.kind() != CellValue::Kind::Text || used.count(cell.address) > 0) {
            continue;
        }
        const QString text = cell.value.as_text().trimmed();
        const int row = cell.address.row;
        const int column = cell.address.column;
        if (is_buyer_label(normalized_label(text))) {
            const std::optional<CellAddress> start = beside_or_below(sheet, row, column);
            if (start) {
                std::vector<ProposedEntry> block =
                    read_block(sheet, start->row, start->column,
                               QStringLiteral("bei „%1“ in %2").arg(text, cell.address.to_string()), Confidence::High, used);
                if (!block.empty()) {
                    used.insert(cell.address);
                    return block;
                }
                // A name beside "Kunde:" without an address under it is still the buyer's name.
                if (sheet.cell(start->row, start->column).kind() == CellValue::Kind::Text && used.count(*start) == 0) {
                    used.insert(cell.address);
                    used.insert(*start);
                    return {{QStringLiteral("buyer_name"), start->to_string(), Confidence::Low,
                             QStringLiteral("Beschriftung „%1“ in %2, Wert in %3, ohne Anschrift darunter")
                                 .arg(text, cell.address.to_string(), start->to_string())}};
                }
            }
        } else if (is_sender_line(text)) {
            // Up to three rows below the sender line are searched, and the first non-empty cell is
            // tried; if that gives no block, this sender line is given up.
            for (int below = row + 1; below <= row + 3; ++below) {
                if (!sheet.cell(below, column).is_empty()) {
                    std::vector<ProposedEntry> block = read_block(
                        sheet, below, column, QStringLiteral("unter der Absenderzeile in %1").arg(cell.address.to_string()),
                        Confidence::High, used);
                    if (!block.empty()) {
                        used.insert(cell.address);
                        return block;
                    }
                    break;
                }
            }
        }
    }
    // No label and no sender line: the last block above the lines that ends in a postcode and
    // city; a letterhead's own address stands above the buyer's.
    std::optional<CellAddress> chosen;
    std::optional<CellAddress> chosen_end;
    // The loop ends at the first cell whose row reaches before_row; each postcode line before that
    // is a candidate, and a later one replaces an earlier one.
    for (const Worksheet::Cell& cell : sheet.cells()) {
        const int row = cell.address.row;
        if (row >= before_row) {
            break;
        }
        if (cell.value.kind() != CellValue::Kind::Text || !postcode_city().match(cell.value.as_text().trimmed()).hasMatch()) {
            continue;
        }
        int top = row;
        // The top climbs at most two rows above the postcode line, over text cells that are
        // neither labels nor already used.
        while (top > 1 && top > row - 3 && sheet.cell(top - 1, cell.address.column).kind() == CellValue::Kind::Text &&
               !looks_like_label(sheet.cell(top - 1, cell.address.column).as_text()) &&
               used.count({top - 1, cell.address.column}) == 0) {
            --top;
        }
        // A postcode line with no usable line above it forms no block.
        if (top < row) {
            chosen = CellAddress{top, cell.address.column};
            chosen_end = cell.address;
        }
    }
    if (chosen) {
        // Low confidence, since only its position ties this block to the buyer; read_block may
        // still return nothing for it.
        return read_block(sheet, chosen->row, chosen->column,
                          QStringLiteral("ohne Beschriftung in %1 bis %2").arg(chosen->to_string(), chosen_end->to_string()),
                          Confidence::Low, used);
    }
    return {};
}

}  // namespace tabulon
