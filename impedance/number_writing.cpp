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
#include "impedance/uint128.h"
#include "impedance/x87_format.h"

namespace {

// floor(significand * 2^lsb / 10^power) and its remainder against half.
RoundingQuotient ScaleByPowerOfTen(std::uint64_t significand, std::int64_t lsb, std::int64_t power)
{
    // Values from about 1E-1 to 1E18 (every impedance) in one 128-bit
    // product; the same as the general path below.
    if (power <= 0 && power >= -kMaxExactDigits && lsb < 0 && lsb > -128) {
        using soft::UInt128;
        const UInt128 product = soft::MultiplyWide(significand, kIntegerPowersOfTen[static_cast<std::size_t>(-power)]);
        const int shift = static_cast<int>(-lsb);
        const UInt128 rest = product & ((UInt128{1} << shift) - 1);
        const UInt128 half = UInt128{1} << (shift - 1);
        const Remainder remainder = rest < half ? Remainder::BelowHalf
            : rest == half                      ? Remainder::Half
                                                : Remainder::AboveHalf;
        return {(product >> shift).low, remainder};
    }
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

// The 8 decimal digits of two 4-digit groups, hi and lo (each below
// 10^4), in the word hi | lo << 32: the digits of hi * 10^4 + lo, with
// leading zeros, as the bytes of a word in text order, the first digit in
// the lowest byte, each byte the digit's value (0 to 9). All lanes at once,
// in registers: each group splits into 2 + 2 digits, each of those into
// 1 + 1, where a * 10486 >> 20 is a / 100 for a below 43699 and
// b * 103 >> 10 is b / 10 for b below 179 (no lane's product reaches the
// next lane).
//   1234 | 5678 << 32 -> bytes 1 2 3 4 5 6 7 8
constexpr std::uint64_t GroupDigitBytes(std::uint64_t x)
{
    std::uint64_t q = ((x * 10486) >> 20) & 0x0000007F0000007Fu;
    x = q | ((x - q * 100) << 16);
    q = ((x * 103) >> 10) & 0x000F000F000F000Fu;
    return q | ((x - q * 10) << 8);
}

// The 8 decimal digits of n < 10^8 as GroupDigitBytes places them.
//   12345678 -> bytes 1 2 3 4 5 6 7 8   42 -> bytes 0 0 0 0 0 0 4 2
constexpr std::uint64_t DigitBytes(std::uint32_t n)
{
    return GroupDigitBytes((n / 10000) | (std::uint64_t{n % 10000} << 32));
}
static_assert(DigitBytes(12345678) == 0x0807060504030201u && DigitBytes(42) == 0x0204000000000000u &&
              DigitBytes(99999999) == 0x0909090909090909u && DigitBytes(0) == 0);

// Added to digit bytes, makes them the characters "0" to "9".
constexpr std::uint64_t kZeroCharacters = 0x3030303030303030u;

// Stores the 8 bytes of a word at text, its lowest byte first, whatever the
// machine's byte order: one wide store, never read back narrow.
void StoreWord(char* text, std::uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i, word >>= 8)
            swapped = (swapped << 8) | (word & 0xFF);
        word = swapped;
    }
    std::memcpy(text, &word, 8);
}

// 16 digit characters in two words, in text order: first the characters
// 0-7, then 8-15.
struct DigitWords {
    std::uint64_t first;
    std::uint64_t second;
};

// The 16 characters of n < 10^16, with leading zeros.
DigitWords SixteenDigits(std::uint64_t n)
{
    return {DigitBytes(static_cast<std::uint32_t>(n / 100000000)) + kZeroCharacters,
            DigitBytes(static_cast<std::uint32_t>(n % 100000000)) + kZeroCharacters};
}

// Stores the characters of `digits` from character `from` (1 to 15) on, 16
// bytes whose last ones are filler, with the words shifted in registers.
void StoreDigitsFrom(char* text, DigitWords digits, unsigned from)
{
    if (from < 8) {
        const unsigned shift = 8 * from;
        StoreWord(text, (digits.first >> shift) | (digits.second << (64 - shift)));
        StoreWord(text + 8, digits.second >> shift);
    } else {
        StoreWord(text, digits.second >> (8 * (from - 8)));
    }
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
    constexpr auto kWorking = static_cast<std::int64_t>(kWorkingDigits);
    return ScaleByPowerOfTen(significand, lsb, estimate - kWorking).quotient >= kIntegerPowersOfTen[kWorkingDigits]
        ? estimate + 1
        : estimate;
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
    const std::int64_t power = static_cast<std::int64_t>(kWorkingDigits) - exponent;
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
    constexpr std::int64_t kLow = static_cast<std::int64_t>(kIntegerPowersOfTen[kWorkingDigits - 1]);
    constexpr std::int64_t kHigh = static_cast<std::int64_t>(kIntegerPowersOfTen[kWorkingDigits]);
    int previousStep = 0;
    for (;;) {
        const std::int64_t digits = ScaledAndRounded(magnitude, exponent);
        const int step = digits >= kHigh ? 1 : digits < kLow ? -1 : 0;
        if (step == 0)
            return static_cast<std::uint64_t>(digits);
        if (step == -previousStep) {
            exponent = std::max(exponent, exponent + step);
            return static_cast<std::uint64_t>(kLow);
        }
        previousStep = step;
        exponent += step;
    }
}

}  // namespace

