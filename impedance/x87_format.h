#pragma once

#include <array>
#include <bit>
#include <cstdint>

#include "impedance/arithmetic.h"

// The x87 extended format, as reading and writing numbers take it apart:
// a value is significand * 2^lsb with a 64-bit significand whose top bit is
// set, or a denormal with lsb at its minimum.
inline constexpr std::int64_t kExponentBias = 16383;
inline constexpr std::int64_t kMinLsb = 1 - kExponentBias - 63;  // -16445: the smallest denormal is 2^-16445
inline constexpr std::int64_t kMaxTopBit = kExponentBias;  // the largest finite value is below 2^16384

inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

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

// 10^0 .. 10^27, the powers of ten that extended holds exactly: 5^k * 2^k,
// with 5^27 below 2^63.
inline constexpr int kMaxExactPowerOfTen = 27;
extern const std::array<Extended, kMaxExactPowerOfTen + 1> kExactPowersOfTen;
