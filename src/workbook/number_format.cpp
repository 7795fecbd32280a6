/*
 * Decides from a cell's number format whether a stored number is a date-time, a time of day or a
 * plain number, and turns Excel serial day numbers into CellValues. classify_number_format scans
 * only the first section of a custom code, skipping quoted text, escapes and bracketed parts. When
 * the code is empty it falls back to the built-in id table. excel_serial_to_value then applies
 * whichever date system the workbook uses.
 */
#include "workbook/number_format.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdint>

namespace tabulon {

namespace {

// The last day Excel can show: 9999-12-31 in the 1900 system.
constexpr double MAX_SERIAL_1900 = 2958465.0;
// 1462 is the known difference between the two systems' serial numbers for the same day, so the
// 1904 system ends on the same last day.
constexpr double MAX_SERIAL_1904 = MAX_SERIAL_1900 - 1462.0;
constexpr std::int64_t MS_PER_DAY = 86'400'000;

bool _is_elapsed_token(QStringView inside)
{
    // [h], [hh], [m], [mm], [s], [ss]: elapsed time, which is still time.
    if (inside.isEmpty() || inside.size() > 2) {
        return false;
    }
    const QChar first = inside.front().toLower();
    if (first != u'h' && first != u'm' && first != u's') {
        return false;
    }
    // "[h]" and "[hh]" pass, while "[hm]" does not. Other bracket contents, such as colours or
    // locale tags, are skipped without effect.
    return inside.size() == 1 || inside[1].toLower() == first;
}

}  // namespace

// Ids outside the listed ranges, including custom format ids, count as Number.
NumberFormatKind classify_builtin_number_format(int format_id)
{
    if ((format_id >= 14 && format_id <= 17) || format_id == 22 || (format_id >= 27 && format_id <= 36)
        || (format_id >= 50 && format_id <= 58)) {
        return NumberFormatKind::DateTime;
    }
    if ((format_id >= 18 && format_id <= 21) || (format_id >= 45 && format_id <= 47)) {
        return NumberFormatKind::TimeOfDay;
    }
    return NumberFormatKind::Number;
}

int zero_padding_width(QStringView format_code)
{
    // A single "0" is the ordinary integer format and pads nothing. "00000" gives 5, and "0.00"
    // gives 0.
    if (format_code.size() < 2) {
        return 0;
    }
    for (const QChar c : format_code) {
        if (c != u'0') {
            return 0;
        }
    }
    return static_cast<int>(format_code.size());
}

NumberFormatKind classify_number_format(int format_id, QStringView format_code)
{
    // With no code to scan, only the id can decide.
    if (format_code.isEmpty()) {
        return classify_builtin_number_format(format_id);
    }
    bool date_token = false;
    bool time_token = false;
    bool month_or_minute = false;
    for (qsizetype i = 0; i < format_code.size(); ++i) {
        const QChar c = format_code[i];
        if (c == u';') {
            break;  // only the first section decides, as for positive numbers
        }
        if (c == u'"') {
            const qsizetype close = format_code.indexOf(u'"', i + 1);
            if (close < 0) {
                break;
            }
            i = close;
            continue;
        }
        // The next character is skipped so that, for example, the 'd' in "\d" is not counted as a
        // day token.
        if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;  // escaped, padding or fill character
            continue;
        }
        if (c == u'[') {
            const qsizetype close = format_code.indexOf(u']', i + 1);
            if (close < 0) {
                break;
            }
            if (_is_elapsed_token(format_code.mid(i + 1, close - i - 1))) {
                time_token = true;
            }
            i = close;
            continue;
        }
        switch (c.toLower().unicode()) {
        case u'd':
        case u'y': date_token = true; break;
        case u'h':
        case u's': time_token = true; break;
        // 'm' is a month or a minute depending on its neighbours, so it is only noted here and
        // settled after the scan.
        case u'm': month_or_minute = true; break;
        default: break;
        }
    }
    // Traces: "hh:mm" gives TimeOfDay, "mm/yy" gives DateTime, "m" alone gives DateTime, and
    // "[h]:mm" gives TimeOfDay. "General" contains none of the tokens and gives Number.
    if (date_token || (month_or_minute && !time_token)) {
        return NumberFormatKind::DateTime;
    }
    if (time_token) {
        return NumberFormatKind::TimeOfDay;
    }
    return NumberFormatKind::Number;
}

CellValue excel_serial_to_value(double serial, NumberFormatKind kind, bool date1904)
{
    const double max_serial = date1904 ? MAX_SERIAL_1904 : MAX_SERIAL_1900;
    // The bound is max_serial + 1 so that times on the last day still count as dates: 2958465.5 is
    // a date, while 2958466.0 stays a number.
    if (kind == NumberFormatKind::Number || !std::isfinite(serial) || serial < 0.0 || serial >= max_serial + 1.0) {
        return CellValue::floating(serial);
    }
    // Rounded to the millisecond so that 0.4375 is 10:30:00, not 10:29:59.999.
    const auto total_ms = static_cast<std::int64_t>(std::llround(serial * static_cast<double>(MS_PER_DAY)));
    // Worked example: 45000.4375 gives 45000 days and 37,800,000 ms, which is 10:30:00. A serial
    // within half a millisecond below a whole day rolls over to the next day at 00:00:00.
    const std::int64_t days = total_ms / MS_PER_DAY;
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(total_ms % MS_PER_DAY));
    if (days == 0) {
        // Day zero is no calendar day (Excel shows "00.01.1900"); what is left is the time.
        return CellValue::time_of_day(time);
    }
    QDate date;
    if (date1904) {
        // In the 1904 system, serial n is n days after 1 January 1904.
        date = QDate(1904, 1, 1).addDays(days);
    } else if (days < 60) {
        // Before Excel's phantom 29 February 1900 the serials are one day ahead.
        date = QDate(1899, 12, 31).addDays(days);
    } else {
        // Serial 61 becomes 1 March 1900. Serial 60, the phantom day, comes out as 28 February,
        // the same as serial 59.
        date = QDate(1899, 12, 30).addDays(days);
    }
    return CellValue::date_time(date, time);
}

}  // namespace tabulon
