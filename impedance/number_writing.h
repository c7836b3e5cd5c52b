#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/extended_parts.h"
#include "impedance/x87_format.h"

// Writing numbers with a given decimal separator (one character,
// possibly several UTF-8 bytes), as the commands and their batch rows write
// them; callers hold an ArithmeticEnvironment (arithmetic.h). Texts are
// bytes and never interpreted beyond the syntax below.

// Appends the general format with 15 significant digits. The magnitude is
// first expressed with 18 significant digits in extended precision: with E
// the exponent of 10^(E-1) <= |value| < 10^E, |value| is multiplied by
// 10^(18-E) (divided by 10^(E-18) when E > 18), the power formed by repeated
// squaring, and rounded to an integer, ties to even; E goes up or down by one
// and the step is redone while that integer lies outside 10^17 .. 10^18 - 1.
// Those 18 digits are cut to 15, rounding up when the 16th digit is 5 or
// more; trailing zeros are dropped. So 162.454218095038499497... becomes
// 162454218095038499.5 at 64 bits, 162454218095038500 as an integer and
// "162.454218095039". Runs its steps raw in the caller's ArithmeticEnvironment,
// reads no flag and never fails.
// With V = 0.d1d2...dk * 10^E:
//   E from -3 to 15 is fixed notation:  50 -> "50"   0.0001 -> "0.0001"
//                                       123456789012345 -> "123456789012345"
//   otherwise scientific:               0.00001 -> "1E-5"   1E15 -> "1E15"
//                                       3.16227766016838E26
// Either zero is "0"; a negative value starts with "-"; never a "+".
// Infinities and NaNs, which no command produces, are "INF", "-INF", "NAN".
void WriteNumber(std::string& out, Extended value, std::string_view separator);

// WriteNumber forms kWorkingDigits significant digits in extended precision
// and shows kShownDigits of them; exponents (of 0.d1d2... * 10^E) from
// kLowestFixedExponent to kShownDigits are written in fixed notation.
inline constexpr std::size_t kWorkingDigits = 18;
inline constexpr std::size_t kShownDigits = 15;
inline constexpr std::int64_t kLowestFixedExponent = -3;

// The longest text of FormatNumber and FormatInteger, with a separator of
// up to 4 bytes: "-1.23456789012345E-4951".
inline constexpr std::size_t kMaxNumberLength = 1 + 1 + 4 + 14 + 1 + 5;
// The bytes they may write past the end of their text: digits go out as
// whole 8-byte words, two at most beyond the last digit's.
inline constexpr std::size_t kNumberTextOverrun = 16;
// Room enough for FormatNumber and FormatInteger: the longest text and the
// bytes written beyond it.
inline constexpr std::size_t kMaxNumberText = kMaxNumberLength + kNumberTextOverrun;

// WriteNumber into `text`, which has room for kMaxNumberText bytes; returns
// the end of the text (bytes after it may be overwritten).
char* FormatNumber(char* text, Extended value, std::string_view separator);

// FormatNumber of the value of n, faster for the usual case: the decimal
// digits for |n| below 10^15 (55 -> "55", -7 -> "-7", 0 -> "0"), the text
// of FormatNumber otherwise (10^15 -> "1E15").
char* FormatInteger(char* text, std::int64_t n, std::string_view separator);

// The first half of WriteNumber for a positive value: its 18 significant
// digits, digits from 10^17 to 10^18 - 1 with value = 0.d1d2...d18 *
// 10^exponent, rounded as WriteNumber rounds them.
struct SignificantDigits {
    std::uint64_t digits;
    std::int64_t exponent;
};

// The significant digits of the magnitude for a first guess of the exponent,
// which they correct (WriteNumber's redone step). Reads no flag.
SignificantDigits SignificantDigitsAt(Extended magnitude, std::int64_t exponent);

// The usual values, every usual impedance among them, lie from 1 to
// 10^kUsualPowerOfTen.
inline constexpr std::size_t kUsualPowerOfTen = 6;

// The significant digits of a usual value with E, the exponent of its first
// digit, from 1 to kUsualPowerOfTen: 10^(18 - E) is exact, and a product
// that rounds outside 18 digits is redone with the next exponent. Runs its
// steps raw, as FormatNumber does.
inline SignificantDigits UsualSignificantDigits(Extended value, std::int64_t exponent)
{
    const std::int64_t scaled = arithmetic::RawRoundToInt64(arithmetic::RawMultiply(
        value, SmallPowerOfTen(static_cast<std::size_t>(static_cast<std::int64_t>(kWorkingDigits) - exponent))));
    if (scaled < static_cast<std::int64_t>(kIntegerPowersOfTen[kWorkingDigits - 1]) ||
        scaled >= static_cast<std::int64_t>(kIntegerPowersOfTen[kWorkingDigits]))
        return SignificantDigitsAt(value, exponent);
    return {static_cast<std::uint64_t>(scaled), exponent};
}

// The significant digits of a usual value; false, and no digits, for any
// other value, which only FormatNumber writes.
//   55.13... -> 551329989851134xxx, exponent 2
// Inline, with the exponent from comparisons that need no branch, so that a
// batch forms the digits of a group of values with the steps of each
// overlapping the others'.
inline bool FastSignificantDigits(Extended value, SignificantDigits& digits)
{
    if (IsLess(value, SmallPowerOfTen(0)) || !IsLess(value, SmallPowerOfTen(kUsualPowerOfTen)))
        return false;
    std::int64_t exponent = 1;
    for (std::size_t power = 1; power < kUsualPowerOfTen; ++power)
        exponent += IsLess(value, SmallPowerOfTen(power)) ? 0 : 1;
    digits = UsualSignificantDigits(value, exponent);
    return true;
}

// FastSignificantDigits of `root`, the square root of `square`, a value that
// a double holds, with the exponent found by comparing the square, which is
// known before its root, so that the comparisons run beside the root's step:
// for such a square q, the rounded root is at least 10^k exactly when q is
// at least 10^2k (a double below 10^2k lies so far below it that its root
// cannot round up to 10^k).
//   q = 3039.65... -> exponent 2
inline bool FastRootDigits(Extended square, Extended root, SignificantDigits& digits)
{
    if (IsLess(square, SmallPowerOfTen(0)) || !IsLess(square, SmallPowerOfTen(2 * kUsualPowerOfTen)))
        return false;
    std::int64_t exponent = 1;
    for (std::size_t power = 2; power < 2 * kUsualPowerOfTen; power += 2)
        exponent += IsLess(square, SmallPowerOfTen(power)) ? 0 : 1;
    digits = UsualSignificantDigits(root, exponent);
    return true;
}

// The text of FormatNumber for the value of these digits, from the second
// half of its work: no arithmetic step, only integer operations.
char* FormatSignificantDigits(char* text, SignificantDigits digits, std::string_view separator);
