/*
 * Finds the sheet and top-left cell that a defined name's formula starts with, by scanning the
 * text by hand. The scan takes an optional '=' and '(', then a quoted or unquoted sheet name up to
 * '!', then one reference up to the next comma, or up to the closing parenthesis when one was
 * opened. Each side of a range goes through _corner, which also accepts whole-column and whole-row
 * forms. The result takes the smaller row and the smaller column of the two corners.
 */
#include "workbook/defined_name.h"

namespace tabulon {

namespace {

// "A1", "A" (whole column) or "1" (whole row), each with optional `$`.
std::optional<CellAddress> _corner(QStringView text)
{
    // A full cell address is tried first, so "B5" is never read as a column.
    if (const auto cell = CellAddress::parse(text)) {
        return cell;
    }
    // Only one leading '$' is dropped here; "$B$5" was already handled by the full parse above.
    const QStringView bare = text.startsWith(u'$') ? text.mid(1) : text;
    if (const int column = CellAddress::column_number(bare); column > 0) {
        // A whole column starts at row 1, so "$C" gives C1.
        return CellAddress{1, column};
    }
    bool ok = false;
    const int row = bare.toInt(&ok);
    // toInt accepts a sign, so "+5" and "-1" are refused explicitly. Rows outside 1..MAX_ROW give
    // nothing.
    if (ok && !bare.startsWith(u'+') && !bare.startsWith(u'-') && row >= 1 && row <= CellAddress::MAX_ROW) {
        return CellAddress{row, 1};
    }
    return std::nullopt;
}

}  // namespace

std::optional<NameTarget> DefinedName::first_cell() const
{
    QStringView rest = QStringView(formula).trimmed();
    if (rest.startsWith(u'=')) {
        rest = rest.mid(1);
    }
    bool in_parentheses = false;
    // A union such as "=(Tabelle1!$A$1,Tabelle1!$C$3)" yields only its first member, and the
    // closing parenthesis then becomes required.
    if (rest.startsWith(u'(')) {
        in_parentheses = true;
        rest = rest.mid(1);
    }

    QString sheet;
    qsizetype i = 0;
    if (rest.startsWith(u'\'')) {
        for (i = 1; i < rest.size(); ++i) {
            if (rest[i] == u'\'') {
                // A doubled quote is one literal quote: 'Q''1'!A1 gives the sheet Q'1.
                if (i + 1 < rest.size() && rest[i + 1] == u'\'') {
                    sheet += u'\'';
                    ++i;
                    continue;
                }
                break;
            }
            sheet += rest[i];
        }
        // A quote that is never closed means a broken reference.
        if (i >= rest.size()) {
            return std::nullopt;
        }
        ++i;
    } else {
        for (; i < rest.size() && rest[i] != u'!'; ++i) {
            const QChar c = rest[i];
            // An unquoted name may hold only letters, digits, '_' and '.'; an opening '[' stops
            // the parse here.
            if (!(c.isLetterOrNumber() || c == u'_' || c == u'.')) {
                return std::nullopt;
            }
            sheet += c;
        }
    }
    // A colon marks a span of sheets such as 'Jan:Mar'!A1, which has no single cell. An empty name
    // means the text began with '!'.
    if (sheet.isEmpty() || sheet.contains(u':') || i >= rest.size() || rest[i] != u'!') {
        return std::nullopt;
    }
    rest = rest.mid(i + 1);

    qsizetype end = 0;
    while (end < rest.size() && rest[end] != u',' && !(in_parentheses && rest[end] == u')')) {
        ++end;
    }
    // Reaching the end without ')' means the parenthesis never closed.
    if (end == rest.size() && in_parentheses) {
        return std::nullopt;
    }
    const QStringView reference = rest.left(end);
    const qsizetype colon = reference.indexOf(u':');
    const auto first = _corner(colon < 0 ? reference : reference.left(colon));
    if (!first || (colon >= 0 && !_corner(reference.mid(colon + 1)))) {
        return std::nullopt;
    }
    // A bare column or row number is only a reference as one side of a range.
    if (colon < 0 && !CellAddress::parse(reference)) {
        return std::nullopt;
    }
    // Each axis takes its own minimum: "$C$6:$B$5" gives B5, and "$B:$D" gives B1.
    if (colon >= 0) {
        const auto last = _corner(reference.mid(colon + 1));
        return NameTarget{sheet, CellAddress{std::min(first->row, last->row), std::min(first->column, last->column)}};
    }
    return NameTarget{sheet, *first};
}

}  // namespace tabulon
