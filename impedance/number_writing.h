#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"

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

// Room enough for FormatNumber and FormatInteger with a separator of up
// to 4 bytes: their texts ("-1.23456789012345E-4951" and the like) and the
// bytes they write beyond them.
inline constexpr std::size_t kMaxNumberText = 48;

// WriteNumber into `text`, which has room for kMaxNumberText bytes; returns
// the end of the text (bytes after it may be overwritten).
char* FormatNumber(char* text, Extended value, std::string_view separator);

// FormatNumber of the value of n, faster for the usual case: the decimal
// digits for |n| below 10^15 (55 -> "55", -7 -> "-7", 0 -> "0"), the text
// of FormatNumber otherwise (10^15 -> "1E15").
char* FormatInteger(char* text, std::int64_t n, std::string_view separator);
