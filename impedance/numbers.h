#pragma once

#include <string>
#include <string_view>

#include "impedance/arithmetic.h"

// The number services on their own, with the decimal separator in force
// (decimal_separator.h). Each runs under its own ArithmeticEnvironment, so it
// gives the same result whatever the caller's floating-point settings and
// leaves them as they were. The syntax and the format are those of
// number_reading.h and number_writing.h:
//   "207" -> 207   " 68.1 " -> 68.1   "." -> 0   "2e" -> 2   "1E5000" -> no number
//   50 -> "50"   0.0001 -> "0.0001"   0.00001 -> "1E-5"   1E15 -> "1E15"

// Strict reading: throws EConvertError "'<text>' is not a valid floating
// point value" for a text outside the syntax.
Extended StrToFloat(std::string_view text);

// Lenient reading: `fallback` for a text outside the syntax; never throws.
Extended StrToFloatDef(std::string_view text, Extended fallback);

// Returns whether the text is a number; sets value only then. Never throws.
bool TryStrToFloat(std::string_view text, Extended& value);

// The general format with 15 significant digits.
std::string FloatToStr(Extended value);
