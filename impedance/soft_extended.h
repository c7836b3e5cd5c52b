#pragma once

#include <bit>
#include <cstdint>

#include "impedance/x87_format.h"

// The x87 80-bit extended arithmetic done on integers, for targets whose
// long double is another format (and, on x86, to be checked against the x87
// itself). It gives the results and fault flags of the x87 instructions run
// with the control word 0x037F (64-bit significand, round to nearest even,
// every exception masked), bit for bit:
//   - each result is the exact one rounded to a 64-bit significand, ties to
//     even, over the full exponent range; a result too small for a normal is
//     denormalized, then rounded (the x87's masked underflow);
//   - overflow gives an infinity and raises kOverflow, a finite nonzero value
//     divided by zero an infinity and kZeroDivide, and an invalid operation
//     (0 * inf, 0 / 0, inf / inf, the root of a negative value, an
//     encoding the x87 does not support) the indefinite NaN
//     0xFFFF:C000000000000000 and kInvalid.
// NaN operands (which no command produces) follow the x87's rules too: a
// signalling NaN raises kInvalid and is quieted, and of two NaNs a quiet one
// wins over a signalling one, then the larger significand, then the positive.
// It tracks no underflow, denormal-operand or inexact flag: nothing reads them.
// It works on 64-bit integers and a 128-bit helper of its own (uint128.h),
// so it builds on any C++20 compiler, and its values are fields, never bytes
// in memory: nothing depends on byte order or the size of long.

namespace soft {

// The x87 status word's bits for the faults it tracks.
constexpr std::uint16_t kInvalid = 0x01;
constexpr std::uint16_t kZeroDivide = 0x04;
constexpr std::uint16_t kOverflow = 0x08;

// One value in the x87 layout: the 64-bit significand with its explicit
// integer bit, and the sign (bit 15) with the biased exponent (bits 0-14).
struct Extended {
    std::uint64_t significand = 0;
    std::uint16_t signExponent = 0;
};

// Each operation adds the faults it raises to `flags` (sticky: it never
// clears one).

Extended Multiply(Extended a, Extended b, std::uint16_t& flags);
Extended Divide(Extended a, Extended b, std::uint16_t& flags);
Extended SquareRoot(Extended x, std::uint16_t& flags);

// x rounded to an IEEE double as the x87 stores it (fst m64): beyond double
// range an infinity and kOverflow; below it a denormal or zero, correctly
// rounded. Returns that double, exactly, in the extended layout.
Extended HoldAsDouble(Extended x, std::uint16_t& flags);

// x rounded to a signed 64-bit integer, ties to even (fistp m64): a NaN, an
// infinity or a value outside the range gives 0x8000000000000000 and kInvalid.
std::int64_t RoundToInt64(Extended x, std::uint16_t& flags);

// The integer, exactly (fild).
constexpr Extended FromInt64(std::int64_t integer)
{
    if (integer == 0)
        return {};
    const bool negative = integer < 0;
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(integer) : static_cast<std::uint64_t>(integer);
    const int shift = std::countl_zero(magnitude);
    return {magnitude << shift, static_cast<std::uint16_t>((negative ? kSignBit : 0) | (63 - shift + kExponentBias))};
}

// The value with its sign flipped (fchs): no fault, NaNs included.
inline Extended Negate(Extended x) { return {x.significand, static_cast<std::uint16_t>(x.signExponent ^ kSignBit)}; }

// IsLess for any two values, out of line.
bool IsLessAny(Extended a, Extended b);

// Whether a < b, as the x87 compares: false when either is a NaN or an
// unsupported encoding; -0 equals 0. Raises nothing (no signalling NaN
// reaches a comparison here). Two positive normal values, the usual case,
// compare inline as (biased exponent, significand):
//   1 < 10, 0.5 < 0.75
inline bool IsLess(Extended a, Extended b)
{
    const auto positiveNormal = [](Extended x) {
        return (x.signExponent & kSignBit) == 0 && x.signExponent != 0 && x.signExponent != kExponentMask &&
            (x.significand & kTopBit) != 0;
    };
    if (positiveNormal(a) && positiveNormal(b))
        return a.signExponent != b.signExponent ? a.signExponent < b.signExponent : a.significand < b.significand;
    return IsLessAny(a, b);
}

// Whether x is zero of either sign (a denormal is not).
inline bool IsZero(Extended x) { return x.significand == 0 && (x.signExponent & kExponentMask) == 0; }

}  // namespace soft
