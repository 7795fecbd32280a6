#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace tabulon {

// Raised when a decimal does not fit (more than about 38 digits) or a division by zero is asked.
class DecimalError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

enum class Rounding {
    HalfEven,  // ties to the even digit (the default everywhere money is rounded)
    HalfUp,    // ties away from zero
    Down,      // toward zero
};

// An exact decimal number that remembers how many places it was produced with.
//
// Its text shows exactly those places: 19.0 stays "19.0", 119.00 stays "119.00". A sum keeps the
// longer scale of its operands, a product adds them, a quotient is exact where it can be and is
// otherwise rounded to 28 significant digits. Comparison is by value (19.0 == 19). Every
// operation that would not fit raises DecimalError instead of wrapping around.
class Decimal
{
public:
    static constexpr int DIVISION_DIGITS = 28;

    Decimal() = default;
    Decimal(int value);        // NOLINT(google-explicit-constructor): 0, 19 and 100 read naturally
    Decimal(long value);       // NOLINT(google-explicit-constructor)
    Decimal(long long value);  // NOLINT(google-explicit-constructor)

    // Parses "-12.50", "+3", ".5", "1e3", "2.5E-2". Surrounding blanks are not accepted.
    static std::optional<Decimal> parse(QStringView text);
    // As parse, but raises DecimalError naming the text when it is not a number.
    static Decimal from_string(QStringView text);

    // The number with exactly scale() places, "-" for negatives, no exponent.
    QString to_string() const;

    int scale() const { return scale_; }
    bool is_zero() const { return coefficient_ == 0; }
    bool is_negative() const { return coefficient_ < 0; }
    int sign() const { return coefficient_ < 0 ? -1 : (coefficient_ > 0 ? 1 : 0); }

    // Rounds or pads to exactly `places` places.
    Decimal quantize(int places, Rounding mode = Rounding::HalfEven) const;
    // The whole-number part, cut toward zero; raises DecimalError beyond 64 bits.
    std::int64_t to_int64() const;
    // The places it has, but at least `fewest` (padded) and at most `most` (rounded half-even):
    // quantities keep their own places without being cut to the cent.
    Decimal with_places(int fewest, int most) const;
    // Every place it has, padded to at least `fewest`: a price keeps all the places it was given.
    Decimal at_least_places(int fewest) const;
    // Same value with trailing zeros of the fraction removed (19.00 -> 19).
    Decimal normalized() const;

    Decimal abs() const;
    Decimal operator-() const;

    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b);
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    friend Decimal operator/(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& other) { return *this = *this + other; }
    Decimal& operator-=(const Decimal& other) { return *this = *this - other; }
    Decimal& operator*=(const Decimal& other) { return *this = *this * other; }
    Decimal& operator/=(const Decimal& other) { return *this = *this / other; }

    friend bool operator==(const Decimal& a, const Decimal& b);
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);

    // True when both the value and the number of places agree (19.0 and 19 differ here).
    bool same_representation(const Decimal& other) const
    {
        return coefficient_ == other.coefficient_ && scale_ == other.scale_;
    }

private:
    __extension__ typedef __int128 Int;
    Decimal(Int coefficient, int scale) : coefficient_(coefficient), scale_(scale) {}

    Int coefficient_ = 0;
    int scale_ = 0;
};

}  // namespace tabulon
