#include "impedance/number_reading.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "impedance/arithmetic.h"
#include "impedance/bigint.h"
#include "impedance/errors.h"
#include "impedance/x87_format.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The significant digits of a number text, read across the separator.
class SignificantDigits {
public:
    SignificantDigits(const reading::Mantissa& mantissa, int exponent)
        : whole_(mantissa.whole), fraction_(mantissa.fraction)
    {
        const std::size_t total = whole_.size() + fraction_.size();
        first_ = 0;
        while (first_ < total && At(first_) == '0')
            ++first_;
        last_ = total;
        while (last_ > first_ && At(last_ - 1) == '0')
            --last_;
        // The value is Digits() * 10^exponent_.
        exponent_ = std::int64_t{exponent} - static_cast<std::int64_t>(fraction_.size()) +
            static_cast<std::int64_t>(total - last_);
    }

    std::int64_t Count() const { return static_cast<std::int64_t>(last_ - first_); }
    std::int64_t Exponent() const { return exponent_; }

    // The first `count` significant digits as an integer, in `accumulate`
    // steps: a uint64 for up to kMaxExactDigits, a BigInt for more.
    template <typename Accumulate>
    void Take(std::int64_t count, Accumulate accumulate) const
    {
        for (std::size_t i = first_; i < first_ + static_cast<std::size_t>(count); ++i)
            accumulate(static_cast<std::uint32_t>(At(i) - '0'));
    }

private:
    char At(std::size_t i) const { return i < whole_.size() ? whole_[i] : fraction_[i - whole_.size()]; }

    std::string_view whole_;
    std::string_view fraction_;
    std::size_t first_ = 0;
    std::size_t last_ = 0;
    std::int64_t exponent_ = 0;
};

// Decimal texts of up to 19 significant digits times a power of ten that
// extended holds exactly: one correctly rounded extended multiplication or
// division, raw, since it cannot fault. The integer is exact, from 1 to
// 10^19 - 1, and so is the power, 10^k with k from 1 to 27: the product is
// below 10^46, far below the largest finite value (about 1.19E4932), and the
// quotient is at least 10^-27, far above the smallest normal one (about
// 3.36E-4932); the divisor is not zero and no operand is an infinity or a
// NaN. So neither step overflows, underflows, divides by zero or is invalid.
bool ReadShort(const SignificantDigits& digits, Extended& magnitude)
{
    static_assert(kMaxExactDigits + kMaxExactPowerOfTen < kMaxFinitePowerOfTen);
    if (digits.Count() > kMaxExactDigits)
        return false;
    std::uint64_t integer = 0;
    digits.Take(digits.Count(), [&](std::uint32_t d) { integer = integer * 10 + d; });
    std::int64_t exponent = digits.Exponent();
    // 123E30 is 123000E27: shift the excess into the integer while it stays exact.
    if (exponent > kMaxExactPowerOfTen && digits.Count() + (exponent - kMaxExactPowerOfTen) <= kMaxExactDigits) {
        for (; exponent > kMaxExactPowerOfTen; --exponent)
            integer *= 10;
    }
    if (exponent < -kMaxExactPowerOfTen || exponent > kMaxExactPowerOfTen)
        return false;
    const Extended exact = FromInteger(integer);
    if (exponent == 0)
        magnitude = exact;
    else if (exponent > 0)
        magnitude = arithmetic::RawMultiply(exact, kExactPowersOfTen[static_cast<std::size_t>(exponent)]);
    else
        magnitude = arithmetic::RawDivide(exact, kExactPowersOfTen[static_cast<std::size_t>(-exponent)]);
    return true;
}

