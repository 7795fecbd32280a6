// Fuzz target for the cell value conversions: whatever a cell holds, _str, _to_date, _to_decimal
// and english_reading give a value (the empty text, no date, 0 or nothing when unusable) and never
// fail.
//
// The first byte chooses the kind of cell, the rest is its content: UTF-8 text for a text or an
// error value, the raw bytes of a number, or a day number and milliseconds for a date-time.
#include "fuzz_input.h"

#include "excel_reader/cell_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

template <typename T>
T raw(const std::uint8_t* data, std::size_t size)
{
    T value{};
    std::memcpy(&value, data, std::min(size, sizeof value));
    return value;
}

tabulon::CellValue cell(const std::uint8_t* data, std::size_t size)
{
    using tabulon::CellValue;
    const std::uint8_t* rest = data + 1;
    const std::size_t left = size - 1;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(rest), static_cast<qsizetype>(left));
    switch (data[0] % 6) {
    case 0: return CellValue::text(text);
    case 1: return CellValue::floating(raw<double>(rest, left));
    case 2: return CellValue::integer(raw<std::int64_t>(rest, left));
    case 3:
        return CellValue::date_time(QDate::fromJulianDay(raw<std::int32_t>(rest, left)),
                                    QTime::fromMSecsSinceStartOfDay(raw<std::int32_t>(rest + std::min<std::size_t>(left, 4),
                                                                                      left > 4 ? left - 4 : 0)));
    case 4: return CellValue::error(text);
    default: return CellValue::boolean(left > 0 && rest[0] % 2 == 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    fuzz_quiet_logs();
    const tabulon::CellValue value = cell(data, size);
    (void)tabulon::_str(value);
    (void)tabulon::_to_date(value);
    (void)tabulon::_to_decimal(value).to_string();
    (void)tabulon::english_reading(value);
    (void)tabulon::printed_form(value);
    return 0;
}
