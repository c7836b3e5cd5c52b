// The software extended arithmetic against the x87 itself, step by step:
// result bits and the invalid, zero-divide and overflow flags over random
// operands shaped to reach the hard cases (denormals, the range limits, exact
// ties, the edges of double's range, integers near 2^63).
// SOFT_EXTENDED_CASES=N sets the number of cases per step (a long run by hand).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "impedance/soft_extended.h"
#include "impedance/uint128.h"
#include "impedance/x87_layout.h"

namespace {

using soft::Extended;

constexpr std::uint16_t kFaults = soft::kInvalid | soft::kZeroDivide | soft::kOverflow;

long double ToX87(Extended x) { return x87::FromFields(x.signExponent, x.significand); }

Extended FromX87(long double value) { return {x87::Significand(value), x87::SignExponent(value)}; }

// Runs one x87 step with the control word 0x037F (64-bit significand, round
// to nearest even, all masked) and returns the fault flags it raised.
template <typename Step>
std::uint16_t OnX87(Step step)
{
    constexpr std::uint16_t kControl = 0x037F;
    std::uint16_t caller;
    std::uint16_t status;
    asm volatile("fnstcw %0" : "=m"(caller));
    asm volatile("fldcw %0\n\tfnclex" : : "m"(kControl));
    step();
    asm volatile("fnstsw %0" : "=a"(status));
    asm volatile("fnclex\n\tfldcw %0" : : "m"(caller));
    return status & kFaults;
}

struct Outcome {
    Extended value;
    std::int64_t integer = 0;
    std::uint16_t flags = 0;

    bool operator==(const Outcome& o) const
    {
        return value.significand == o.value.significand && value.signExponent == o.value.signExponent &&
            integer == o.integer && flags == o.flags;
    }
};

Outcome X87Multiply(Extended a, Extended b)
{
    long double x = ToX87(a);
    const long double y = ToX87(b);
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fmul %%st(1), %%st" : "+t"(x) : "u"(y)); });
    out.value = FromX87(x);
    return out;
}

Outcome X87Divide(Extended a, Extended b)
{
    long double x = ToX87(a);
    const long double y = ToX87(b);
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fdiv %%st(1), %%st" : "+t"(x) : "u"(y)); });
    out.value = FromX87(x);
    return out;
}

Outcome X87SquareRoot(Extended a, Extended)
{
    long double x = ToX87(a);
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fsqrt" : "+t"(x)); });
    out.value = FromX87(x);
    return out;
}

Outcome X87HoldAsDouble(Extended a, Extended)
{
    const long double x = ToX87(a);
    double held = 0;
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fstl %0" : "=m"(held) : "t"(x)); });
    // Loading a double back is exact and raises none of the three faults.
    long double back;
    asm volatile("fldl %1" : "=t"(back) : "m"(held));
    out.value = FromX87(back);
    return out;
}

Outcome X87RoundToInt64(Extended a, Extended)
{
    const long double x = ToX87(a);
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fistpll %0" : "=m"(out.integer) : "t"(x) : "st"); });
    return out;
}

Outcome X87FromInt64(Extended a, Extended)
{
    const std::int64_t integer = static_cast<std::int64_t>(a.significand);
    long double x;
    Outcome out;
    out.flags = OnX87([&] { asm volatile("fildll %1" : "=t"(x) : "m"(integer)); });
    out.value = FromX87(x);
    return out;
}

// The comparison's result only: its flags are not part of the interface.
Outcome X87IsLess(Extended a, Extended b)
{
    Outcome out;
    out.integer = ToX87(a) < ToX87(b);
    return out;
}

Outcome SoftMultiply(Extended a, Extended b)
{
    Outcome out;
    out.value = soft::Multiply(a, b, out.flags);
    return out;
}

Outcome SoftDivide(Extended a, Extended b)
{
    Outcome out;
    out.value = soft::Divide(a, b, out.flags);
    return out;
}

Outcome SoftSquareRoot(Extended a, Extended)
{
    Outcome out;
    out.value = soft::SquareRoot(a, out.flags);
    return out;
}

Outcome SoftHoldAsDouble(Extended a, Extended)
{
    Outcome out;
    out.value = soft::HoldAsDouble(a, out.flags);
    return out;
}

Outcome SoftRoundToInt64(Extended a, Extended)
{
    Outcome out;
    out.integer = soft::RoundToInt64(a, out.flags);
    return out;
}

Outcome SoftIsLess(Extended a, Extended b)
{
    Outcome out;
    out.integer = soft::IsLess(a, b);
    return out;
}

Outcome SoftFromInt64(Extended a, Extended)
{
    Outcome out;
    out.value = soft::FromInt64(static_cast<std::int64_t>(a.significand));
    return out;
}

// Random operands of the shapes where rounding and range faults hide.
class Operands {
public:
    explicit Operands(std::uint64_t start) : random_(start) {}

