#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/x87_format.h"

// Reading numbers with a given decimal separator (one character,
// possibly several UTF-8 bytes). These are the pieces the commands and the
// public number services (numbers.h) share; callers hold an
// ArithmeticEnvironment (arithmetic.h). Texts are bytes and never interpreted beyond the syntax below.

// Reads the whole text by the number syntax, left to right:
//   spaces (code 32 only), an optional "+" or "-", digits with an optional
//   separator and more digits (at least one character: "5", "5.", ".5" and
//   "." are numbers), an optional "E"/"e" with an optional sign and digits
//   (taken while the exponent so far is below 500; an empty run is 0, so "2e"
//   is 2), spaces, the end.
//   " 207 " -> 207   "1E500" -> 1e500   "1E5000", "\t1", "1,5" with ".", "INF", "0x10" -> no number
// The value is the decimal text correctly rounded to extended precision
// (nearest, ties to even, denormals included); one that rounds beyond the
// extended range is no number. Returns whether the text is a number; value
// is set only then. Never throws; time is linear in the text's length.
bool ReadNumber(std::string_view text, std::string_view separator, Extended& value);

// ReadNumber's value for a plain decimal as people type it: an optional
// "-", then 1 to 18 digits with at most one separator among or around them
// ("207", "68.1", "-.5", "5."); false, and no value, for any other text
// (spaces, "+", an exponent, more digits), which ReadNumber then reads. The
// value is the digits' integer divided by an exact power of ten: one
// correctly rounded raw step in the caller's ArithmeticEnvironment, raising no
// fault. Never throws. Always inline: a batch row runs it twice, and a call
// costs as much as the reading.
[[gnu::always_inline]] inline bool ReadPlainDecimal(std::string_view text, std::string_view separator, Extended& value)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    p += negative ? 1 : 0;
    std::uint64_t integer = 0;
    // Takes a run of digits; a run too long wraps the integer around, but
    // is refused below.
    const auto takeDigits = [&] {
        const char* const start = p;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
            integer = integer * 10 + digit;
        return static_cast<std::size_t>(p - start);
    };
    std::size_t digits = takeDigits();
    std::size_t fractionDigits = 0;
    if (p != end) {
        if (separator.empty() || *p != separator[0] ||
            (separator.size() > 1 &&
             (static_cast<std::size_t>(end - p) < separator.size() ||
              std::memcmp(p, separator.data(), separator.size()) != 0)))
            return false;
        p += separator.size();
        fractionDigits = takeDigits();
        if (p != end)
            return false;
        digits += fractionDigits;
    }
    if (digits == 0 || digits > 18)
        return false;
    // Below 10^18 < 2^63: exact as a signed 64-bit integer.
    Extended magnitude = Extended::FromInt64(static_cast<std::int64_t>(integer));
    if (fractionDigits > 0)
        magnitude = arithmetic::RawDivide(magnitude, kExactPowersOfTen[fractionDigits]);
    value = negative ? -magnitude : magnitude;
    return true;
}

// ReadNumber, or throws EConvertError "'<text>' is not a valid floating point
// value" with the text exactly as passed.
Extended ReadNumberStrict(std::string_view text, std::string_view separator);

// ReadNumber, or 0 for a text that is no number. Never throws.
Extended ReadNumberLenient(std::string_view text, std::string_view separator);
