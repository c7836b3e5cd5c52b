#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "impedance/arithmetic.h"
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