    std::uint64_t Bits() { return random_(); }
    unsigned Below(unsigned n) { return static_cast<unsigned>(random_() % n); }

    // A significand: uniform, short (few significant bits: exact results
    // and ties), or close to a power of two from above or below.
    std::uint64_t Significand()
    {
        switch (Below(4)) {
        case 0:
            return Bits();
        case 1:
            return Bits() << Below(64);
        case 2:
            return kTopBit | (Bits() >> (1 + Below(63)));
        default:
            return ~std::uint64_t{0} ^ (Bits() >> (1 + Below(63)));
        }
    }

    // A value of any class with a canonical encoding, its biased exponent
    // near `biased` (0 stands for uniform).
    Extended Value(std::int32_t biased)
    {
        if (biased == 0) {
            // Uniform, or one in eight at an edge of the range (denormals,
            // the largest values, infinities and NaNs).
            constexpr std::int32_t kEdges[] = {0, 4, 0x7FFB, 0x7FFF};
            biased = Below(8) ? static_cast<std::int32_t>(Bits() & 0x7FFF) : kEdges[Below(std::size(kEdges))];
        } else
            biased += static_cast<std::int32_t>(Below(9)) - 4;
        const std::uint16_t sign = (Bits() & 1) ? 0x8000 : 0;
        std::uint64_t m = Significand();
        if (biased <= 0) {
            // A denormal, or zero now and then.
            m = Below(16) == 0 ? 0 : (m & ~kTopBit) >> Below(64);
            biased = 0;
        } else if (biased >= 0x7FFF) {
            // Mostly infinities; some quiet and signalling NaNs.
            m = Below(4) == 0 ? (m | kTopBit) : kTopBit;
            biased = 0x7FFF;
        } else {
            m |= kTopBit;
        }
        return {m, static_cast<std::uint16_t>(sign | biased)};
    }

    Extended Any() { return Value(0); }

    // b such that a op b lands near one of the exponents where the result
    // changes class: overflow, the smallest normal, the smallest denormal.
    Extended Partner(Extended a, bool dividing)
    {
        constexpr std::int32_t kTargets[] = {0x7FFE, 0x7FFF, 1, 0, -63, -64, 16383};
        const std::int32_t target = kTargets[Below(std::size(kTargets))];
        const std::int32_t ea = (a.signExponent & 0x7FFF) - 16383;
        const std::int32_t eb = dividing ? ea - (target - 16383) : (target - 16383) - ea;
        const std::int32_t biased = eb + 16383;
        if (biased < -8 || biased > 0x7FFF + 8)
            return Any();
        return Value(biased <= 0 ? 1 : biased);
    }

    // x for the stores to double: near double's largest values, its
    // smallest normals and denormals, or anywhere.
    Extended ForDouble()
    {
        constexpr std::int32_t kTargets[] = {
            16383 + 1023, 16383 + 1024, 16383 - 1022, 16383 - 1074, 16383 - 1075, 16383 - 1050, 0};
        return Value(kTargets[Below(std::size(kTargets))]);
    }

