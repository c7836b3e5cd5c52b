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
// On construction it saves the caller's x87 environment (and MXCSR where SSE
// exists) and loads the control word 0x133F: 64-bit significand, round to
// nearest even, every exception masked. Faults are never trapped (a trap would
// fire inside whatever code runs next, a window toolkit's included); the
// checked steps below read them from the status flags instead.
// On destruction it restores the caller's control word, status flags and
// MXCSR exactly; the register stack (its top and tags) is left as it is now,
// since values computed under the guard may still live on it.
// It does not nest state of its own: an inner guard restores the outer one's.
class X87Environment {
public:
    X87Environment() noexcept
    {
        asm volatile("fnstenv %0" : "=m"(saved_));
#if defined(__SSE__)
        asm volatile("stmxcsr %0" : "=m"(mxcsr_));
#endif
        const std::uint16_t control = 0x133F;
        asm volatile("fldcw %0" : : "m"(control));
    }

    ~X87Environment()
    {
        Image current;
        asm volatile("fnstenv %0" : "=m"(current));
        constexpr std::uint32_t kStackTop = 0x3800;
        current.control = saved_.control;
        current.status = (saved_.status & ~kStackTop) | (current.status & kStackTop);
        asm volatile("fldenv %0" : : "m"(current));
#if defined(__SSE__)
        asm volatile("ldmxcsr %0" : : "m"(mxcsr_));
#endif
    }

    X87Environment(const X87Environment&) = delete;
    X87Environment& operator=(const X87Environment&) = delete;

private:
    // The 28-byte image of fnstenv/fldenv (protected mode, 32-bit layout,
    // also used in 64-bit mode).
    struct Image {
        std::uint32_t control;
        std::uint32_t status;
        std::uint32_t tags;
        std::uint32_t pointers[4];
    };
    static_assert(sizeof(Image) == 28);

    Image saved_;
#if defined(__SSE__)
    std::uint32_t mxcsr_;
#endif
};

// Checked arithmetic steps, each one x87 instruction. Call them only while an
// X87Environment is alive. Each clears the status flags, runs its
// instruction and reads the flags it raised: invalid operation throws
// EInvalidOp, division by zero EZeroDivide, overflow EOverflow (errors.h);
// underflow, denormal operands and inexact results pass.

// a * b in extended precision.
long double Multiply(long double a, long double b);
// a / b in extended precision: 5 / 0 throws EZeroDivide, 0 / 0 EInvalidOp.
long double Divide(long double a, long double b);
// The extended square root: -1 throws EInvalidOp; -0 gives -0.
long double SquareRoot(long double x);
// To the nearest signed 64-bit integer, ties to even (2.5 -> 2, 5.5 -> 6);
// |x| >= 2^63 (except -2^63 itself) throws EInvalidOp.
std::int64_t RoundToInt64(long double x);
// x rounded to an IEEE double through memory, as the x87 stores it: beyond
// double range throws EOverflow; below it, x silently becomes a denormal or
// zero. Returns that double, exactly, as an extended value.
long double HoldAsDouble(long double x);
// base^exponent by repeated squaring in extended precision (exact for
// 10^9 and 10^12), then its reciprocal for a negative exponent.
long double IntPower(long double base, int exponent);
