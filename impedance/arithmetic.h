#pragma once

// The extended-precision arithmetic the computation is defined in: the x87
// 80-bit format (64-bit significand), round to nearest even, every fault
// masked and read from sticky flags. One interface, two implementations with
// the same results bit for bit:
//   arithmetic_x87.h   the x87 instructions (x86, the default there)
//   arithmetic_soft.h  the same arithmetic on integers (every other target,
//                      and on x86 when CABLE_SOFT_ARITHMETIC is defined)
// Each offers:
//   Extended                 the value: FromBits, FromInt64, SignExponent,
//                            Significand, unary minus; IsZero(x), IsLess(a, b)
//   ArithmeticEnvironment    the RAII guard of one run of a command: it sets
//                            the arithmetic's modes, starts with no fault
//                            flags, and gives the caller's state back
//   arithmetic::Raw*         the bare steps, raising sticky fault flags
//   arithmetic::Faults()     the flags raised since ClearFaults() (kFaults bits)
// Call any step only while an ArithmeticEnvironment is alive.

#include <cstdint>

namespace arithmetic {

// The fault flags, with the bit values of the x87 status word.
inline constexpr std::uint16_t kInvalid = 0x01;
inline constexpr std::uint16_t kZeroDivide = 0x04;
inline constexpr std::uint16_t kOverflow = 0x08;
inline constexpr std::uint16_t kFaults = kInvalid | kZeroDivide | kOverflow;

}  // namespace arithmetic

#if defined(CABLE_SOFT_ARITHMETIC) || !(defined(__i386__) || defined(__x86_64__))
#include "impedance/arithmetic_soft.h"
#else
#include "impedance/arithmetic_x87.h"
#endif

namespace arithmetic {

// Clears the fault flags and throws the failure of `faults` (not zero):
// invalid operation EInvalidOp, division by zero EZeroDivide, overflow
// EOverflow (errors.h), in that order of precedence.
[[noreturn]] void ThrowFault(std::uint16_t faults);

inline void ThrowOnFault(std::uint16_t faults)
{
    if (faults != 0)
        ThrowFault(faults);
}

// start * base^magnitude by repeated squaring in extended precision: each
// product rounded once, the squares formed only as far as needed. A start
// value that is a power of two scales every product exactly (unless it
// overflows or underflows), so 2^-16000 * 10^4950 has the digits 10^4950
// would have. Reads no flag.
inline Extended RawRepeatedSquaring(Extended base, unsigned magnitude, Extended start = Extended::FromInt64(1))
{
    Extended power = start;
    Extended square = base;
    while (magnitude != 0) {
        if (magnitude & 1u)
            power = RawMultiply(power, square);
        magnitude >>= 1;
        if (magnitude != 0)
            square = RawMultiply(square, square);
    }
    return power;
}

// Runs `steps` (raw steps) with the fault flags cleared before them and
// throws the failure of any fault they raised; underflow, denormal operands
// and inexact results pass. Returns what `steps` returns.
template <typename Steps>
inline auto Checked(Steps steps)
{
    ClearFaults();
    const auto result = steps();
    ThrowOnFault(Faults());
    return result;
}

}  // namespace arithmetic

// The checked steps, each one raw step under arithmetic::Checked.

// a * b in extended precision.
inline Extended Multiply(Extended a, Extended b)
{
    return arithmetic::Checked([&] { return arithmetic::RawMultiply(a, b); });
}

// a / b in extended precision: 5 / 0 throws EZeroDivide, 0 / 0 EInvalidOp.
inline Extended Divide(Extended a, Extended b)
{
    return arithmetic::Checked([&] { return arithmetic::RawDivide(a, b); });
}

// The extended square root: -1 throws EInvalidOp; -0 gives -0.
inline Extended SquareRoot(Extended x)
{
    return arithmetic::Checked([&] { return arithmetic::RawSquareRoot(x); });
}

// To the nearest signed 64-bit integer, ties to even (2.5 -> 2, 5.5 -> 6);
// |x| >= 2^63 (except -2^63 itself) throws EInvalidOp.
inline std::int64_t RoundToInt64(Extended x)
{
    return arithmetic::Checked([&] { return arithmetic::RawRoundToInt64(x); });
}

// x rounded to an IEEE double as the x87 stores it: beyond double range
// throws EOverflow; below it, x silently becomes a denormal or zero. Returns
// that double, exactly, as an extended value.
inline Extended HoldAsDouble(Extended x)
{
    return arithmetic::Checked([&] { return arithmetic::RawHoldAsDouble(x); });
}

// base^exponent by repeated squaring in extended precision (exact for
// 10^9 and 10^12), then its reciprocal for a negative exponent. A fault of
// any of its operations is a fault of the power.
inline Extended IntPower(Extended base, int exponent)
{
    const unsigned magnitude = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    return arithmetic::Checked([&] {
        const Extended power = arithmetic::RawRepeatedSquaring(base, magnitude);
        return exponent < 0 ? arithmetic::RawDivide(Extended::FromInt64(1), power) : power;
    });
}
