#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <variant>

namespace tabulon {

// What one worksheet cell holds, as last saved: a formula cell holds its cached result.
//
// Date-times carry no zone: they are stored with Qt::UTC only so that no daylight-saving rule
// can shift or reject a wall-clock time; read them with date() and time(), never convert them.
// An accessor called for another kind gives that type's empty value, it never throws.
class CellValue
{
public:
    enum class Kind { Empty, Integer, Float, Bool, Text, DateTime, Time, Error };

    CellValue() = default;
    static CellValue integer(std::int64_t value);
    static CellValue floating(double value);
    static CellValue boolean(bool value);
    static CellValue text(QString value);
    static CellValue date_time(const QDate& date, const QTime& time);
    static CellValue time_of_day(const QTime& value);
    // An error value such as "#DIV/0!".
    static CellValue error(QString value);

    Kind kind() const;
    bool is_empty() const { return kind() == Kind::Empty; }

    std::int64_t as_integer() const;
    double as_double() const;  // Integer and Float
    bool as_bool() const;
    // The text of a Text or an Error value.
    QString as_text() const;
    QDateTime as_date_time() const;
    QTime as_time() const;

    // "int", "float", "bool", "text", "datetime", "time", "error"; "empty" for nothing.
    QString kind_name() const;
    // For logs and test output: 815, 12.5, true, the text, "YYYY-MM-DDTHH:MM:SS", "HH:MM:SS".
    QString debug_text() const;

    bool operator==(const CellValue& other) const = default;

private:
    struct ErrorText {
        QString text;
        bool operator==(const ErrorText&) const = default;
    };
    using Storage = std::variant<std::monostate, std::int64_t, double, bool, QString, QDateTime, QTime, ErrorText>;

    explicit CellValue(Storage value) : value_(std::move(value)) {}

    Storage value_;
};

}  // namespace tabulon
