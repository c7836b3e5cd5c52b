#pragma once

#include <cstdint>
#include <limits>

// The computation is defined in x87 extended precision. Another long double
// format would silently write other digits, so such a target does not build.
#if !defined(__i386__) && !defined(__x86_64__)
#error "impedance needs an x86 target (i386 or x86-64): its arithmetic is x87 extended precision"
#endif
static_assert(std::numeric_limits<long double>::digits == 64,
              "impedance needs long double to be the x87 80-bit extended format (64-bit significand)");

// The floating-point environment of one run of a command, as an RAII guard.
// While it lives, the x87 unit runs with the control word 0x133F: 64-bit
// significand, round to nearest even, every exception masked. Faults are
// never trapped (a trap would fire inside whatever code runs next, a window
// toolkit's included); the checked steps below read them from the status
// flags instead.
// On destruction it restores the caller's control word, exception flags and
// MXCSR exactly. The register stack (its top and tags) stays as it is now,
// since values computed under the guard may still live on it; the condition
// codes are scratch, as across any call. Guards nest.
// fldcw and fldenv are slow (tens of nanoseconds each), so it skips them
// where they would change nothing: a caller already running all-masked,
// 64-bit, round-to-nearest (the usual 0x037F: bit 12 has no effect since the
// 80387) keeps its control word, and flags that were clear on entry are
// cleared again with fnclex.
class X87Environment {
public:
    X87Environment() noexcept
    {
        asm volatile("fnstcw %0" : "=m"(callerControl_));
        asm volatile("fnstsw %0" : "=m"(callerStatus_));
#if defined(__SSE__)
        asm volatile("stmxcsr %0" : "=m"(callerMxcsr_));
#endif
        if (!CallerControlIsOurs())
            asm volatile("fldcw %0" : : "m"(kControl));
    }

    ~X87Environment()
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