    // a and b, b odd (then a quotient is never a tie), whose quotient of
    // significands leaves the remainder r of 0, 1, b - 1 or one of the two
    // next to b / 2: the ends of the quotient's exact correction and the
    // two sides of its rounding. For a >= b, a * 2^63 = q * b + r; for a < b,
    // a * 2^64 = q * b + r, with q in [2^63, 2^64) and q = -r / b modulo
    // 2^63 or 2^64. Returns false when neither fits this b and r.
    bool NearTieQuotient(Extended& a, Extended& b)
    {
        constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
        const std::uint64_t d = Below(4) == 0 ? kAllOnes : (Significand() | kTopBit | 1);
        const std::uint64_t remainders[] = {0, 1, d - 1, d / 2, d / 2 + 1};
        const std::uint64_t r = remainders[Below(std::size(remainders))];
        std::uint64_t inverse = d;  // right to 3 bits; each step doubles them
        for (int i = 0; i < 5; ++i)
            inverse *= 2 - d * inverse;
        const std::uint64_t residue = (0 - r) * inverse;
        std::uint64_t n;
        if (const soft::UInt128 p = soft::MultiplyWide(residue, d) + r; (residue >> 63) != 0 && p.Bit(127))
            n = p.high;  // a < b
        else if (const soft::UInt128 p = soft::MultiplyWide(residue | kTopBit, d) + r; !p.Bit(127))
            n = (p >> 63).low;  // a >= b
        else
            return false;
        const std::uint16_t sign = (Bits() & 1) ? 0x8000 : 0;
        a = {n, static_cast<std::uint16_t>(sign | (16383 + static_cast<std::int32_t>(Below(64)) - 32))};
        b = {d, static_cast<std::uint16_t>(16383 + static_cast<std::int32_t>(Below(64)) - 32)};
        return true;
    }

    // x whose root's significand lies next to a rounding tie: x's significand
    // times 2^63 (even exponent) or 2^64 (odd) is n = root^2 + root + c for c
    // of -2, 0 or 2, so that the remainder n - root^2 is root + c and sqrt(n)
    // is root + 1/2 - about (1 - c) / 2^66. n's low 63 or 64 bits are zero
    // when root solves root^2 + root + c = 0 modulo 2^63 or 2^64, found bit
    // by bit (adding 2^i to root changes bit i of the sum only, for i >= 1).
    // Returns false when no such root gives a normal significand.
    bool NearTieRoot(Extended& x)
    {
        const int exponent = static_cast<int>(Below(64)) - 32;
        const int zeros = 63 + (exponent & 1);
        const std::uint64_t c = std::uint64_t{0} + 2 * Below(3) - 2;  // -2, 0 or 2, modulo 2^64
        std::uint64_t root = Bits();
        for (int i = 1; i < zeros; ++i)
            if (((root * root + root + c) >> i) & 1)
                root += std::uint64_t{1} << i;
        for (const std::uint64_t candidate : {root, ~root}) {  // -1 - root solves it too
            const std::uint64_t top = zeros == 63 ? candidate | kTopBit : candidate;
            const soft::UInt128 n = soft::MultiplyWide(top, top) + top + c - (c >> 63 ? soft::UInt128{1, 0} : 0);
            const std::uint64_t significand = (n >> zeros).low;
            if ((top >> 63) != 0 && (significand >> 63) != 0 && (zeros == 64 || !n.Bit(127))) {
                x = {significand, static_cast<std::uint16_t>(16383 + exponent)};
                return true;
            }
        }
        return false;
    }

    // x for the rounding to integers: near 2^63, near 1/2, small halves, or anywhere.
    Extended ForInteger()
    {
        switch (Below(4)) {
        case 0:
            return Value(16383 + 62);
        case 1:
            return Value(16383 - 1);
        case 2: {
            // n + 1/2 for a random n below 2^62: a tie.
            const Extended half = soft::FromInt64(static_cast<std::int64_t>(Bits() >> (2 + Below(60))) * 2 + 1);
            return {half.significand,
                    static_cast<std::uint16_t>((half.signExponent - 1) | ((Bits() & 1) ? 0x8000 : 0))};
        }
        default:
            return Any();
        }
    }

private:
    std::mt19937_64 random_;
};

// The cases per step: 3,000,000, or SOFT_EXTENDED_CASES when it is set. That
// must be a whole number above 0 ("20", "9000000"); anything else ("0", "",
// "-5", "1e6", "lots", beyond 2^64) fails the test and gives 0 cases, so that
// a mistyped long run does not pass having compared nothing.
std::uint64_t CasesPerStep()
{
    const char* text = std::getenv("SOFT_EXTENDED_CASES");
    if (text == nullptr)
        return 3000000;
    char* end = nullptr;
    errno = 0;
    const unsigned long long cases = std::strtoull(text, &end, 10);
    const bool whole = text[0] >= '0' && text[0] <= '9' && *end == '\0' && errno == 0;
    if (!whole || cases == 0) {
        ADD_FAILURE() << "SOFT_EXTENDED_CASES=\"" << text << "\" is not a whole number of cases above 0";
        return 0;
    }
    return cases;
}

std::string Show(Extended x)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", x.signExponent, static_cast<unsigned long long>(x.significand));
    return text;
}