// Any decimal text, exactly: the quotient of two big integers rounded to a
// 64-bit significand. Digits beyond kKeptDigits are replaced by one sticky
// "1": no midpoint between two extended values has that many significant
// digits (at most about 11,500), so the rounding cannot change.
bool ReadLong(const SignificantDigits& digits, Extended& magnitude)
{
    constexpr std::int64_t kKeptDigits = 12000;
    BigInt numerator;
    std::int64_t exponent = digits.Exponent();
    const std::int64_t kept = std::min(digits.Count(), kKeptDigits);
    // Nine digits at a time: one pass over the limbs per 10^9.
    std::uint32_t chunk = 0;
    std::uint32_t scale = 1;
    digits.Take(kept, [&](std::uint32_t d) {
        chunk = chunk * 10 + d;
        scale *= 10;
        if (scale == 1000000000u) {
            numerator.MultiplyAdd(scale, chunk);
            chunk = 0;
            scale = 1;
        }
    });
    if (scale > 1)
        numerator.MultiplyAdd(scale, chunk);
    if (kept < digits.Count()) {
        numerator.MultiplyAdd(10, 1);
        exponent += digits.Count() - kept - 1;
    }
    BigInt denominator(1);
    if (exponent >= 0)
        numerator.MultiplyByPowerOfTen(static_cast<std::size_t>(exponent));
    else
        denominator.MultiplyByPowerOfTen(static_cast<std::size_t>(-exponent));

    // top: the exponent of the value's highest bit, 2^top <= value < 2^(top+1).
    std::int64_t top =
        static_cast<std::int64_t>(numerator.BitLength()) - static_cast<std::int64_t>(denominator.BitLength());
    {
        BigInt a = numerator;
        BigInt b = denominator;
        if (top >= 0)
            b.ShiftLeft(static_cast<std::size_t>(top));
        else
            a.ShiftLeft(static_cast<std::size_t>(-top));
        if (Compare(a, b) < 0)
            --top;
    }
    if (top > kMaxTopBit)
        return false;

    std::int64_t lsb = std::max(top - 63, kMinLsb);
    if (lsb < 0)
        numerator.ShiftLeft(static_cast<std::size_t>(-lsb));
    RoundingQuotient q;
    if (exponent >= 0)
        q = DivideByPowerOfTwo(numerator, static_cast<std::size_t>(std::max<std::int64_t>(lsb, 0)));
    else {
        if (lsb > 0)
            denominator.ShiftLeft(static_cast<std::size_t>(lsb));
        q = Divide(numerator, denominator);
    }
    std::uint64_t significand = q.quotient;
    if (RoundsUp(q)) {
        if (significand == ~std::uint64_t{0}) {
            significand = kTopBit;
            ++lsb;
        } else {
            ++significand;
        }
    }
    if ((significand & kTopBit) && lsb + 63 > kMaxTopBit)
        return false;
    magnitude = FromParts(significand, lsb);
    return true;
}

}  // namespace

namespace reading {

bool ReadAfterMantissa(const Mantissa& mantissa, std::string_view rest, Extended& value)
{
    if (mantissa.whole.empty() && !mantissa.separated)
        return false;
    std::size_t pos = 0;
    int exponent = 0;
    if (pos < rest.size() && (rest[pos] == 'E' || rest[pos] == 'e')) {
        ++pos;
        bool negativeExponent = false;
        if (pos < rest.size() && (rest[pos] == '+' || rest[pos] == '-'))
            negativeExponent = rest[pos++] == '-';
        while (pos < rest.size() && IsDigit(rest[pos]) && exponent < kExponentDigitsTakenBelow)
            exponent = exponent * 10 + (rest[pos++] - '0');
        exponent = negativeExponent ? -exponent : exponent;
    }
    while (pos < rest.size() && rest[pos] == ' ')
        ++pos;
    if (pos != rest.size())
        return false;

    const SignificantDigits digits(mantissa, exponent);
    Extended magnitude;
    // The value lies in [10^(count-1+exponent), 10^(count+exponent)).
    if (digits.Count() == 0 || digits.Count() + digits.Exponent() <= kRoundsToZeroPowerOfTen) {
        value = mantissa.negative ? -Extended() : Extended();
        return true;
    }
    if (digits.Count() - 1 + digits.Exponent() > kMaxFinitePowerOfTen)
        return false;
    if (!ReadShort(digits, magnitude) && !ReadLong(digits, magnitude))
        return false;
    value = mantissa.negative ? -magnitude : magnitude;
    return true;
}

}  // namespace reading

Extended ReadNumberStrict(std::string_view text, std::string_view separator)
{
    Extended value;
    if (!ReadNumber(text, separator, value)) {
        std::string message = "'";
        message.append(text);
        message += "' is not a valid floating point value";
        throw EConvertError(std::move(message));
    }
    return value;
}

Extended ReadNumberLenient(std::string_view text, std::string_view separator)
{
    Extended value;
    return ReadNumber(text, separator, value) ? value : Extended();
}
