/*
 * Tabulates the exact powers of ten as 5^k * 2^k.
 */
#include "impedance/extended_parts.h"

const std::array<Extended, kMaxExactPowerOfTen + 1> kExactPowersOfTen = [] {
    std::array<Extended, kMaxExactPowerOfTen + 1> powers{};
    std::uint64_t fivePower = 1;
    for (int k = 0; k <= kMaxExactPowerOfTen; ++k) {
        // For k = 3, 125 shifts left by 57 and lsb is -54.
        const int shift = std::countl_zero(fivePower);
        powers[static_cast<std::size_t>(k)] = FromParts(fivePower << shift, k - shift);
        fivePower *= 5;
    }
    return powers;
}();
