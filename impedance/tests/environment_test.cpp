/*
 * Raises each of three arithmetic faults under one guard, then nests a second guard to check that
 * it hides the raised flag while alive and restores it on destruction.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "impedance/arithmetic.h"
#include "impedance/x87_format.h"

namespace {

struct RaisedFault {
    const char* name;
    std::uint16_t flag;
    Extended (*raise)();
};

const RaisedFault kRaisedFaults[] = {
    {"invalid", arithmetic::kInvalid, [] { return arithmetic::RawSquareRoot(Extended::FromInt64(-1)); }},
    {"zero divide", arithmetic::kZeroDivide, [] { return arithmetic::RawDivide(Extended::FromInt64(1), Extended()); }},
    {"overflow", arithmetic::kOverflow,
     [] {
         // One below the all-ones exponent, which x87 keeps for infinities and NaNs, with every
         // significand bit set: the largest finite value, so its square overflows.
         const Extended largest = Extended::FromBits(static_cast<std::uint16_t>(kExponentMask - 1), ~std::uint64_t{0});
         return arithmetic::RawMultiply(largest, largest);
     }},
};

// A fresh guard starts with no fault flag, whatever its caller left raised,
// and gives the caller's flags back when it ends.
TEST(ArithmeticEnvironment, StartsWithNoFaultAndGivesTheCallersBack)
{
    for (const RaisedFault& fault : kRaisedFaults) {
        ArithmeticEnvironment caller;
        fault.raise();
        // Were nothing raised here, the zero check under the inner guard would prove nothing.
        ASSERT_EQ(arithmetic::Faults(), fault.flag) << fault.name;
        {
            // Ends at the closing brace, so its destructor runs before the last comparison.
            ArithmeticEnvironment fresh;
            EXPECT_EQ(arithmetic::Faults(), 0) << fault.name;
        }
        EXPECT_EQ(arithmetic::Faults(), fault.flag) << fault.name;
    }
}

}  // namespace
