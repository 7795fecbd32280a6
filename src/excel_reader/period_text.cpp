/*
 * Turns one cell into a service period. A DateTime cell gives a single day. Text is cut after its
 * first colon and then tried in turn as a month with its year, as two dates around a separator and
 * as a single date; the first form that parses wins. Every date goes through _to_date, and a
 * result whose end lies before its start is rejected.
 */
#include "excel_reader/period_text.h"

#include "excel_reader/cell_conversion.h"

#include <QRegularExpression>

#include <array>

namespace tabulon {

namespace {

// Lowercase German month names; month_of matches a word as a prefix of one of them, so their
// position gives the month number.
constexpr std::array<QStringView, 12> MONTHS = {u"januar", u"februar", u"märz",     u"april",   u"mai",      u"juni",
                                                u"juli",   u"august",  u"september", u"oktober", u"november", u"dezember"};

// "November", "Nov", "Nov.", "Maerz", "Mrz": the month's number, 0 when the word names none.
int month_of(QString word)
{
    // Example: "Maerz." becomes "märz", and "Nov." becomes "nov".
    word = word.toLower().remove(u'.').replace(QStringLiteral("ae"), QStringLiteral("ä"));
    // "mrz" is no prefix of "märz", so it needs its own case.
    if (word == u"mrz") {
        return 3;
    }
    for (std::size_t i = 0; i < MONTHS.size(); ++i) {
        // At least three letters are required, so "ma" matches neither März nor Mai; "jun" matches
        // juni at index 5 and gives 6.
        if (word.size() >= 3 && MONTHS[i].startsWith(word)) {
            return static_cast<int>(i) + 1;
        }
    }
    return 0;
}

std::optional<PeriodRange> whole_month(int month, int year)
{
    // A month such as 13 makes an invalid QDate, so "13/2025" yields nothing.
    const QDate first(year, month, 1);
    if (!first.isValid()) {
        return std::nullopt;
    }
    // The last day is the first of the next month minus one: February 2024 gives 01.02.2024 to
    // 29.02.2024.
    return PeriodRange{first, first.addMonths(1).addDays(-1)};
}

std::optional<PeriodRange> month_text(const QString& text)
{
    // named takes letters with an optional dot and then a four-digit year, as in "Nov. 2025";
    // numbered takes "11/2025" or "11.2025".
    static const QRegularExpression named(QStringLiteral("\\A(\\p{L}+\\.?)\\s*([0-9]{4})\\z"));
    static const QRegularExpression numbered(QStringLiteral("\\A([0-9]{1,2})\\s*[./]\\s*([0-9]{4})\\z"));
    if (const QRegularExpressionMatch match = named.match(text); match.hasMatch()) {
        const int month = month_of(match.captured(1));
        return month == 0 ? std::nullopt : whole_month(month, match.captured(2).toInt());
    }
    if (const QRegularExpressionMatch match = numbered.match(text); match.hasMatch()) {
        return whole_month(match.captured(1).toInt(), match.captured(2).toInt());
    }
    return std::nullopt;
}

OptionalDate date_of(const QString& text)
{
    return _to_date(CellValue::text(text));
}

// "03.11.2025", or "03.11." taking its year from the end of the period.
OptionalDate start_date(const QString& text, const QDate& end)
{
    // Only text that is not a full date is tried as day and month, with an optional trailing dot.
    static const QRegularExpression day_and_month(QStringLiteral("\\A([0-9]{1,2})\\.([0-9]{1,2})\\.?\\z"));
    if (const OptionalDate date = date_of(text)) {
        return date;
    }
    const QRegularExpressionMatch match = day_and_month.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // The year comes from the end date: "03.11." before "07.11.2025" gives 03.11.2025. Capture 2
    // is the month and capture 1 the day.
    const QDate date(end.year(), match.captured(2).toInt(), match.captured(1).toInt());
    return date.isValid() ? OptionalDate(date) : std::nullopt;
}

// Two dates with a dash of any kind or "bis" between them. Dates may hold hyphens themselves
// (2025-11-03), so every separator is tried until both sides are dates.
std::optional<PeriodRange> two_dates(const QString& text)
{
    // A separator is a hyphen, a dash from the Unicode range, a minus sign, or "bis" or "to"
    // between spaces; the spaces around it are absorbed.
    static const QRegularExpression separator(
        QStringLiteral("\\s*(?:[-\\x{2010}-\\x{2015}\\x{2212}]|\\s(?:bis|to)\\s)\\s*"),
        QRegularExpression::CaseInsensitiveOption);
    for (QRegularExpressionMatchIterator it = separator.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The end is parsed first, because a shortened start such as "03.11." takes its year from
        // it.
        const OptionalDate end = date_of(text.mid(match.capturedEnd()).trimmed());
        if (!end) {
            // A hyphen inside a date such as 2025-11-03 leaves no date on its right, so the loop
            // moves on to the next separator.
            continue;
        }
        if (const OptionalDate start = start_date(text.left(match.capturedStart()).trimmed(), *end)) {
            return PeriodRange{*start, *end};
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<PeriodRange> _to_period(const CellValue& value)
{
    if (value.kind() == CellValue::Kind::DateTime) {
        const OptionalDate day = _to_date(value);
        return day ? std::optional<PeriodRange>(PeriodRange{*day, *day}) : std::nullopt;
    }
    if (value.kind() != CellValue::Kind::Text) {
        return std::nullopt;
    }
    // "Leistungszeitraum: November 2025" reads as "November 2025".
    QString text = value.as_text().simplified();
    // With no colon, indexOf gives -1 and mid(0) keeps the whole text.
    text = text.mid(text.indexOf(u':') + 1).trimmed();
    std::optional<PeriodRange> period = month_text(text);
    if (!period) {
        period = two_dates(text);
    }
    if (!period) {
        if (const OptionalDate day = date_of(text)) {
            period = PeriodRange{*day, *day};
        }
    }
    // This check applies to every form: "07.11.2025 – 03.11.2025" gives nothing.
    if (period && period->end < period->start) {
        return std::nullopt;
    }
    return period;
}

}  // namespace tabulon
