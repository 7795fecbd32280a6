#include "excel_reader/cell_conversion.h"

#include "platform/logging.h"

#include <QRegularExpression>

#include <array>
#include <charconv>
#include <cmath>

namespace tabulon {

namespace {

// Room for the longest fixed-point text of a double (309 digits before the point) and six places.
constexpr std::size_t NUMBER_BUFFER = 400;

// The shortest fixed-point text that reads back as `value`, with at least one decimal place.
QString shortest_text(double value)
{
    std::array<char, NUMBER_BUFFER> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    if (std::isfinite(value) && !text.contains(u'.')) {
        text += QStringLiteral(".0");
    }
    return text;
}

QString two_digit(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString date_time_text(const QDateTime& value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    QString text = QStringLiteral("%1-%2-%3 %4:%5:%6")
                       .arg(date.year(), 4, 10, QLatin1Char('0'))
                       .arg(two_digit(date.month()), two_digit(date.day()), two_digit(time.hour()),
                            two_digit(time.minute()), two_digit(time.second()));
    if (time.msec() != 0) {
        text += QStringLiteral(".%1").arg(time.msec() * 1000, 6, 10, QLatin1Char('0'));
    }
    return text;
}

struct DateForm {
    QRegularExpression pattern;
    int day_group;
    int month_group;
    int year_group;
    bool two_digit_year;
};

const std::array<DateForm, 5>& date_forms()
{
    static const std::array<DateForm, 5> forms = {{
        {QRegularExpression(QStringLiteral("\\A([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{4})\\z")), 1, 2, 3, false},
        {QRegularExpression(QStringLiteral("\\A([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})\\z")), 1, 2, 3, false},
        {QRegularExpression(QStringLiteral("\\A([0-9]{1,2})\\.([0-9]{1,2})\\.([0-9]{2})\\z")), 1, 2, 3, true},
        {QRegularExpression(QStringLiteral("\\A([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})\\z")), 3, 2, 1, false},
        {QRegularExpression(QStringLiteral("\\A([0-9]{1,2})-([0-9]{1,2})-([0-9]{4})\\z")), 1, 2, 3, false},
    }};
    return forms;
}

OptionalDate date_from_text(const QString& text)
{
    for (const DateForm& form : date_forms()) {
        const QRegularExpressionMatch match = form.pattern.match(text);
        if (!match.hasMatch()) {
            continue;
        }
        int year = match.captured(form.year_group).toInt();
        if (form.two_digit_year) {
            // The usual pivot: 69 and later are last century.
            year += year < 69 ? 2000 : 1900;
        }
        const QDate date(year, match.captured(form.month_group).toInt(), match.captured(form.day_group).toInt());
        if (date.isValid()) {
            return date;
        }
    }
    return std::nullopt;
}

// Excel keeps 15 significant digits of a number; what a double holds beyond them is the noise of
// binary fractions (0.1 + 0.2 is 0.30000000000000004).
constexpr int EXCEL_DIGITS = 15;

Decimal decimal_from_number(double value)
{
    if (!std::isfinite(value)) {
        return Decimal();
    }
    std::array<char, NUMBER_BUFFER> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::scientific, EXCEL_DIGITS - 1);
    const std::optional<Decimal> parsed =
        Decimal::parse(QString::fromLatin1(buffer.data(), written.ptr - buffer.data()));
    if (!parsed) {
        return Decimal();
    }
    const Decimal digits = parsed->normalized();
    return digits.scale() == 0 ? digits.quantize(1) : digits;
}

// A number text without blanks, its sign taken off and nothing left but digits, points and
// commas: "-1.234,56 €" is negative with the digits "1.234,56".
struct NumberText {
    bool negative = false;
    QString digits;
};

NumberText number_text(QString text)
{
    text.remove(u' ');
    text.remove(QChar(0x00A0));
    // "1.250,-" and "1.250,– €" are whole euros, written the German way: the dash stands for the
    // cents, not for a sign.
    static const QRegularExpression no_cents(QStringLiteral("(?<=[0-9]),[-\\x{2012}-\\x{2015}]{1,2}(?=[^0-9]*\\z)"));
    text.replace(no_cents, QStringLiteral(",00"));

    NumberText number;
    if (text.startsWith(u'-') || text.endsWith(u'-')) {
        number.negative = true;
    } else if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) {
        number.negative = true;
    }
    number.digits.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if ((c >= u'0' && c <= u'9') || c == u'.' || c == u',') {
            number.digits += c;
        }
    }
    return number;
}

