#include "impedance/number_writing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "impedance/arithmetic.h"
#include "impedance/bigint.h"
#include "impedance/extended_parts.h"
#include "impedance/x87_format.h"

namespace {

constexpr std::uint64_t kPowerOfTen15 = 1000000000000000u;
constexpr std::uint64_t kPowerOfTen17 = 100000000000000000u;
constexpr std::uint64_t kPowerOfTen18 = 1000000000000000000u;

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 UInt128;

// 10^0 .. 10^19, the powers of ten below 2^64.
constexpr std::array<std::uint64_t, kMaxExactDigits + 1> kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, kMaxExactDigits + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();
#endif

// floor(significand * 2^lsb / 10^power) and its remainder against half.
RoundingQuotient ScaleByPowerOfTen(std::uint64_t significand, std::int64_t lsb, std::int64_t power)
{
#if defined(__SIZEOF_INT128__)
    // Values from about 1E-1 to 1E18 (every impedance) in one 128-bit
    // product, where the compiler has that type; the same as the general
    // path below.
    if (power <= 0 && power >= -kMaxExactDigits && lsb < 0 && lsb > -128) {
        const UInt128 product = UInt128{significand} * kIntegerPowersOfTen[static_cast<std::size_t>(-power)];
        const unsigned shift = static_cast<unsigned>(-lsb);
        const UInt128 rest = product & ((UInt128{1} << shift) - 1);
        const UInt128 half = UInt128{1} << (shift - 1);
        const Remainder remainder = rest < half ? Remainder::BelowHalf
            : rest == half                      ? Remainder::Half
                                                : Remainder::AboveHalf;
        return {static_cast<std::uint64_t>(product >> shift), remainder};
    }
#endif
    BigInt numerator(significand);
    if (power <= 0) {
        numerator.MultiplyByPowerOfTen(static_cast<std::size_t>(-power));
        if (lsb <= 0)
            return DivideByPowerOfTwo(numerator, static_cast<std::size_t>(-lsb));
        numerator.ShiftLeft(static_cast<std::size_t>(lsb));
        return {numerator.Bits64(0), Remainder::BelowHalf};
    }
    BigInt denominator(1);
    denominator.MultiplyByPowerOfTen(static_cast<std::size_t>(power));
    if (lsb >= 0)
        numerator.ShiftLeft(static_cast<std::size_t>(lsb));
    else
        denominator.ShiftLeft(static_cast<std::size_t>(-lsb));
    return Divide(numerator, denominator);
}

// "00" "01" ... "99": the digits of a number two at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// Writes the 8 decimal digits of n < 10^8, with leading zeros, two at a
// time: y = n * 2^57 / 10^6 holds the first two digits above bit 57 and the
// rest as a binary fraction below; each multiplication of the fraction by
// 100 brings the next two up. Rounding the factor up adds less than
// 10^8 / 2^57 (below 10^-9) to n / 10^6, whose fraction is a multiple of
// 10^-6, so no digit changes: after the k-th multiplication the error is
// below 10^(2k-9) and the fraction a multiple of 10^(2k-6).
void WriteEightDigits(std::uint32_t n, char* text)
{
    constexpr unsigned kShift = 57;
    constexpr std::uint64_t kFraction = (std::uint64_t{1} << kShift) - 1;
    const std::uint64_t y0 = n * ((std::uint64_t{1} << kShift) / 1000000 + 1);
    const std::uint64_t y1 = (y0 & kFraction) * 100;
    const std::uint64_t y2 = (y1 & kFraction) * 100;
    const std::uint64_t y3 = (y2 & kFraction) * 100;
    std::memcpy(text, &kDigitPairs[(y0 >> kShift) * 2], 2);
    std::memcpy(text + 2, &kDigitPairs[(y1 >> kShift) * 2], 2);
    std::memcpy(text + 4, &kDigitPairs[(y2 >> kShift) * 2], 2);
    std::memcpy(text + 6, &kDigitPairs[(y3 >> kShift) * 2], 2);
}

// Writes the 16 decimal digits of n < 10^16, with leading zeros.
void WriteSixteenDigits(std::uint64_t n, char* text)
{
    WriteEightDigits(static_cast<std::uint32_t>(n / 100000000), text);
    WriteEightDigits(static_cast<std::uint32_t>(n % 100000000), text + 8);
}

// floor(p * log10(2)) for |p| below 2^20, from a 32-bit fixed-point log10(2).
std::int64_t FloorLog10OfPowerOfTwo(std::int64_t p) { return (p * 1292913986) >> 32; }

// E with 10^(E-1) <= magnitude < 10^E, exactly, for the finite nonzero
// magnitude = significand * 2^lsb: 1 -> 1, 999.9 -> 3, 1000 -> 4, 0.001 -> -2.
std::int64_t DecimalExponent(Extended magnitude, std::uint64_t significand, std::int64_t lsb)
{
    const std::int64_t top = std::bit_width(significand) - 1 + lsb;
    // The estimate is exact or one too small.
    const std::int64_t estimate = FloorLog10OfPowerOfTwo(top) + 1;
    if (estimate >= 0 && estimate <= kMaxExactPowerOfTen)
        return IsLess(magnitude, kExactPowersOfTen[static_cast<std::size_t>(estimate)]) ? estimate : estimate + 1;
    // floor(magnitude * 10^(18 - estimate)) reaches 10^18 exactly when magnitude >= 10^estimate.
    return ScaleByPowerOfTen(significand, lsb, estimate - 18).quotient >= kPowerOfTen18 ? estimate + 1 : estimate;
}

const Extended kTen = Extended::FromInt64(10);
const Extended kTwoTo16000 = FromParts(kTopBit, 16000 - 63);
const Extended kTwoToMinus16000 = FromParts(kTopBit, -16000 - 63);

// magnitude * 10^(18 - exponent), rounded to an integer as the x87 does it:
// P = 10^|18 - exponent| by repeated squaring (exact up to 10^27), one
// multiplication by P (or division by it for a negative power), then
// rounding to an integer, ties to even; each step at 64 bits, nearest even,
// every fault masked (the caller's environment). Where P itself would
// overflow (magnitudes below about 1E-4914), P and the magnitude are scaled
// by 2^-16000 and 2^16000, exactly, so the steps round as they would with an
// unbounded exponent. Reads no flag and never fails.
std::int64_t ScaledAndRounded(Extended magnitude, std::int64_t exponent)
{
    const std::int64_t power = 18 - exponent;
    if (power > kMaxFinitePowerOfTen) {
        const Extended scaled = arithmetic::RawRepeatedSquaring(kTen, static_cast<unsigned>(power), kTwoToMinus16000);
        return arithmetic::RawRoundToInt64(
            arithmetic::RawMultiply(arithmetic::RawMultiply(magnitude, kTwoTo16000), scaled));
    }
    const std::int64_t magnitudeOfPower = power < 0 ? -power : power;
    // Up to 10^27 the squaring is exact: the table holds the same values.
    const Extended p = magnitudeOfPower <= kMaxExactPowerOfTen
        ? kExactPowersOfTen[static_cast<std::size_t>(magnitudeOfPower)]
        : arithmetic::RawRepeatedSquaring(kTen, static_cast<unsigned>(magnitudeOfPower));
    return arithmetic::RawRoundToInt64(power >= 0 ? arithmetic::RawMultiply(magnitude, p)
                                                  : arithmetic::RawDivide(magnitude, p));
}

// The 18 significant digits of the magnitude, from 10^17 to 10^18 - 1, for
// the exponent E of DecimalExponent: the scaled and rounded integer, redone
// with E + 1 when it reaches 10^18 and with E - 1 when it is below 10^17.
//   E = 3: 999.9999999999999999 -> 10^18, redone with E = 4 -> 10^17
// With an inexact P (beyond 10^27) two neighbouring exponents may each send
// the other back; the digits are then 10^17 at the higher of the two.
// Updates exponent.
std::uint64_t EighteenDigits(Extended magnitude, std::int64_t& exponent)
{
    constexpr std::int64_t kLow = static_cast<std::int64_t>(kPowerOfTen17);
    constexpr std::int64_t kHigh = static_cast<std::int64_t>(kPowerOfTen18);
    int previousStep = 0;
    for (;;) {
        const std::int64_t digits = ScaledAndRounded(magnitude, exponent);
        const int step = digits >= kHigh ? 1 : digits < kLow ? -1 : 0;
        if (step == 0)
            return static_cast<std::uint64_t>(digits);
        if (step == -previousStep) {
            exponent = std::max(exponent, exponent + step);
            return kPowerOfTen17;
        }
        previousStep = step;
        exponent += step;
    }
}

}  // namespace

