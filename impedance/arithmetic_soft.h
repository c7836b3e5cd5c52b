#pragma once

// The extended arithmetic in software (soft_extended.h): one implementation
// of arithmetic.h (include that, not this), for targets without the x87 and,
// on x86, for the builds that check it. Its results and fault flags are the
// x87's, bit for bit.

#include <cstdint>

#include "impedance/soft_extended.h"

static_assert(arithmetic::kInvalid == soft::kInvalid && arithmetic::kZeroDivide == soft::kZeroDivide &&
                  arithmetic::kOverflow == soft::kOverflow,
              "the software arithmetic raises the x87's fault bits");

// An extended value in the x87 layout.
class Extended {
public:
    Extended() = default;  // +0
    explicit Extended(soft::Extended bits) : bits_(bits) {}

    // The value of these bits: sign (bit 15) and biased exponent, and the
    // 64-bit significand with its explicit integer bit.
    static Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        return Extended(soft::Extended{significand, signExponent});
    }
    // The integer, exactly.
    static Extended FromInt64(std::int64_t integer) { return Extended(soft::FromInt64(integer)); }

    std::uint16_t SignExponent() const { return bits_.signExponent; }
    std::uint64_t Significand() const { return bits_.significand; }

    soft::Extended Bits() const { return bits_; }

    // The value with its sign flipped: no fault.
    Extended operator-() const { return Extended(soft::Negate(bits_)); }

private:
    soft::Extended bits_;
};

// Whether x is zero of either sign.
inline bool IsZero(Extended x) { return soft::IsZero(x.Bits()); }

// Whether a < b (false when either is a NaN; -0 is not below 0).
inline bool IsLess(Extended a, Extended b) { return soft::IsLess(a.Bits(), b.Bits()); }

namespace arithmetic {

// A stored value costs nothing to load here, and forming one from an
// integer a few instructions: constants are taken from tables.
inline constexpr bool kIntegerLoadIsCheaper = false;

// A plain decimal's integer over a power of ten costs less formed from two
// integer products (DivideByPowerOfTen, extended_parts.h) than by the
// division step, which divides 128-bit integers twice.
inline constexpr bool kIntegerDivisionIsCheaper = true;

// The sticky fault flags of this thread, as the x87 status word holds them.
inline thread_local std::uint16_t softFaults = 0;

inline std::uint16_t Faults() { return softFaults; }
inline void ClearFaults() { softFaults = 0; }

inline Extended RawMultiply(Extended a, Extended b) { return Extended(soft::Multiply(a.Bits(), b.Bits(), softFaults)); }
inline Extended RawDivide(Extended a, Extended b) { return Extended(soft::Divide(a.Bits(), b.Bits(), softFaults)); }
inline Extended RawSquareRoot(Extended a) { return Extended(soft::SquareRoot(a.Bits(), softFaults)); }
inline std::int64_t RawRoundToInt64(Extended a) { return soft::RoundToInt64(a.Bits(), softFaults); }
inline Extended RawHoldAsDouble(Extended a) { return Extended(soft::HoldAsDouble(a.Bits(), softFaults)); }

}  // namespace arithmetic

// The environment of one run of a command, as an RAII guard: it starts with
// no fault flags and gives the caller's back on destruction. The software
// arithmetic has no modes to set: it always runs with 64-bit significands,
// round to nearest even, every fault masked. Guards nest.
class ArithmeticEnvironment {
public:
    ArithmeticEnvironment() noexcept : callerFaults_(arithmetic::softFaults) { arithmetic::softFaults = 0; }
    ~ArithmeticEnvironment() { arithmetic::softFaults = callerFaults_; }

    ArithmeticEnvironment(const ArithmeticEnvironment&) = delete;
    ArithmeticEnvironment& operator=(const ArithmeticEnvironment&) = delete;

private:
    std::uint16_t callerFaults_;
};