SignificantDigits SignificantDigitsAt(Extended magnitude, std::int64_t exponent)
{
    const std::uint64_t digits = EighteenDigits(magnitude, exponent);  // may move the exponent
    return {digits, exponent};
}

namespace {

char* Append(char* text, std::string_view part)
{
    if (part.size() == 1) {
        *text = part[0];
        return text + 1;
    }
    std::memcpy(text, part.data(), part.size());
    return text + part.size();
}

// The text of 18 significant digits with the exponent of the first one
// (0.d1d2... * 10^exponent): cut to 15, trailing zeros dropped, notation
// chosen by the exponent. The digits are formed and placed in registers and
// stored as whole words, which write up to kNumberTextOverrun bytes past the
// text's end.
char* FormatDigits(char* text, bool negative, std::int64_t exponent, std::uint64_t digits18, std::string_view separator)
{
    static_assert(kWorkingDigits == 18 && kShownDigits == 15, "the digit groups below are cut for these counts");
    // Half a unit of the last digit shown.
    constexpr std::uint64_t kHalfUnit = kIntegerPowersOfTen[kWorkingDigits - kShownDigits] / 2;
    // Rounding up to 10^15 is 10^14 at the next exponent.
    if (digits18 >= kIntegerPowersOfTen[kWorkingDigits] - kHalfUnit) {
        digits18 = kIntegerPowersOfTen[kWorkingDigits - 1];
        ++exponent;
    }
    // The 15 digits, rounded half up, and a 16th, 0, that keeps the words
    // whole, in four groups of 4 taken from the rounded 18 digits at once,
    // each by its own division, so that none waits for another's:
    //   digits18 + 500 = ABCD|xyz (A, B, C of 4 digits, D of 3).
    const std::uint64_t rounded = digits18 + kHalfUnit;
    const std::uint64_t a = rounded / 100000000000000u;
    const std::uint64_t ab = rounded / 10000000000u;
    const std::uint64_t abc = rounded / 1000000u;
    const std::uint64_t abcd = rounded / 1000u;
    const std::uint64_t first = GroupDigitBytes(a | ((ab - a * 10000) << 32));
    const std::uint64_t second = GroupDigitBytes((abc - ab * 10000) | ((abcd - abc * 1000) * 10 << 32));
    // The count leaves out the trailing zeros (the first digit is never 0).
    const unsigned count = second != 0 ? 16 - static_cast<unsigned>(std::countl_zero(second)) / 8
                                       : 8 - static_cast<unsigned>(std::countl_zero(first)) / 8;
    const DigitWords digits{first + kZeroCharacters, second + kZeroCharacters};

    if (negative)
        *text++ = '-';
    if (exponent >= kLowestFixedExponent && exponent <= static_cast<std::int64_t>(kShownDigits)) {
        if (exponent <= 0) {
            *text++ = '0';
            text = Append(text, separator);
            std::memset(text, '0', 4);
            text += -exponent;
            StoreWord(text, digits.first);
            StoreWord(text + 8, digits.second);
            return text + count;
        }
        // The whole digits, the zeros among them included, then the
        // separator and the rest.
        const unsigned whole = static_cast<unsigned>(exponent);
        StoreWord(text, digits.first);
        StoreWord(text + 8, digits.second);
        if (count <= whole)
            return text + whole;
        text = Append(text + whole, separator);
        StoreDigitsFrom(text, digits, whole);
        return text + (count - whole);
    }
    StoreWord(text, digits.first);
    ++text;
    if (count > 1) {
        text = Append(text, separator);
        StoreDigitsFrom(text, digits, 1);
        text += count - 1;
    }
    *text++ = 'E';
    return std::to_chars(text, text + 8, exponent - 1).ptr;
}

}  // namespace

char* FormatSignificantDigits(char* text, SignificantDigits digits, std::string_view separator)
{
    return FormatDigits(text, false, digits.exponent, digits.digits, separator);
}

char* FormatNumber(char* text, Extended value, std::string_view separator)
{
    SignificantDigits fast;
    if (FastSignificantDigits(value, fast))
        return FormatSignificantDigits(text, fast, separator);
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

void WriteNumber(std::string& out, Extended value, std::string_view separator)
{
    char text[kMaxNumberText];
    out.append(text, static_cast<std::size_t>(FormatNumber(text, value, separator) - text));
}

char* FormatInteger(char* text, std::int64_t n, std::string_view separator)
{
    constexpr std::int64_t kFixedLimit = static_cast<std::int64_t>(kIntegerPowersOfTen[kShownDigits]);
    if (n <= -kFixedLimit || n >= kFixedLimit)
        return FormatNumber(text, Extended::FromInt64(n), separator);
    if (n < 0)
        *text++ = '-';
    const std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -n : n);
    // Below 10^8 (every usual integer) one word, its leading zeros shifted
    // out (0 keeps one); else two, with at least one leading zero.
    if (magnitude < 100000000) {
        const std::uint64_t bytes = DigitBytes(static_cast<std::uint32_t>(magnitude));
        const unsigned zeros = std::min(static_cast<unsigned>(std::countr_zero(bytes)) / 8, 7u);
        StoreWord(text, (bytes + kZeroCharacters) >> (8 * zeros));
        return text + (8 - zeros);
    }
    const DigitWords digits = SixteenDigits(magnitude);
    const unsigned zeros = static_cast<unsigned>(std::countr_zero(digits.first - kZeroCharacters)) / 8;
    StoreDigitsFrom(text, digits, zeros);
    return text + (16 - zeros);
}
