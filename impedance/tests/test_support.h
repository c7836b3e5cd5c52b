#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/strings.h"
#include "impedance/arithmetic.h"
#include "impedance/decimal_separator.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
#if defined(__i386__) || defined(__x86_64__)
#include "impedance/x87_layout.h"
#endif

// Sets the decimal separator for one test and puts the previous one back.
class SeparatorScope {
public:
    explicit SeparatorScope(const std::string& separator) : previous_(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { SetDecimalSeparator(previous_); }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    std::string previous_;
};

inline std::vector<std::string> LinesOf(const TStrings& lines)
{
    std::vector<std::string> all;
    for (int i = 0; i < lines.Count(); ++i)
        all.push_back(lines.Get(i));
    return all;
}

// Number reading and writing as the commands run them: with the separator in
// force, under an ArithmeticEnvironment of their own.
inline bool TryRead(std::string_view text, Extended& value)
{
    ArithmeticEnvironment environment;
    return ReadNumber(text, DecimalSeparator(), value);
}

inline Extended ReadStrict(std::string_view text)
{
    ArithmeticEnvironment environment;
    return ReadNumberStrict(text, DecimalSeparator());
}

inline Extended ReadLenient(std::string_view text)
{
    ArithmeticEnvironment environment;
    return ReadNumberLenient(text, DecimalSeparator());
}

inline std::string Written(Extended value)
{
    ArithmeticEnvironment environment;
    std::string text;
    WriteNumber(text, value, DecimalSeparator());
    return text;
}

// U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8.
inline const std::string kArabicSeparator = "\xD9\xAB";

// Extended values compare by their bits in the tests: -0 is not 0, and a
// value is what it is encoded as.
inline bool operator==(Extended a, Extended b)
{
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

inline void PrintTo(Extended x, std::ostream* out)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", x.SignExponent(),
                  static_cast<unsigned long long>(x.Significand()));
    *out << text;
}

#if defined(__i386__) || defined(__x86_64__)
// A long double literal as an extended value: the same bits (long double is
// the x87 format here).
inline Extended Ext(long double literal)
{
    return Extended::FromBits(x87::SignExponent(literal), x87::Significand(literal));
}

// The extended value as a long double, for references that take one.
inline long double ToLongDouble(Extended x) { return x87::FromFields(x.SignExponent(), x.Significand()); }
#else
// A long double literal as an extended value, where long double is wider
// (the 113-bit format): rounded to a 64-bit significand, ties to even,
// denormalized below 2^-16382. The tests' literals lie in extended range.
inline Extended Ext(long double literal)
{
    const std::uint16_t sign = std::signbit(literal) ? 0x8000 : 0;
    if (std::isnan(literal))
        return Extended::FromBits(0x7FFF, 0xC000000000000000u);
    if (std::isinf(literal))
        return Extended::FromBits(sign | 0x7FFF, 0x8000000000000000u);
    if (literal == 0)
        return Extended::FromBits(sign, 0);
    int exponent;
    const long double fraction = std::frexp(std::fabs(literal), &exponent);  // in [1/2, 1)
    int lsb = std::max(exponent - 1, -16382) - 63;
    const long double scaled = std::ldexp(fraction, exponent - lsb);
    std::uint64_t significand = static_cast<std::uint64_t>(scaled);
    const long double rest = scaled - static_cast<long double>(significand);
    if (rest > 0.5L || (rest == 0.5L && (significand & 1) != 0)) {
        if (++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++lsb;
        }
    }
    if ((significand >> 63) == 0)
        return Extended::FromBits(sign, significand);  // a denormal
    return Extended::FromBits(static_cast<std::uint16_t>(sign | (lsb + 63 + 16383)), significand);
}
#endif
