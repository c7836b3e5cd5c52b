#pragma once

#include <bit>
#include <cstdint>

// An unsigned 128-bit integer as two 64-bit halves, for the software extended
// arithmetic. Everything is written on the halves, so it needs no 128-bit
// type and no particular byte order or size of long; only the two wide steps
// (the full 64 x 64 product and the 128 / 64 quotient) use the compiler's
// unsigned __int128 where it has one, because the hardware does them in one
// or two instructions. Defining CABLE_PORTABLE_UINT128 forces the portable
// form of those two steps everywhere (the tests run both forms on x86-64).
// Shift counts lie in [0, 128); nothing here checks them.

#if defined(__SIZEOF_INT128__) && !defined(CABLE_PORTABLE_UINT128)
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

// floor(dividend / divisor), with dividend % divisor in `remainder`; takes
// dividend.high < divisor (so the quotient fits in 64 bits, and the divisor
// is not zero).
inline std::uint64_t DivideWide(UInt128 dividend, std::uint64_t divisor, std::uint64_t& remainder)
{
#ifdef CABLE_NATIVE_UINT128
    __extension__ typedef unsigned __int128 Native;
    const Native n = (Native{dividend.high} << 64) | dividend.low;
    remainder = static_cast<std::uint64_t>(n % divisor);
    return static_cast<std::uint64_t>(n / divisor);
#else
    // Long division in 32-bit digits with the divisor normalized (top bit
    // set): each quotient digit estimated from the top two digits of the
    // rest over the divisor's top digit, then corrected down at most twice.
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    constexpr std::uint64_t kLow32 = kBase - 1;
    const int shift = std::countl_zero(divisor);
    const UInt128 u = dividend << shift;
    const std::uint64_t v = divisor << shift;
    const std::uint64_t v1 = v >> 32, v0 = v & kLow32;
    const std::uint64_t u1 = u.low >> 32, u0 = u.low & kLow32;
    // The next quotient digit of top * 2^32 + digit over v, where top < v.
    const auto digit = [&](std::uint64_t top, std::uint64_t next) {
        std::uint64_t q = top / v1;
        std::uint64_t rest = top - q * v1;
        while (q >= kBase || q * v0 > (rest << 32) + next) {
            --q;
            rest += v1;
            if (rest >= kBase)
                break;
        }
        return q;
    };
    const std::uint64_t q1 = digit(u.high, u1);
    const std::uint64_t middle = (u.high << 32) + u1 - q1 * v;  // below v, so exact modulo 2^64
    const std::uint64_t q0 = digit(middle, u0);
    remainder = ((middle << 32) + u0 - q0 * v) >> shift;
    return (q1 << 32) + q0;
#endif
}

}  // namespace soft