std::string Show(const Outcome& o)
{
    return Show(o.value) + " int " + std::to_string(o.integer) + " flags " + std::to_string(o.flags);
}

using Step = Outcome (*)(Extended, Extended);

// Compares the two steps over the operands `make` gives; reports the first
// few differences by their operands.
template <typename Make>
void ExpectSame(Step x87, Step software, std::uint64_t start, Make make)
{
    Operands operands(start);
    int differences = 0;
    const std::uint64_t cases = CasesPerStep();
    for (std::uint64_t i = 0; i < cases && differences < 10; ++i) {
        Extended a;
        Extended b;
        make(operands, a, b);
        const Outcome expected = x87(a, b);
        const Outcome actual = software(a, b);
        if (!(expected == actual)) {
            ++differences;
            ADD_FAILURE() << "operands " << Show(a) << ", " << Show(b) << ": x87 " << Show(expected) << ", software "
                          << Show(actual);
        }
    }
}

TEST(SoftExtended, MultiplyMatchesTheX87)
{
    ExpectSame(X87Multiply, SoftMultiply, 1, [](Operands& o, Extended& a, Extended& b) {
        a = o.Any();
        b = o.Below(2) ? o.Any() : o.Partner(a, false);
        // Now and then the same value with the other sign (for NaNs: two of
        // one significand).
        if (o.Below(64) == 0)
            b = soft::Negate(a);
    });
}

TEST(SoftExtended, DivideMatchesTheX87)
{
    ExpectSame(X87Divide, SoftDivide, 2, [](Operands& o, Extended& a, Extended& b) {
        a = o.Any();
        b = o.Below(2) ? o.Any() : o.Partner(a, true);
    });
}

TEST(SoftExtended, SquareRootMatchesTheX87)
{
    // Squares of short significands have exact roots.
    ExpectSame(X87SquareRoot, SoftSquareRoot, 3, [](Operands& o, Extended& a, Extended&) {
        a = o.Any();
        if (o.Below(4) == 0) {
            std::uint16_t flags = 0;
            const Extended root{(o.Bits() | kTopBit) >> o.Below(64) << 32 | kTopBit, a.signExponent};
            a = soft::Multiply(root, root, flags);
        }
    });
}

TEST(SoftExtended, DivideNearTiesMatchesTheX87)
{
    ExpectSame(X87Divide, SoftDivide, 8, [](Operands& o, Extended& a, Extended& b) {
        while (!o.NearTieQuotient(a, b)) {}
    });
}

TEST(SoftExtended, SquareRootNearTiesMatchesTheX87)
{
    ExpectSame(X87SquareRoot, SoftSquareRoot, 9, [](Operands& o, Extended& a, Extended&) {
        while (!o.NearTieRoot(a)) {}
    });
}

