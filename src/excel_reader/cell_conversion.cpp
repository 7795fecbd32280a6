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

// `value` rounded to six places (ties to even, on the exact binary value), as a new double.
double round_to_six_places(double value)
{
    std::array<char, NUMBER_BUFFER> buffer{};
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 6);
    double rounded = 0.0;
    std::from_chars(buffer.data(), written.ptr, rounded, std::chars_format::fixed);
    return rounded;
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

Decimal decimal_from_number(double value)
{
    if (!std::isfinite(value)) {
        return Decimal();
    }
    return Decimal::parse(shortest_text(round_to_six_places(value))).value_or(Decimal());
}

Decimal decimal_from_text(QString text)
{
    text.remove(u' ');
    text.remove(QChar(0x00A0));

    bool negative = false;
    if (text.startsWith(u'-') || text.endsWith(u'-')) {
        negative = true;
        text.remove(u'-');
    } else if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2);
    }

    static const QRegularExpression german_thousands(QStringLiteral("[0-9]\\.[0-9]{3},"));
    if (text.contains(german_thousands)) {
        text.remove(u'.');
        text.replace(u',', u'.');
    } else if (text.contains(u',') && !text.contains(u'.')) {
        text.replace(u',', u'.');
    }

    QString number;
    number.reserve(text.size());
    for (const QChar c : std::as_const(text)) {
        if ((c >= u'0' && c <= u'9') || c == u'.') {
            number += c;
        }
    }
    // Whatever is left is digits and points, so only an empty text or a second point fails here.
    const std::optional<Decimal> parsed = Decimal::parse(number);
    if (!parsed) {
        return Decimal();
    }
    return negative ? -*parsed : *parsed;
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
