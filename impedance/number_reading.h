#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/extended_parts.h"

// Reading numbers with a given decimal separator (one character,
// possibly several UTF-8 bytes), as the commands and their batch rows read
// them; callers hold an ArithmeticEnvironment (arithmetic.h). Texts are
// bytes and never interpreted beyond the syntax below.

namespace reading {

// The digits of a number text before its exponent.
struct Mantissa {
    bool negative = false;
    std::string_view whole;  // digits before the separator
    std::string_view fraction;  // digits after it
    bool separated = false;  // whether the separator came
};

// ReadNumber past the mantissa, out of line: the exponent, the spaces and
// the end of `rest`, then the value. Call ReadNumber, not this.
bool ReadAfterMantissa(const Mantissa& mantissa, std::string_view rest, Extended& value);

// A plain decimal of up to 18 digits is below 10^18 < 2^63: a signed 64-bit
// integer, which FromInt64 takes exactly.
inline constexpr std::size_t kMaxPlainDigits = 18;

}  // namespace reading

// Every character the number syntax below uses, besides the separator.
inline constexpr std::string_view kNumberCharacters = " +-0123456789Ee";

// An exponent's digits are taken while the exponent so far is below this;
// a digit left over makes the text no number: "1E0499" and "1E500" take
// every digit, "1E5000" leaves its last "0" over.
inline constexpr int kExponentDigitsTakenBelow = 500;

// Reads the whole text by the number syntax, left to right:
//   spaces (code 32 only), an optional "+" or "-", digits with an optional
//   separator and more digits (at least one character: "5", "5.", ".5" and
//   "." are numbers), an optional "E"/"e" with an optional sign and digits
//   (taken while below kExponentDigitsTakenBelow; an empty run is 0, so "2e"
//   is 2), spaces, the end.
//   " 207 " -> 207   "1E500" -> 1e500   "1E5000", "\t1", "1,5" with ".", "INF", "0x10" -> no number
// The value is the decimal text correctly rounded to extended precision
// (nearest, ties to even, denormals included); one that rounds beyond the
// extended range is no number. Returns whether the text is a number; value
// is set only then. Raises no fault flag and never throws; time is linear in
// the text's length.
// Its first branch is a text with at most 18 digits, no exponent and no
// trailing spaces ("207", "68.1", "-.5", "5."): the digits' integer over an
// exact power of ten, correctly rounded by one raw division step or, where
// the arithmetic finds that cheaper, by integer products
// (DivideByPowerOfTen). Always inline: a batch row runs it twice, and a
// call costs as much as the reading.
[[gnu::always_inline]] inline bool ReadNumber(std::string_view text, std::string_view separator, Extended& value)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p != end && *p == ' ')
        ++p;
    const bool negative = p != end && *p == '-';
    p += negative || (p != end && *p == '+') ? 1 : 0;
    std::uint64_t integer = 0;
    // Takes a run of digits; a run too long wraps the integer around, but
    // then takes the general branch.
    const auto takeDigits = [&] {
        const char* const start = p;
        for (unsigned digit; p != end && (digit = static_cast<unsigned char>(*p) - unsigned{'0'}) <= 9; ++p)
            integer = integer * 10 + digit;
        return std::string_view(start, static_cast<std::size_t>(p - start));
    };
    const std::string_view whole = takeDigits();
    const bool separated = !separator.empty() && p != end && *p == separator[0] &&
        (separator.size() == 1 ||
         (static_cast<std::size_t>(end - p) >= separator.size() &&
          std::memcmp(p, separator.data(), separator.size()) == 0));
    std::string_view fraction;
    if (separated) {
        p += separator.size();
        fraction = takeDigits();
    }
    const std::size_t digits = whole.size() + fraction.size();
    if (p != end || digits == 0 || digits > reading::kMaxPlainDigits) {
        // A value of its own, so that the caller's may stay in a register.
        Extended general;
        if (!reading::ReadAfterMantissa({negative, whole, fraction, separated},
                                        std::string_view(p, static_cast<std::size_t>(end - p)), general))
            return false;
        value = general;
        return true;
    }
    Extended magnitude;
    if (fraction.empty() || integer == 0) {
        magnitude = Extended::FromInt64(static_cast<std::int64_t>(integer));
    } else if constexpr (arithmetic::kIntegerDivisionIsCheaper) {
        std::uint64_t significand;
        std::int64_t lsb;
        DivideByPowerOfTen(integer, fraction.size(), significand, lsb);
        magnitude = FromParts(significand, lsb);
    } else {
        // From 10^-18 to below 10^18: the division raises no fault.
        magnitude = arithmetic::RawDivide(Extended::FromInt64(static_cast<std::int64_t>(integer)),
                                          SmallPowerOfTen(fraction.size()));
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// ReadNumber, or throws EConvertError "'<text>' is not a valid floating point
// value" with the text exactly as passed.
Extended ReadNumberStrict(std::string_view text, std::string_view separator);

// ReadNumber, or 0 for a text that is no number. Never throws.
Extended ReadNumberLenient(std::string_view text, std::string_view separator);
