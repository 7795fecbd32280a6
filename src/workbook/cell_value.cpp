/*
 * Builds and reads CellValue, a tagged value over a std::variant whose alternatives follow the
 * order of the Kind enumerators, so that kind() is simply the variant index. Each factory places
 * exactly one alternative. Each accessor looks up its own alternative with get_if and falls back
 * to that type's default value. kind_name and debug_text switch on kind() to render a value for
 * logs and for the inspection JSON.
 */
#include "workbook/cell_value.h"

namespace tabulon {

CellValue CellValue::integer(std::int64_t value)
{
    return CellValue(Storage(std::in_place_type<std::int64_t>, value));
}

CellValue CellValue::floating(double value)
{
    return CellValue(Storage(std::in_place_type<double>, value));
}

CellValue CellValue::boolean(bool value)
{
    return CellValue(Storage(std::in_place_type<bool>, value));
}

CellValue CellValue::text(QString value)
{
    return CellValue(Storage(std::in_place_type<QString>, std::move(value)));
}

CellValue CellValue::date_time(const QDate& date, const QTime& time)
{
    return CellValue(Storage(std::in_place_type<QDateTime>, QDateTime(date, time, Qt::UTC)));
}

CellValue CellValue::time_of_day(const QTime& value)
{
    return CellValue(Storage(std::in_place_type<QTime>, value));
}

CellValue CellValue::error(QString value)
{
    return CellValue(Storage(std::in_place_type<ErrorText>, ErrorText{std::move(value)}));
}

CellValue::Kind CellValue::kind() const
{
    // The cast below is right only while Storage lists its alternatives in Kind order, with
    // monostate first for Empty. This assert catches an added or removed alternative, but not a
    // reordering.
    static_assert(std::variant_size_v<Storage> == 8);
    return static_cast<Kind>(value_.index());
}

std::int64_t CellValue::as_integer() const
{
    const auto* value = std::get_if<std::int64_t>(&value_);
    // Any other kind gives 0. A Float is not truncated to an integer here.
    return value ? *value : 0;
}

double CellValue::as_double() const
{
    if (const auto* value = std::get_if<double>(&value_)) {
        return *value;
    }
    // An Integer also reads as a double, so numeric callers need not tell the two kinds apart.
    // Integers beyond 2^53 lose precision in this cast.
    if (const auto* value = std::get_if<std::int64_t>(&value_)) {
        return static_cast<double>(*value);
    }
    return 0.0;
}

bool CellValue::as_bool() const
{
    const auto* value = std::get_if<bool>(&value_);
    return value ? *value : false;
}

QString CellValue::as_text() const
{
    if (const auto* value = std::get_if<QString>(&value_)) {
        return *value;
    }
    // Error values share this accessor, so an error cell still yields its code, such as "#DIV/0!".
    if (const auto* value = std::get_if<ErrorText>(&value_)) {
        return value->text;
    }
    return {};
}

QDateTime CellValue::as_date_time() const
{
    const auto* value = std::get_if<QDateTime>(&value_);
    return value ? *value : QDateTime();
}

QTime CellValue::as_time() const
{
    const auto* value = std::get_if<QTime>(&value_);
    return value ? *value : QTime();
}

QString CellValue::kind_name() const
{
    switch (kind()) {
    case Kind::Empty: return QStringLiteral("empty");
    case Kind::Integer: return QStringLiteral("int");
    case Kind::Float: return QStringLiteral("float");
    case Kind::Bool: return QStringLiteral("bool");
    case Kind::Text: return QStringLiteral("text");
    case Kind::DateTime: return QStringLiteral("datetime");
    case Kind::Time: return QStringLiteral("time");
    case Kind::Error: return QStringLiteral("error");
    }
    return {};
}

QString CellValue::debug_text() const
{
    switch (kind()) {
    case Kind::Empty: return {};
    case Kind::Integer: return QString::number(as_integer());
    // Seventeen significant digits let the text parse back to the same double. 'g' drops trailing
    // zeros, so 12.5 still prints as "12.5".
    case Kind::Float: return QString::number(as_double(), 'g', 17);
    case Kind::Bool: return as_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::Text:
    case Kind::Error: return as_text();
    // Only the date and time fields are printed, with no zone suffix, so the UTC tag never shows.
    case Kind::DateTime: return as_date_time().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case Kind::Time: return as_time().toString(QStringLiteral("HH:mm:ss"));
    }
    return {};
}

}  // namespace tabulon
