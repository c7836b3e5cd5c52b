#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "impedance/arithmetic.h"
#include "impedance/uint128.h"
#include "impedance/x87_format.h"

// Extended values built exactly from their parts (x87_format.h), as reading
// and writing numbers take them apart.

// significand * 2^lsb, exactly; takes a significand with its top bit set, or
// lsb == kMinLsb (a denormal or zero).
inline Extended FromParts(std::uint64_t significand, std::int64_t lsb)
{
    const std::uint16_t signExponent =
        (significand & kTopBit) ? static_cast<std::uint16_t>(lsb + 63 + kExponentBias) : 0;
    return Extended::FromBits(signExponent, significand);
}

// A nonzero integer below 2^64 as an extended value (always exact).
inline Extended FromInteger(std::uint64_t integer)
{
    const int shift = std::countl_zero(integer);
    return FromParts(integer << shift, -shift);
}

// 10^0 .. 10^27, the powers of ten that extended holds exactly.
extern const std::array<Extended, kMaxExactPowerOfTen + 1> kExactPowersOfTen;

// 10^0 .. 10^19, the powers of ten below 2^64, as integers:
//   kIntegerPowersOfTen[3] == 1000
inline constexpr std::array<std::uint64_t, kMaxExactDigits + 1> kIntegerPowersOfTen = [] {
    std::array<std::uint64_t, kMaxExactDigits + 1> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// 10^k for k from 0 to 18, the value of kExactPowersOfTen[k], loaded the
// cheaper way for this arithmetic (a batch row loads several): formed from
// its integer on the x87, from the table in software.
inline Extended SmallPowerOfTen(std::size_t k)
{
    if constexpr (arithmetic::kIntegerLoadIsCheaper)
        return Extended::FromInt64(static_cast<std::int64_t>(kIntegerPowersOfTen[k]));
    else
        return kExactPowersOfTen[k];
}

// The largest k of kReciprocalsOfTen.
inline constexpr std::size_t kMaxReciprocalPowerOfTen = 18;

// 10^-k for k from 1 to kMaxReciprocalPowerOfTen as significand * 2^lsb,
// the significand truncated to 128 bits with its top bit set: since 10^-k is
// 5^-k * 2^-k, it is floor(2^(128 + t) / 5^k) with 2^t < 5^k < 2^(t + 1),
// and lsb is -(128 + t + k). Entry 0 is unused.
//   kReciprocalsOfTen[1]: 0xCCCC...CCCC * 2^-131 (a truncated 0.1)
struct TruncatedReciprocal {
    soft::UInt128 significand;
    std::int64_t lsb = 0;
};
inline constexpr std::array<TruncatedReciprocal, kMaxReciprocalPowerOfTen + 1> kReciprocalsOfTen = [] {
    std::array<TruncatedReciprocal, kMaxReciprocalPowerOfTen + 1> reciprocals{};
    std::uint64_t fivePower = 1;
    for (std::size_t k = 1; k <= kMaxReciprocalPowerOfTen; ++k) {
        fivePower *= 5;
        const int t = static_cast<int>(std::bit_width(fivePower)) - 1;
        // Long division of 2^(128 + t) by 5^k, one quotient bit at a time:
        // the leading 1, then 128 + t zeros.
        soft::UInt128 quotient;
        std::uint64_t remainder = 1;
        for (int bit = 0; bit < 128 + t; ++bit) {
            remainder <<= 1;
            quotient = quotient << 1;
            if (remainder >= fivePower) {
                remainder -= fivePower;
                quotient = quotient | soft::UInt128{1};
            }
        }
        reciprocals[k] = {quotient, -(128 + t + static_cast<std::int64_t>(k))};
    }
    return reciprocals;
}();

// integer / 10^k correctly rounded to a 64-bit significand (nearest; a tie
// cannot occur), as significand * 2^lsb with the significand's top bit set;
// takes integer from 1 to 2^64 - 1 and k from 1 to kMaxReciprocalPowerOfTen.
// Integers only, no division:
//   (123, 1) -> 12.3 as 0xC4CCCCCCCCCCCCCD * 2^-60
// Why it rounds correctly: P, the integer shifted to have its top bit set
// times the truncated reciprocal, lies in [2^190, 2^192) and below the exact
// scaled quotient by less than 2^64 (the shifted integer times a truncation
// below 1). Its top 64 bits are the significand before rounding, the next 64
// decide the rounding, the rest is dropped: the exact rest below the
// significand is underestimated by less than 2^-62 of its last place (ulp).
// So the rounding could go wrong only for an exact rest in
// [ulp / 2, ulp / 2 + 2^-62 ulp), or of 1 ulp or more. In ulps the quotient
// is j / 5^k for an integer j (the ulp is 2^-k times a power of two at most
// 1), so its rest is a multiple of ulp / 5^k: never ulp / 2, as 5^k is odd,
// and at least ulp / (2 * 5^k) > 2^-43 ulp away from it. A rest of 1 ulp or
// more, less than 2^-62 ulp above a whole one, is a whole one: the quotient
// is exact (5^k divides the integer), the truncated significand 1 below it,
// and its rest, close to 1 ulp, rounds it up. No rest is too close to a
// midpoint to decide: nothing needs the division step.
inline void DivideByPowerOfTen(std::uint64_t integer, std::size_t k, std::uint64_t& significand, std::int64_t& lsb)
{
    constexpr std::uint64_t kLargestFivePower =
        kIntegerPowersOfTen[kMaxReciprocalPowerOfTen] >> kMaxReciprocalPowerOfTen;
    static_assert(2 * kLargestFivePower < std::uint64_t{1} << 43, "2 * 5^k < 2^43: the margin above");
    const TruncatedReciprocal& reciprocal = kReciprocalsOfTen[k];
    const int shift = std::countl_zero(integer);
    const std::uint64_t normalized = integer << shift;
    // P >> 64, in [2^126, 2^128).
    const soft::UInt128 product = soft::MultiplyWide(normalized, reciprocal.significand.high) +
        soft::MultiplyWide(normalized, reciprocal.significand.low).high;
    // Shifted left by one when P < 2^191, without a branch: which case a
    // number takes follows its digits, and no predictor would guess it.
    const std::uint64_t below = 1 - (product.high >> 63);
    const std::uint64_t truncated = (product.high << below) | ((product.low >> 63) & below);
    const std::uint64_t rest = product.low << below;
    significand = truncated + (rest >> 63);
    lsb = reciprocal.lsb + 128 - shift - static_cast<std::int64_t>(below);
    if (significand == 0) {  // rounded up to the next power of two
        significand = kTopBit;
        ++lsb;
    }
}
