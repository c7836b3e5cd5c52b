#pragma once

// The extended arithmetic on the x87 unit itself: one implementation of
// arithmetic.h (include that, not this). x86 targets only.

#include <cstdint>

#include "impedance/x87_layout.h"

// An extended value: a long double, which on x86 is the x87 format.
class Extended {
public:
    Extended() = default;  // +0
    explicit Extended(long double value) : value_(value) {}

    // The value of these bits: sign (bit 15) and biased exponent, and the
    // 64-bit significand with its explicit integer bit.
    static Extended FromBits(std::uint16_t signExponent, std::uint64_t significand)
    {
        return Extended(x87::FromFields(signExponent, significand));
    }
    // The integer, exactly (fild).
    static Extended FromInt64(std::int64_t integer) { return Extended(static_cast<long double>(integer)); }

    std::uint16_t SignExponent() const { return x87::SignExponent(value_); }
    std::uint64_t Significand() const { return x87::Significand(value_); }

    long double Value() const { return value_; }

    // The value with its sign flipped: no fault.
    Extended operator-() const { return Extended(-value_); }

private:
    long double value_ = 0;
};

// Whether x is zero of either sign.
inline bool IsZero(Extended x) { return x.Value() == 0; }

// Whether a < b (false when either is a NaN; -0 is not below 0).
inline bool IsLess(Extended a, Extended b) { return a.Value() < b.Value(); }

// The floating-point environment of one run of a command, as an RAII guard.
// While it lives, the x87 unit runs with the control word 0x133F: 64-bit
// significand, round to nearest even, every exception masked. Faults are
// never trapped (a trap would fire inside whatever code runs next, a window
// toolkit's included); the checked steps (arithmetic.h) read them from the
// status flags instead.
// It starts with no fault flag raised: fault flags the caller left are
// cleared (with the other exception flags, which nothing here reads).
// On destruction it restores the caller's control word, exception flags and
// MXCSR exactly. The register stack (its top and tags) stays as it is now,
// since values computed under the guard may still live on it; the condition
// codes are scratch, as across any call. Guards nest.
// fldcw and fldenv are slow (tens of nanoseconds each), so it skips them
// where they would change nothing: a caller already running all-masked,
// 64-bit, round-to-nearest (the usual 0x037F: bit 12 has no effect since the
// 80387) keeps its control word, and flags that were clear on entry are
// cleared again with fnclex.
class ArithmeticEnvironment {
public:
    ArithmeticEnvironment() noexcept
    {
        asm volatile("fnstcw %0" : "=m"(callerControl_));
        asm volatile("fnstsw %0" : "=m"(callerStatus_));
#if defined(__SSE__)
        asm volatile("stmxcsr %0" : "=m"(callerMxcsr_));
#endif
        if (callerStatus_ & arithmetic::kFaults)
            asm volatile("fnclex");
        if (!CallerControlIsOurs())
            asm volatile("fldcw %0" : : "m"(kControl));
    }

    ~ArithmeticEnvironment()
    {
        if ((callerStatus_ & kExceptionFlags) == 0) {
            std::uint16_t status;
            asm volatile("fnstsw %0" : "=a"(status));
            if (status & kExceptionFlags)
                asm volatile("fnclex");
            if (!CallerControlIsOurs())
                asm volatile("fldcw %0" : : "m"(callerControl_));
        } else {
            // The 28-byte image of fnstenv/fldenv (32-bit protected-mode
            // layout, also in 64-bit mode): the current one, with the caller's
            // control word and status put back, keeping the current stack top.
            std::uint32_t image[7];
            asm volatile("fnstenv %0" : "=m"(image));
            constexpr std::uint32_t kStackTop = 0x3800;
            image[0] = callerControl_;
            image[1] = (callerStatus_ & ~kStackTop) | (image[1] & kStackTop);
            asm volatile("fldenv %0" : : "m"(image));
        }
#if defined(__SSE__)
        std::uint32_t mxcsr;
        asm volatile("stmxcsr %0" : "=m"(mxcsr));
        if (mxcsr != callerMxcsr_)
            asm volatile("ldmxcsr %0" : : "m"(callerMxcsr_));
#endif
    }

    ArithmeticEnvironment(const ArithmeticEnvironment&) = delete;
    ArithmeticEnvironment& operator=(const ArithmeticEnvironment&) = delete;

private:
    static constexpr std::uint16_t kControl = 0x133F;
    // Exception masks, precision and rounding control: the bits that act.
    static constexpr std::uint16_t kActiveControl = 0x0F3F;
    // The six exception flags, stack fault, error summary and busy.
    static constexpr std::uint16_t kExceptionFlags = 0x80FF;

    bool CallerControlIsOurs() const { return (callerControl_ & kActiveControl) == (kControl & kActiveControl); }

    std::uint16_t callerControl_;
    std::uint16_t callerStatus_;
#if defined(__SSE__)
    std::uint32_t callerMxcsr_;
#endif
};

// The raw steps of arithmetic.h, each one x87 instruction, and the fault
// flags they leave in the status word.
// They are inline: an extended value passed through memory costs more than
// the instruction. Volatile asm keeps their order against the flag reads
// around them, so the compiler can neither move the arithmetic out of the
// window between ClearFaults and Faults nor fold it at compile time under
// other rules. (In between, the compiler may only move operands, which raises
// no fault for the finite values used here.)

namespace arithmetic {

// fild of a 64-bit integer costs less than fld of an 80-bit value:
// constants are formed from integers where they can be.
inline constexpr bool kIntegerLoadIsCheaper = true;

// A plain decimal's integer over a power of ten costs less as one fdiv
// than formed from integer products (DivideByPowerOfTen, extended_parts.h):
// the divider works while the next text is read.
inline constexpr bool kIntegerDivisionIsCheaper = false;

inline std::uint16_t Faults()
{
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=a"(status));
    return status & kFaults;
}

// fnclex is slow, so the flags are cleared only when a fault flag is set
// (left by the caller or by code the commands called, such as a toolkit's
// lines). Underflow, denormal and inexact flags may stay: nothing reads them.
inline void ClearFaults()
{
    if (Faults() != 0)
        asm volatile("fnclex");
}

inline Extended RawMultiply(Extended a, Extended b)
{
    long double x = a.Value();
    asm volatile("fmul %%st(1), %%st" : "=t"(x) : "0"(x), "u"(b.Value()));
    return Extended(x);
}

inline Extended RawDivide(Extended a, Extended b)
{
    long double x = a.Value();
    asm volatile("fdiv %%st(1), %%st" : "=t"(x) : "0"(x), "u"(b.Value()));
    return Extended(x);
}

inline Extended RawSquareRoot(Extended a)
{
    long double x = a.Value();
    asm volatile("fsqrt" : "=t"(x) : "0"(x));
    return Extended(x);
}

inline std::int64_t RawRoundToInt64(Extended a)
{
    std::int64_t rounded;
    asm volatile("fistpll %0" : "=m"(rounded) : "t"(a.Value()) : "st");
    return rounded;
}

inline Extended RawHoldAsDouble(Extended a)
{
    double held;
    asm volatile("fstl %0" : "=m"(held) : "t"(a.Value()));
    return Extended(held);
}

}  // namespace arithmetic
