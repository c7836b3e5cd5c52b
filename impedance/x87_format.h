#pragma once

#include <cstdint>

// The x87 80-bit extended format: its fields and limits, named once for
// reading, writing and the software arithmetic. A value is a 16-bit
// sign-exponent field (the sign in bit 15, the biased exponent in bits 0-14)
// and a 64-bit significand with an explicit integer bit (its top bit).
// Taken apart, a finite nonzero value is significand * 2^lsb: a normal one
// has the integer bit set, a denormal (biased exponent 0) has lsb at its
// minimum.
//   1                        3FFF:8000000000000000  (lsb -63)
//   -2                       C000:8000000000000000
//   the largest, 1.19E4932   7FFE:FFFFFFFFFFFFFFFF
//   the smallest denormal    0000:0000000000000001  (2^-16445)
//   infinities and NaNs      biased exponent 7FFF

inline constexpr std::uint16_t kSignBit = 0x8000;
inline constexpr std::uint16_t kExponentMask = 0x7FFF;  // all ones: infinities and NaNs
inline constexpr std::int32_t kExponentBias = 16383;
inline constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;  // the explicit integer bit
inline constexpr std::int64_t kMinLsb = 1 - kExponentBias - 63;  // -16445: the smallest denormal is 2^-16445
inline constexpr std::int64_t kMaxTopBit = kExponentBias;  // the largest finite value is below 2^16384

// Decimal limits of the format.
// Every integer of up to 19 digits is below 10^19 < 2^64, so a uint64 and
// the significand hold it exactly; some of 20 digits are not.
inline constexpr int kMaxExactDigits = 19;
// 10^27 = 5^27 * 2^27 with 5^27 below 2^63: the largest power of ten the
// significand holds exactly.
inline constexpr int kMaxExactPowerOfTen = 27;
// 10^4932 < the largest finite value (about 1.19E4932) < 10^4933.
inline constexpr std::int64_t kMaxFinitePowerOfTen = 4932;
// Half the smallest denormal is about 1.82E-4951: a value below 10^-4951
// rounds to zero.
inline constexpr std::int64_t kRoundsToZeroPowerOfTen = -4951;