namespace {

char* FormatDigits(char* text, bool negative, std::int64_t exponent, std::uint64_t digits18,
                   std::string_view separator);

char* Append(char* text, std::string_view part)
{
    if (part.size() == 1) {
        *text = part[0];
        return text + 1;
    }
    std::memcpy(text, part.data(), part.size());
    return text + part.size();
}

}  // namespace

char* FormatNumber(char* text, Extended value, std::string_view separator)
{
    // From 1 to 10^6 (every usual impedance) the exponent comes from a few
    // comparisons, without taking the value apart.
    if (!IsLess(value, kExactPowersOfTen[0]) && IsLess(value, kExactPowersOfTen[6])) {
        std::int64_t exponent = 1;
        while (!IsLess(value, kExactPowersOfTen[static_cast<std::size_t>(exponent)]))
            ++exponent;
        const std::uint64_t digits18 = EighteenDigits(value, exponent);  // may move the exponent
        return FormatDigits(text, false, exponent, digits18, separator);
    }
    const std::uint64_t significand = value.Significand();
    const std::uint16_t signExponent = value.SignExponent();
    const bool negative = (signExponent & kSignBit) != 0;
    const std::int64_t biased = signExponent & kExponentMask;
    if (biased == kExponentMask)
        return Append(text, (significand << 1) != 0 ? "NAN" : negative ? "-INF" : "INF");
    if (significand == 0) {
        *text = '0';
        return text + 1;
    }
    const std::int64_t lsb = std::max<std::int64_t>(biased, 1) - kExponentBias - 63;
    const Extended magnitude = negative ? -value : value;
    std::int64_t exponent = DecimalExponent(magnitude, significand, lsb);
    const std::uint64_t digits18 = EighteenDigits(magnitude, exponent);  // may move the exponent
    return FormatDigits(text, negative, exponent, digits18, separator);
}

