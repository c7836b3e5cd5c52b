/*
 * Runs x87 instructions and turns the faults they raise into C++ exceptions. An operation clears
 * the flags, executes, stores the status word and passes it to ThrowOnFault before returning, so a
 * result that raised a fault does not reach the caller. The exceptions must be masked in the
 * control word, or the processor would trap instead of only setting flags.
 */
#include "impedance/x87.h"

#include "impedance/errors.h"

namespace {

// Exception flags of the x87 status word.
constexpr std::uint16_t kInvalid = 0x01;
constexpr std::uint16_t kZeroDivide = 0x04;
constexpr std::uint16_t kOverflow = 0x08;

// Invalid is tested first, so it wins when several flags are set: 0x05 gives EInvalidOp. Other
// flags pass: 1/3 raises only inexact and returns normally.
void ThrowOnFault(std::uint16_t status)
{
    if (status & kInvalid)
        throw EInvalidOp();
    if (status & kZeroDivide)
        throw EZeroDivide();
    if (status & kOverflow)
        throw EOverflow();
}

}  // namespace

// Every step is one asm statement from fnclex to fnstsw, so the compiler can
// neither move the arithmetic out of the flag window nor fold it at compile
// time under other rules.

long double Multiply(long double a, long double b)
{
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fmul %%st(1), %%st\n\t"
                 "fnstsw %1"
                 : "=t"(a), "=m"(status)
                 : "0"(a), "u"(b));
    ThrowOnFault(status);
    return a;
}

long double Divide(long double a, long double b)
{
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fdiv %%st(1), %%st\n\t"
                 "fnstsw %1"
                 : "=t"(a), "=m"(status)
                 : "0"(a), "u"(b));
    ThrowOnFault(status);
    return a;
}

long double SquareRoot(long double x)
{
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fsqrt\n\t"
                 "fnstsw %1"
                 : "=t"(x), "=m"(status)
                 : "0"(x));
    ThrowOnFault(status);
    return x;
}

std::int64_t RoundToInt64(long double x)
{
    std::int64_t rounded;
    std::uint16_t status;
    // fistp pops x off the register stack. The "st" clobber tells the compiler so; without it, its
    // picture of the stack would be off by one.
    asm volatile("fnclex\n\t"
                 "fistpll %0\n\t"
                 "fnstsw %1"
                 : "=m"(rounded), "=m"(status)
                 : "t"(x)
                 : "st");
    ThrowOnFault(status);
    return rounded;
}

long double HoldAsDouble(long double x)
{
    double held;
    std::uint16_t status;
    asm volatile("fnclex\n\t"
                 "fstl %0\n\t"
                 "fnstsw %1"
                 : "=m"(held), "=m"(status)
                 : "t"(x));
    ThrowOnFault(status);
    return held;
}

long double IntPower(long double base, int exponent)
{
    // Negated as unsigned, because -INT_MIN does not fit an int.
    unsigned magnitude = exponent < 0 ? 0u - static_cast<unsigned>(exponent) : static_cast<unsigned>(exponent);
    long double power = 1;
    long double square = base;
    while (magnitude != 0) {
        if (magnitude & 1u)
            power = Multiply(power, square);
        magnitude >>= 1;
        // No squaring after the last bit: the square would go unused and could overflow, as
        // 10^8192 would on the way to 10^4096.
        if (magnitude != 0)
            square = Multiply(square, square);
    }
    return exponent < 0 ? Divide(1, power) : power;
}
