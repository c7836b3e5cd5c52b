#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "impedance/arithmetic.h"
#include "impedance/errors.h"
#include "impedance/impedance.h"
#include "impedance/numbers.h"
#include "test_support.h"

namespace {

// The floating-point state a caller can observe.
struct FpuState {
    std::uint16_t control = 0;
    std::uint16_t flags = 0;
    std::uint32_t mxcsr = 0;

    bool operator==(const FpuState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FpuState& s)
{
    return out << std::hex << "control 0x" << s.control << ", flags 0x" << s.flags << ", mxcsr 0x" << s.mxcsr
               << std::dec;
}

FpuState Capture()
{
    FpuState state;
    std::uint16_t status;
    asm volatile("fnstcw %0" : "=m"(state.control));
    asm volatile("fnstsw %0" : "=m"(status));
    state.flags = status & 0x3F;
#if defined(__SSE__)
    asm volatile("stmxcsr %0" : "=m"(state.mxcsr));
#endif
    return state;
}

void Install(const FpuState& state)
{
    std::uint32_t image[7];
    asm volatile("fnstenv %0" : "=m"(image));
    image[0] = (image[0] & 0xFFFF0000u) | state.control;
    image[1] = (image[1] & ~0x3Fu) | state.flags;
    asm volatile("fldenv %0" : : "m"(image));
#if defined(__SSE__)
    asm volatile("ldmxcsr %0" : : "m"(state.mxcsr));
#endif
}

// Caller states the guard must give back: unusual ones (rounding down or up,
// 53- or 24-bit precision, flags raised, SSE rounding changed) and the usual
// one, each way through its restoring code.
const FpuState kCallerStates[] = {
    {0x067F, 0x21, 0x5F81},  // round down, 53 bits, invalid and inexact raised
    {0x087F, 0x00, 0x3F80},  // round up, 24 bits, no flags
    {0x037F, 0x00, 0x1F80},  // the usual: nothing to load or restore but our flags
    {0x037F, 0x10, 0x1F80},  // the usual with underflow raised
};

class CallerState : public ::testing::TestWithParam<FpuState> {
protected:
    void SetUp() override { normal_ = Capture(); }
    void TearDown() override { Install(normal_); }

    FpuState AfterRunning(void (*command)(std::string_view, std::string_view, TStrings&), const char* inductance,
                          const char* capacitance)
    {
        Install(GetParam());
        try {
            command(inductance, capacitance, lines_);
        } catch (const Exception&) {
            threw_ = true;
        }
        const FpuState after = Capture();
        Install(normal_);
        return after;
    }

    FpuState Expected() const
    {
        FpuState expected = GetParam();
#if !defined(__SSE__)
        expected.mxcsr = 0;
#endif
        return expected;
    }

    FpuState normal_;
    TStringList lines_;
    bool threw_ = false;
};

TEST_P(CallerState, RestoredAfterAResult)
{
    EXPECT_EQ(AfterRunning(CalculateImpedance, "207", "68.1"), Expected());
    EXPECT_FALSE(threw_);
    // The caller's precision and rounding did not reach the computation.
    EXPECT_EQ(LinesOf(lines_), (std::vector<std::string>{"55.1329989851134", "Round - 55 Ohm"}));
    EXPECT_EQ(AfterRunning(CalculateImpedanceGuarded, "207", "68.1"), Expected());
    EXPECT_EQ(LinesOf(lines_), (std::vector<std::string>{"Square Root: 55.1329989851134", "Rounded Value: 55 Ohm"}));
    EXPECT_EQ(AfterRunning(CalculateImpedance, "100", "100"), Expected());
    EXPECT_EQ(LinesOf(lines_), (std::vector<std::string>{"31.6227766016838", "Round - 32 Ohm"}));
}

TEST_P(CallerState, RestoredAfterAFailure)
{
    EXPECT_EQ(AfterRunning(CalculateImpedance, "5", "0"), Expected());
    EXPECT_TRUE(threw_);
    threw_ = false;
    EXPECT_EQ(AfterRunning(CalculateImpedance, "207", "x"), Expected());
    EXPECT_TRUE(threw_);
    threw_ = false;
    EXPECT_EQ(AfterRunning(CalculateImpedanceGuarded, "1e30", "1e-20"), Expected());
    EXPECT_TRUE(threw_);
}

TEST_P(CallerState, ReadingIgnoresTheCallersPrecisionAndRounding)
{
    Install(GetParam());
    Extended value;
    const bool read = TryStrToFloat("0.1", value);
    const FpuState after = Capture();
    Install(normal_);
    EXPECT_TRUE(read);
    EXPECT_EQ(value, Ext(0.1L));
    EXPECT_EQ(after, Expected());
}

TEST_P(CallerState, KeepsAValueOnTheRegisterStack)
{
    // A value computed under the guard and returned on the x87 stack must
    // survive the restoration (its register stays in use).
    Install(GetParam());
    const Extended third = [] {
        ArithmeticEnvironment environment;
        return Divide(Ext(1), Ext(3));
    }();
    const FpuState after = Capture();
    Install(normal_);
    EXPECT_EQ(third, Ext(1.0L / 3.0L));
    EXPECT_EQ(after, Expected());
}

INSTANTIATE_TEST_SUITE_P(X87, CallerState, ::testing::ValuesIn(kCallerStates));

}  // namespace
