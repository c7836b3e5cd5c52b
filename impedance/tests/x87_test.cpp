/*
 * Runs the impedance commands, the number reading and a guarded division under the caller states
 * of kCallerStates, and checks that each state comes back as it was and that the results do not
 * depend on it. The fixture keeps the test runner's own state in normal_, and the tests reinstall
 * it before they compare, so the comparisons do not run under the caller state.
 */
#include <gtest/gtest.h>

#include "impedance/arithmetic.h"
#include "impedance/errors.h"
#include "impedance/impedance.h"
#include "impedance/tests/caller_state.h"
#include "test_support.h"

namespace {

class CallerState : public ::testing::TestWithParam<FpuState> {
protected:
    void SetUp() override { normal_ = CaptureFpuState(); }
    void TearDown() override { InstallFpuState(normal_); }

    // The state is captured after the handler has finished, so it also covers what throwing and
    // unwinding leave behind. threw_ is only ever set here, so a test that runs several commands
    // must reset it in between; lines_ is not emptied between runs either.
    FpuState AfterRunning(void (*command)(std::string_view, std::string_view, TStrings&), const char* inductance,
                          const char* capacitance)
    {
        InstallFpuState(GetParam());
        try {
            command(inductance, capacitance, lines_);
        } catch (const Exception&) {
            threw_ = true;
        }
        const FpuState after = CaptureFpuState();
        InstallFpuState(normal_);
        return after;
    }

    FpuState Expected() const { return AsCaptured(GetParam()); }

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
    // Rounding goes up here (31.62 to 32) and down above (55.13 to 55): a truncating caller mode
    // that leaked in would give 31, an upward one 56.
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
    InstallFpuState(GetParam());
    Extended value;
    // 0.1 has no finite binary expansion, so its last bits would reveal a leaked precision or
    // rounding mode.
    const bool read = TryRead("0.1", value);
    const FpuState after = CaptureFpuState();
    InstallFpuState(normal_);
    EXPECT_TRUE(read);
    EXPECT_EQ(value, Ext(0.1L));
    EXPECT_EQ(after, Expected());
}

TEST_P(CallerState, KeepsAValueOnTheRegisterStack)
{
    // A value computed under the guard and returned on the x87 stack must
    // survive the restoration (its register stays in use).
    InstallFpuState(GetParam());
    const Extended third = [] {
        ArithmeticEnvironment environment;
        return Divide(Ext(1), Ext(3));
    }();
    const FpuState after = CaptureFpuState();
    InstallFpuState(normal_);
    EXPECT_EQ(third, Ext(1.0L / 3.0L));
    EXPECT_EQ(after, Expected());
}

INSTANTIATE_TEST_SUITE_P(X87, CallerState, ::testing::ValuesIn(kCallerStates));

}  // namespace
