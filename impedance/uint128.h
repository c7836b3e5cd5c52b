#pragma once

#include <bit>
#include <cstdint>

// An unsigned 128-bit integer as two 64-bit halves, for the software extended
// arithmetic and the exact products of number writing. Everything is written
// on the halves, so it needs no 128-bit type and no particular byte order or
// size of long; only the full 64 x 64 product uses the compiler's unsigned
// __int128 where it has one, because the hardware does it in one or two
// instructions. Not on WebAssembly, which has no such instruction: there the
// compiler calls a library function for it, slower than the four products
// written here inline. Defining CABLE_PORTABLE_UINT128 forces the portable
// form everywhere (the tests run both forms on x86-64).
// Shift counts lie in [0, 128); nothing here checks them.

#if defined(__SIZEOF_INT128__) && !defined(__wasm__) && !defined(CABLE_PORTABLE_UINT128)
#define CABLE_NATIVE_UINT128 1
#endif

namespace soft {

struct UInt128 {
    std::uint64_t high = 0;
    std::uint64_t low = 0;

    constexpr UInt128() = default;
    constexpr UInt128(std::uint64_t value) : low(value) {}  // implicit, like the built-in type
    constexpr UInt128(std::uint64_t highHalf, std::uint64_t lowHalf) : high(highHalf), low(lowHalf) {}

    constexpr bool IsZero() const { return (high | low) == 0; }
    // Bit `index` (0 is the lowest).
    constexpr bool Bit(int index) const { return ((index < 64 ? low >> index : high >> (index - 64)) & 1) != 0; }

    friend constexpr bool operator==(UInt128 a, UInt128 b) = default;
    friend constexpr bool operator<(UInt128 a, UInt128 b) { return a.high != b.high ? a.high < b.high : a.low < b.low; }
    friend constexpr bool operator>(UInt128 a, UInt128 b) { return b < a; }

    friend constexpr UInt128 operator|(UInt128 a, UInt128 b) { return {a.high | b.high, a.low | b.low}; }
    friend constexpr UInt128 operator&(UInt128 a, UInt128 b) { return {a.high & b.high, a.low & b.low}; }
    friend constexpr UInt128 operator+(UInt128 a, UInt128 b)
    {
        const std::uint64_t low = a.low + b.low;
        return {a.high + b.high + (low < a.low ? 1 : 0), low};
    }
    // Modulo 2^128, like the built-in type.
    friend constexpr UInt128 operator-(UInt128 a, UInt128 b)
    {
        return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
    }
    friend constexpr UInt128 operator<<(UInt128 a, int shift)
    {
        if (shift == 0)
            return a;
        if (shift >= 64)
            return {a.low << (shift - 64), 0};
        return {(a.high << shift) | (a.low >> (64 - shift)), a.low << shift};
    }
    friend constexpr UInt128 operator>>(UInt128 a, int shift)
    {
        if (shift == 0)
            return a;
        if (shift >= 64)
            return {0, a.high >> (shift - 64)};
        return {a.high >> shift, (a.low >> shift) | (a.high << (64 - shift))};
    }
};

// The full product a * b.
inline UInt128 MultiplyWide(std::uint64_t a, std::uint64_t b)
{
#ifdef CABLE_NATIVE_UINT128
    __extension__ typedef unsigned __int128 Native;
    const Native product = Native{a} * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    // Four 32 x 32 products; the middle sum stays below 3 * 2^32 + 2^32.
    constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;
    const std::uint64_t a0 = a & kLow32, a1 = a >> 32;
    const std::uint64_t b0 = b & kLow32, b1 = b >> 32;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    const std::uint64_t middle = (p00 >> 32) + (p01 & kLow32) + (p10 & kLow32);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & kLow32)};
#endif
}

}  // namespace soft