// The edges of the short paths for normal operands, each against the x87:
// where a rounding carries into the next exponent or out of the range, and
// the first operands past each path's range.
TEST(SoftExtended, ShortPathEdgesMatchTheX87)
{
    struct Case {
        const char* step;
        Step x87;
        Step software;
        Extended a;
        Extended b;
    };
    constexpr std::uint64_t kOnes = ~std::uint64_t{0};
    const Case cases[] = {
        // The top two double exponents: a carry to the top one, then beyond.
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {kOnes, 0x43FD}, {}},
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {kOnes, 0x43FE}, {}},
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {0xFFFFFFFFFFFFF3FF, 0xC3FE}, {}},
        // The lowest normal double exponent: ties either way, and just below it.
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {0x8000000000000400, 0x3C01}, {}},
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {0x8000000000000C00, 0xBC01}, {}},
        {"hold", X87HoldAsDouble, SoftHoldAsDouble, {kOnes, 0x3C00}, {}},
        // Ties, 2^61 <= |x| < 2^62 (the short path's top) and 2^62 (past it), 1/2.
        {"int", X87RoundToInt64, SoftRoundToInt64, {0xC000000000000000, 0x3FFF}, {}},
        {"int", X87RoundToInt64, SoftRoundToInt64, {0xA000000000000000, 0xC000}, {}},
        {"int", X87RoundToInt64, SoftRoundToInt64, {kOnes, 0x403C}, {}},
        {"int", X87RoundToInt64, SoftRoundToInt64, {kOnes, 0x403D}, {}},
        {"int", X87RoundToInt64, SoftRoundToInt64, {0x8000000000000000, 0xBFFE}, {}},
        // All-ones significands, results at the top of the range and past it.
        {"mul", X87Multiply, SoftMultiply, {kOnes, 0x3FFF}, {kOnes, 0x3FFF}},
        {"mul", X87Multiply, SoftMultiply, {0x8000000000000001, 0x3FFF}, {kOnes - 1, 0x3FFF}},  // 2 - 2^-126: carries
        {"mul", X87Multiply, SoftMultiply, {kOnes, 0x7FFE}, {0x8000000000000001, 0x3FFF}},
        {"mul", X87Multiply, SoftMultiply, {kOnes, 0x3FFF}, {0x8000000000000001, 0x0001}},
        {"div", X87Divide, SoftDivide, {kOnes, 0x3FFF}, {kOnes, 0x3FFF}},
        {"div", X87Divide, SoftDivide, {0x8000000000000000, 0x3FFF}, {kOnes, 0x3FFF}},
        {"div", X87Divide, SoftDivide, {kOnes - 1, 0x3FFF}, {kOnes, 0x3FFF}},
        {"div", X87Divide, SoftDivide, {kOnes, 0x7FFE}, {kOnes, 0x3FFE}},
        {"div", X87Divide, SoftDivide, {0x8000000000000000, 0x0001}, {kOnes, 0x3FFF}},
        {"sqrt", X87SquareRoot, SoftSquareRoot, {kOnes, 0x3FFF}, {}},
        {"sqrt", X87SquareRoot, SoftSquareRoot, {kOnes, 0x4000}, {}},
        {"sqrt", X87SquareRoot, SoftSquareRoot, {kOnes, 0x7FFE}, {}},
        {"sqrt", X87SquareRoot, SoftSquareRoot, {0x8000000000000000, 0x0001}, {}},
        {"sqrt", X87SquareRoot, SoftSquareRoot, {1, 0x0000}, {}},
    };
    for (const Case& c : cases) {
        const Outcome expected = c.x87(c.a, c.b);
        const Outcome actual = c.software(c.a, c.b);
        EXPECT_TRUE(expected == actual) << c.step << " " << Show(c.a) << ", " << Show(c.b) << ": x87 " << Show(expected)
                                        << ", software " << Show(actual);
    }
}

TEST(SoftExtended, HoldAsDoubleMatchesTheX87)
{
    ExpectSame(X87HoldAsDouble, SoftHoldAsDouble, 4, [](Operands& o, Extended& a, Extended&) { a = o.ForDouble(); });
}

TEST(SoftExtended, RoundToInt64MatchesTheX87)
{
    ExpectSame(X87RoundToInt64, SoftRoundToInt64, 5, [](Operands& o, Extended& a, Extended&) { a = o.ForInteger(); });
}

TEST(SoftExtended, IsLessMatchesTheX87)
{
    // Pairs of one exponent, of one value, of opposite signs, zeros.
    ExpectSame(X87IsLess, SoftIsLess, 7, [](Operands& o, Extended& a, Extended& b) {
        a = o.Any();
        b = o.Any();
        switch (o.Below(4)) {
        case 0:
            b.signExponent = a.signExponent;
            break;
        case 1:
            b = o.Below(2) ? a : soft::Negate(a);
            break;
        default:
            break;
        }
    });
}

TEST(SoftExtended, FromInt64MatchesTheX87)
{
    // The integer rides in the significand field of the first operand.
    ExpectSame(X87FromInt64, SoftFromInt64, 6, [](Operands& o, Extended& a, Extended&) {
        a.significand = o.Bits() >> o.Below(64);
        if (o.Below(2))
            a.significand = 0 - a.significand;
    });
}

}  // namespace
