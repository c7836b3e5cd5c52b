#pragma once

// The one place that reads and writes the bytes of a long double: the x87's
// 80-bit value as x86 keeps it in memory, little-endian, the 64-bit
// significand in bytes 0-7 and the sign with the biased exponent in bytes
// 8-9 (the rest is padding). Everything else handles extended values as
// fields (significand, sign and exponent), whatever the byte order of the
// machine. x86 targets only.

#include <cstdint>
#include <cstring>
#include <limits>

#if !defined(__i386__) && !defined(__x86_64__)
#error "x87_layout.h describes the x87's long double on x86"
#endif

static_assert(std::numeric_limits<long double>::digits == 64,
              "long double is the x87's 80-bit extended format here (64-bit significand)");

namespace x87 {

// The long double with these fields.
inline long double FromFields(std::uint16_t signExponent, std::uint64_t significand)
{
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &signExponent, 2);
    long double value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

inline std::uint64_t Significand(long double value)
{
    std::uint64_t significand;
    std::memcpy(&significand, &value, 8);
    return significand;
}

inline std::uint16_t SignExponent(long double value)
{
    std::uint16_t signExponent;
    std::memcpy(&signExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return signExponent;
}

}  // namespace x87