    X87Environment(const X87Environment&) = delete;
    X87Environment& operator=(const X87Environment&) = delete;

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

// Checked arithmetic steps, each one x87 instruction. Call them only while an
// X87Environment is alive. Each clears the fault flags, runs its
// instruction and reads the flags it raised: invalid operation throws
// EInvalidOp, division by zero EZeroDivide, overflow EOverflow (errors.h);
// underflow, denormal operands and inexact results pass.
// They are inline: an extended value passed through memory costs more than
// the instruction.

namespace x87 {

constexpr std::uint16_t kInvalid = 0x01;
constexpr std::uint16_t kZeroDivide = 0x04;
constexpr std::uint16_t kOverflow = 0x08;
constexpr std::uint16_t kFaults = kInvalid | kZeroDivide | kOverflow;

// Throws the failure of the fault flags in `status`, after clearing them.
[[noreturn]] void ThrowFault(std::uint16_t status);

inline std::uint16_t Status()
{
    std::uint16_t status;
    asm volatile("fnstsw %0" : "=a"(status));
    return status;
}

// fnclex is slow, so a step clears the flags only when a fault flag is set
// (left by the caller or by code the commands called, such as a toolkit's
// lines). Underflow, denormal and inexact flags may stay: nothing reads them.
inline void ClearFaultFlags()
{
    if (Status() & kFaults)
        asm volatile("fnclex");
}

inline void ThrowOnFault(std::uint16_t status)
{
    if (status & kFaults)
        ThrowFault(status);
}

// The bare instructions. Volatile asm keeps its order against the flag reads
// around it, so the compiler can neither move the arithmetic out of the
// window between ClearFaultFlags and Status nor fold it at compile time under
// other rules. (In between, the compiler may only move operands, which raises
// no fault for the finite values used here.)
inline long double RawMultiply(long double a, long double b)
{
    asm volatile("fmul %%st(1), %%st" : "=t"(a) : "0"(a), "u"(b));
    return a;
}

inline long double RawDivide(long double a, long double b)
{
    asm volatile("fdiv %%st(1), %%st" : "=t"(a) : "0"(a), "u"(b));
    return a;
}

// start * base^magnitude by repeated squaring in extended precision: each
// product rounded once, the squares formed only as far as needed. A start
// value that is a power of two scales every product exactly (unless it
// overflows or underflows), so 2^-16000 * 10^4950 has the digits 10^4950
// would have. Reads no flag.
inline long double RawRepeatedSquaring(long double base, unsigned magnitude, long double start = 1)
{
    long double power = start;
    long double square = base;
    while (magnitude != 0) {
        if (magnitude & 1u)
            power = RawMultiply(power, square);
        magnitude >>= 1;
        if (magnitude != 0)
            square = RawMultiply(square, square);
    }
    return power;
}

// x rounded to a signed 64-bit integer in the current rounding (nearest
// even): 2.5 -> 2, 3.5 -> 4; |x| >= 2^63 gives -2^63 and raises invalid
// operation. Reads no flag.
inline std::int64_t RawRoundToInt64(long double x)
{
    std::int64_t rounded;
    asm volatile("fistpll %0" : "=m"(rounded) : "t"(x) : "st");
    return rounded;
}

// x rounded to an IEEE double through memory and back, as HoldAsDouble,
// reading no flag: beyond double range it raises overflow.
inline long double RawHoldAsDouble(long double x)
{
    double held;
    asm volatile("fstl %0" : "=m"(held) : "t"(x));
    return held;
}

// The extended square root, reading no flag: a negative x raises invalid.
inline long double RawSquareRoot(long double x)
{
    asm volatile("fsqrt" : "=t"(x) : "0"(x));
    return x;
}

// Whether invalid operation, division by zero or overflow is raised: the
// one read of the sticky flags after a run of raw steps.
inline bool FaultRaised() { return (Status() & kFaults) != 0; }

}  // namespace x87

// a * b in extended precision.
inline long double Multiply(long double a, long double b)
{
    x87::ClearFaultFlags();
    const long double product = x87::RawMultiply(a, b);
    x87::ThrowOnFault(x87::Status());
    return product;
}

// a / b in extended precision: 5 / 0 throws EZeroDivide, 0 / 0 EInvalidOp.
inline long double Divide(long double a, long double b)
{
    x87::ClearFaultFlags();
    const long double quotient = x87::RawDivide(a, b);
    x87::ThrowOnFault(x87::Status());
    return quotient;
}

// The extended square root: -1 throws EInvalidOp; -0 gives -0.
inline long double SquareRoot(long double x)
{
    x87::ClearFaultFlags();
    const long double root = x87::RawSquareRoot(x);
    x87::ThrowOnFault(x87::Status());
    return root;
}

// To the nearest signed 64-bit integer, ties to even (2.5 -> 2, 5.5 -> 6);
// |x| >= 2^63 (except -2^63 itself) throws EInvalidOp.
inline std::int64_t RoundToInt64(long double x)
{
    x87::ClearFaultFlags();
    const std::int64_t rounded = x87::RawRoundToInt64(x);
    x87::ThrowOnFault(x87::Status());
    return rounded;
}

// x rounded to an IEEE double through memory, as the x87 stores it: beyond
// double range throws EOverflow; below it, x silently becomes a denormal or
// zero. Returns that double, exactly, as an extended value.
inline long double HoldAsDouble(long double x)
{
    x87::ClearFaultFlags();
    const long double held = x87::RawHoldAsDouble(x);
    x87::ThrowOnFault(x87::Status());
    return held;
}

// base^exponent by repeated squaring in extended precision (exact for
// 10^9 and 10^12), then its reciprocal for a negative exponent. A fault of
// any of its operations is a fault of the power.
inline long double IntPower(long double base, int exponent)
{
    const unsigned magnitude = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    x87::ClearFaultFlags();
    long double power = x87::RawRepeatedSquaring(base, magnitude);
    if (exponent < 0)
        power = x87::RawDivide(1, power);
    x87::ThrowOnFault(x87::Status());
    return power;
}