// Points that group thousands as Germans write them: 1.250, 1.000.000 (never after a leading 0).
bool german_thousands(const QString& digits)
{
    static const QRegularExpression grouped(QStringLiteral("\\A[1-9][0-9]{0,2}(\\.[0-9]{3})+\\z"));
    return grouped.match(digits).hasMatch();
}

// The digits with a decimal point, read the German way wherever the text allows it: a comma is
// the decimal sign and points group thousands (1.234,56; 1.250; 1.000.000). English notation is
// taken only where German cannot be meant: a comma before a point or several commas (1,234.56;
// 1,234,567), or a point that groups no thousands (12.50; 0.045).
QString decimal_digits(QString digits)
{
    const qsizetype comma = digits.indexOf(u',');
    if (comma >= 0) {
        if (digits.count(u',') > 1 || digits.lastIndexOf(u'.') > comma) {
            digits.remove(u',');
        } else {
            digits.remove(u'.');
            digits.replace(u',', u'.');
        }
    } else if (german_thousands(digits)) {
        digits.remove(u'.');
    }
    return digits;
}

Decimal signed_decimal(const NumberText& number, const QString& digits)
{
    // Whatever is left is digits and points, so only an empty text or a second point fails here.
    const std::optional<Decimal> parsed = Decimal::parse(digits);
    if (!parsed) {
        return Decimal();
    }
    return number.negative ? -*parsed : *parsed;
}

Decimal decimal_from_text(const QString& text)
{
    const NumberText number = number_text(text);
    return signed_decimal(number, decimal_digits(number.digits));
}

}  // namespace

QString _str(const CellValue& value)
{
    switch (value.kind()) {
    case CellValue::Kind::Empty: return {};
    case CellValue::Kind::Integer: return QString::number(value.as_integer());
    case CellValue::Kind::Float: return shortest_text(value.as_double());
    case CellValue::Kind::Bool: return value.as_bool() ? QStringLiteral("True") : QStringLiteral("False");
    case CellValue::Kind::Text:
    case CellValue::Kind::Error: return value.as_text().trimmed();
    case CellValue::Kind::DateTime: return date_time_text(value.as_date_time());
    case CellValue::Kind::Time: return value.as_time().toString(QStringLiteral("HH:mm:ss"));
    }
    return {};
}

OptionalDate _to_date(const CellValue& value)
{
    if (value.is_empty()) {
        return std::nullopt;
    }
    if (value.kind() == CellValue::Kind::DateTime) {
        return value.as_date_time().date();
    }
    OptionalDate date = date_from_text(_str(value));
    if (!date) {
        qCDebug(lc_excel_reader).noquote() << QStringLiteral("Datum nicht erkannt: %1").arg(printed_form(value));
    }
    return date;
}

Decimal _to_decimal(const CellValue& value)
{
    switch (value.kind()) {
    case CellValue::Kind::Empty: return Decimal();
    case CellValue::Kind::Integer:
    case CellValue::Kind::Float: return decimal_from_number(value.as_double());
    case CellValue::Kind::Bool: return decimal_from_number(value.as_bool() ? 1.0 : 0.0);
    case CellValue::Kind::Text:
    case CellValue::Kind::Error:
    case CellValue::Kind::DateTime:
    case CellValue::Kind::Time: return decimal_from_text(_str(value));
    }
    return Decimal();
}

std::optional<Decimal> english_reading(const CellValue& value)
{
    if (value.kind() != CellValue::Kind::Text) {
        return std::nullopt;
    }
    const NumberText number = number_text(_str(value));
    if (number.digits.count(u'.') != 1 || !german_thousands(number.digits)) {
        return std::nullopt;
    }
    return signed_decimal(number, number.digits);
}

QString printed_form(const CellValue& value)
{
    // An error value such as #NV is text in the workbook, so it is quoted like one.
    if (value.kind() != CellValue::Kind::Text && value.kind() != CellValue::Kind::Error) {
        return _str(value);
    }
    const QString text = value.as_text();
    const QChar quote = text.contains(u'\'') && !text.contains(u'"') ? QChar(u'"') : QChar(u'\'');
    // Escaped, so that a cell with line breaks still gives one log line.
    QString printed = quote;
    for (const QChar c : text) {
        if (c == u'\\' || c == quote) {
            printed += u'\\';
            printed += c;
        } else if (c == u'\n') {
            printed += QStringLiteral("\\n");
        } else if (c == u'\r') {
            printed += QStringLiteral("\\r");
        } else if (c == u'\t') {
            printed += QStringLiteral("\\t");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            printed += QStringLiteral("\\x%1").arg(static_cast<uint>(c.unicode()), 2, 16, QLatin1Char('0'));
        } else {
            printed += c;
        }
    }
    return printed + quote;
}

}  // namespace tabulon
