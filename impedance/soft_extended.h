#pragma once

#include <bit>
#include <cstdint>

#include "impedance/uint128.h"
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
// clears one). The usual operands (normal numbers with a normal result) take
// a short path inline; the rest goes to the general step out of line, which
// gives the same result for every operand.

// Whether x is a normal number: biased exponent 1 to 7FFE, integer bit set.
inline bool IsNormal(Extended x)
{
    const std::uint32_t biased = x.signExponent & kExponentMask;
    return biased - 1 < kExponentMask - 1u && (x.significand & kTopBit) != 0;
}

// The significand `kept` with the rest below it rounded off, to nearest, ties
// to even: `half` tells whether the rest is at least half a unit, `below`
// whether anything under that half is nonzero. A carry out of the top gives
// 2^63 and raises `biased` by one. The rounding bits are as good as random,
// so the step up is added, not branched on.
//   kept ...0 half below: kept + 1;  kept ...1 half: kept + 1;  kept ...0 half: kept
inline std::uint64_t RoundedSignificand(std::uint64_t kept, bool half, bool below, std::int32_t& biased)
{
    kept += static_cast<std::uint64_t>(half) & (static_cast<std::uint64_t>(below) | kept);
    if (kept == 0) {
        kept = kTopBit;
        ++biased;
    }
    return kept;
}

// Whether a biased exponent is one of a normal value.
inline bool IsNormalExponent(std::int32_t biased)
{
    return static_cast<std::uint32_t>(biased - 1) < kExponentMask - 1u;
}

Extended MultiplyAny(Extended a, Extended b, std::uint16_t& flags);

inline Extended Multiply(Extended a, Extended b, std::uint16_t& flags)
{
    if (IsNormal(a) && IsNormal(b)) {
        // The product lies in [2^126, 2^128): its top 64 bits, normalized,
        // are the significand before rounding.
        // Either way is as likely, so the shift by one is computed, not branched on.
        const UInt128 product = MultiplyWide(a.significand, b.significand);
        const std::uint64_t top = product.high >> 63;
        const std::uint64_t high = (product.high << (1 - top)) | ((product.low >> 63) & (1 - top));
        const std::uint64_t low = product.low << (1 - top);
        std::int32_t biased = (a.signExponent & kExponentMask) + (b.signExponent & kExponentMask) - kExponentBias +
            static_cast<std::int32_t>(top);
        const std::uint64_t significand = RoundedSignificand(high, (low >> 63) != 0, (low << 1) != 0, biased);
        if (IsNormalExponent(biased))
            return {significand, static_cast<std::uint16_t>(((a.signExponent ^ b.signExponent) & kSignBit) | biased)};
    }
    return MultiplyAny(a, b, flags);
}

Extended Divide(Extended a, Extended b, std::uint16_t& flags);
Extended SquareRoot(Extended x, std::uint16_t& flags);

Extended HoldAsDoubleAny(Extended x, std::uint16_t& flags);

// x rounded to an IEEE double as the x87 stores it (fst m64): beyond double
// range an infinity and kOverflow; below it a denormal or zero, correctly
// rounded. Returns that double, exactly, in the extended layout. A normal x
// within double's normal exponents, bar the top one (where rounding up may
// overflow), keeps its top 53 bits, rounded:
//   3FFF:FFFFFFFFFFFFFC00 (2 - 2^-53) -> 4000:8000000000000000 (a tie, to even)
inline Extended HoldAsDouble(Extended x, std::uint16_t& flags)
{
    constexpr std::uint32_t kLowest = kExponentBias - 1022;
    constexpr std::uint32_t kHighest = kExponentBias + 1022;
    constexpr std::uint64_t kDropped = 0x7FF;  // the 11 bits a double does not keep
    const std::uint32_t biased = x.signExponent & kExponentMask;
    if (biased - kLowest <= kHighest - kLowest && (x.significand & kTopBit) != 0) {
        const std::uint64_t m = x.significand;
        const std::uint64_t rounded = m + (kDropped >> 1) + ((m >> 11) & 1);
        if (rounded >= m)
            return {rounded & ~kDropped, x.signExponent};
        return {kTopBit, static_cast<std::uint16_t>(x.signExponent + 1)};  // carried out of the top
    }
    return HoldAsDoubleAny(x, flags);
}

std::int64_t RoundToInt64Any(Extended x, std::uint16_t& flags);

// x rounded to a signed 64-bit integer, ties to even (fistp m64): a NaN, an
// infinity or a value outside the range gives 0x8000000000000000 and kInvalid.
// A normal x with 1 <= |x| < 2^62 is its significand shifted, then rounded:
//   2.5 -> 2, 3.5 -> 4, -2.5 -> -2
inline std::int64_t RoundToInt64(Extended x, std::uint16_t& flags)
{
    const std::uint32_t exponent = static_cast<std::uint32_t>(x.signExponent & kExponentMask) - kExponentBias;
    if (exponent < 62 && (x.significand & kTopBit) != 0) {
        const int shift = 63 - static_cast<int>(exponent);  // 2 to 63 bits go
        std::uint64_t magnitude = x.significand >> shift;
        const std::uint64_t rest = x.significand << (64 - shift);
        magnitude +=
            static_cast<std::uint64_t>(rest > kTopBit) | (static_cast<std::uint64_t>(rest == kTopBit) & magnitude & 1);
        return (x.signExponent & kSignBit) != 0 ? -static_cast<std::int64_t>(magnitude)
                                                : static_cast<std::int64_t>(magnitude);
    }
    return RoundToInt64Any(x, flags);
}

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
