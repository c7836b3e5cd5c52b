// The checked steps of arithmetic.h, whichever implementation is built: the
// faults that become failures, and the roundings the commands rely on.
// (The software arithmetic is checked against the x87 bit for bit in
// soft_extended_test.cpp.)
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "impedance/arithmetic.h"
#include "impedance/errors.h"
#include "impedance/scale_factors.h"
#include "test_support.h"

namespace {

TEST(ArithmeticSteps, StoredScaleFactorsEqualTheFormedPowers)
{
    ArithmeticEnvironment environment;
    EXPECT_EQ(IntPower(Ext(10), -9), kNanoScale);
    EXPECT_EQ(IntPower(Ext(10), -12), kPicoScale);
    EXPECT_EQ(IntPower(Ext(10), 9), Ext(1e9L));
    EXPECT_EQ(IntPower(Ext(10), 12), Ext(1e12L));
    EXPECT_EQ(kNanoScale, Ext(1e-9L));
    EXPECT_EQ(kPicoScale, Ext(1e-12L));
}

TEST(ArithmeticSteps, FaultsBecomeFailures)
{
    ArithmeticEnvironment environment;
    const Extended largest = Ext(0x1.fffffffffffffffep16383L);
    const Extended smallestNormal = Ext(0x1p-16382L);
    EXPECT_THROW(Divide(Ext(5), Ext(0)), EZeroDivide);
    EXPECT_THROW(Divide(Ext(0), Ext(0)), EInvalidOp);
    EXPECT_THROW(SquareRoot(Ext(-1)), EInvalidOp);
    EXPECT_THROW(Multiply(largest, Ext(2)), EOverflow);
    EXPECT_THROW(IntPower(Ext(10), 5000), EOverflow);
    EXPECT_THROW(HoldAsDouble(Ext(1e309L)), EOverflow);
    EXPECT_THROW(RoundToInt64(Ext(0x1p63L)), EInvalidOp);
    EXPECT_THROW(RoundToInt64(Ext(-0x1p64L)), EInvalidOp);
    // Underflow, denormals and inexact results pass, and a failure leaves no
    // flag behind for the next step.
    EXPECT_EQ(Multiply(smallestNormal, smallestNormal), Ext(0));
    EXPECT_EQ(Divide(Ext(1), Ext(3)), Ext(1.0L / 3.0L));
    EXPECT_EQ(SquareRoot(Ext(-0.0L)), Ext(-0.0L));
    EXPECT_EQ(Multiply(smallestNormal, Ext(0x1p-10L)), Ext(0x1p-16392L));  // a denormal
}

TEST(ArithmeticSteps, HoldAsDoubleRoundsTo53Bits)
{
    ArithmeticEnvironment environment;
    EXPECT_EQ(HoldAsDouble(Ext(1 + 0x1p-53L)), Ext(1));  // a tie, to even
    EXPECT_EQ(HoldAsDouble(Ext(1 + 0x3p-54L)), Ext(1 + 0x1p-52L));
    EXPECT_EQ(HoldAsDouble(Ext(68.1L)), Ext(static_cast<long double>(68.1)));
    EXPECT_EQ(HoldAsDouble(Ext(1e-320L)), Ext(static_cast<long double>(1e-320)));  // a denormal double
    EXPECT_EQ(HoldAsDouble(Ext(1e-330L)), Ext(0));
}

TEST(ArithmeticSteps, RoundingTiesToEven)
{
    ArithmeticEnvironment environment;
    EXPECT_EQ(RoundToInt64(Ext(2.5L)), 2);
    EXPECT_EQ(RoundToInt64(Ext(5.5L)), 6);
    EXPECT_EQ(RoundToInt64(Ext(0.5L)), 0);
    EXPECT_EQ(RoundToInt64(Ext(-2.5L)), -2);
    EXPECT_EQ(RoundToInt64(Ext(55.1329989851134L)), 55);
    EXPECT_EQ(RoundToInt64(Ext(0x1p63L - 1)), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(RoundToInt64(Ext(-0x1p63L)), std::numeric_limits<std::int64_t>::min());
}

TEST(ArithmeticSteps, RawStepsKeepTheirFaultsUntilCleared)
{
    // What a caller that reads the flags once after several steps relies on.
    ArithmeticEnvironment environment;
    arithmetic::ClearFaults();
    EXPECT_EQ(arithmetic::Faults(), 0);
    arithmetic::RawDivide(Ext(5), Ext(0));
    arithmetic::RawMultiply(Ext(2), Ext(3));
    EXPECT_EQ(arithmetic::Faults(), arithmetic::kZeroDivide);
    arithmetic::RawSquareRoot(Ext(-1));
    EXPECT_EQ(arithmetic::Faults(), arithmetic::kZeroDivide | arithmetic::kInvalid);
    arithmetic::ClearFaults();
    EXPECT_EQ(arithmetic::Faults(), 0);
    EXPECT_EQ(arithmetic::RawRoundToInt64(Ext(0x1p64L)), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(arithmetic::Faults(), arithmetic::kInvalid);
    arithmetic::ClearFaults();
}

TEST(ArithmeticSteps, ValuesFromIntegersAndBits)
{
    EXPECT_EQ(Extended::FromInt64(-3), Ext(-3));
    EXPECT_EQ(Extended::FromInt64(std::numeric_limits<std::int64_t>::min()), Ext(-0x1p63L));
    EXPECT_EQ(Extended::FromBits(0x3FFF, 0xC000000000000000u), Ext(1.5L));
    EXPECT_EQ(-Ext(2), Ext(-2));
    EXPECT_TRUE(IsZero(Ext(-0.0L)));
    EXPECT_FALSE(IsZero(Ext(0x1p-16445L)));
}

}  // namespace