namespace {

// The text of 18 significant digits with the exponent of the first one
// (0.d1d2... * 10^exponent): cut to 15, trailing zeros dropped, notation
// chosen by the exponent.
char* FormatDigits(char* text, bool negative, std::int64_t exponent, std::uint64_t digits18, std::string_view separator)
{
    std::uint64_t digits15 = digits18 / 1000 + (digits18 % 1000 >= 500 ? 1 : 0);
    if (digits15 == kPowerOfTen15) {
        digits15 = kPowerOfTen15 / 10;
        ++exponent;
    }

    // Copies of 16 bytes, the most digits there are, write past the text's
    // end (within kMaxNumberText) and need no length of their own.
    char digits[32] = {};
    WriteSixteenDigits(digits15 * 10, digits);  // a 16th digit, 0, keeps the groups whole
    std::size_t count = 15;
    while (digits[count - 1] == '0')
        --count;

    if (negative)
        *text++ = '-';
    if (exponent >= -3 && exponent <= 15) {
        if (exponent <= 0) {
            *text++ = '0';
            text = Append(text, separator);
            std::memset(text, '0', 4);
            text += -exponent;
            std::memcpy(text, digits, 16);
            return text + count;
        }
        const std::size_t whole = static_cast<std::size_t>(exponent);
        std::memcpy(text, digits, 16);
        if (count <= whole) {
            text += count;
            std::memset(text, '0', 16);
            return text + (whole - count);
        }
        text = Append(text + whole, separator);
        std::memcpy(text, digits + whole, 16);
        return text + (count - whole);
    }
    *text++ = digits[0];
    if (count > 1) {
        text = Append(text, separator);
        std::memcpy(text, digits + 1, 16);
        text += count - 1;
    }
    *text++ = 'E';
    return std::to_chars(text, text + 8, exponent - 1).ptr;
}

}  // namespace

void WriteNumber(std::string& out, Extended value, std::string_view separator)
{
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(FormatNumber(text, value, separator) - text));
}

char* FormatInteger(char* text, std::int64_t n, std::string_view separator)
{
    constexpr std::int64_t kFixedLimit = static_cast<std::int64_t>(kPowerOfTen15);
    if (n <= -kFixedLimit || n >= kFixedLimit)
        return FormatNumber(text, Extended::FromInt64(n), separator);
    if (n < 0)
        *text++ = '-';
    // Two digits at a time from the end, as many as the number has; the
    // copy of 16 bytes writes past the end, as FormatNumber's do.
    std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    char digits[32] = {};
    char* const last = digits + 16;
    char* first = last;
    while (magnitude >= 100) {
        first -= 2;
        std::memcpy(first, &kDigitPairs[(magnitude % 100) * 2], 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        first -= 2;
        std::memcpy(first, &kDigitPairs[magnitude * 2], 2);
    } else {
        *--first = static_cast<char>('0' + magnitude);
    }
    std::memcpy(text, first, 16);
    return text + (last - first);
}
