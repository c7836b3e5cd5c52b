// The batch under the caller's x87 and SSE state: whatever precision,
// rounding and flags the caller left, the batch writes the usual lines, on its
// fast rows and through the commands alike, and gives that state back, also
// when a row fails and when reading or writing fails in the middle. A read
// that fails in the middle of a line leaves that line without a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>

#include "batch.h"
#include "cli/tests/memory_stream.h"
#include "impedance/tests/caller_state.h"
#include "impedance/tests/test_support.h"

namespace {

struct BatchRun {
    std::optional<bool> allComputed;  // none: the batch threw StreamError
    std::string output;
    FpuState after;
};

// Each caller state on one thread and on two workers, which start with the
// caller's state as their own.
class BatchCallerState : public testing::TestWithParam<std::tuple<FpuState, unsigned>> {
protected:
    void SetUp() override { normal_ = CaptureFpuState(); }
    void TearDown() override { InstallFpuState(normal_); }

    // Runs the batch on `input` under `state`; reading fails after
    // `inputFailsAfter` bytes (only once with `inputFailsOnce`), writing
    // after `outputFailsAfter`.
    BatchRun RunUnder(const FpuState& state, Calculation command, const std::string& input,
                      std::size_t inputFailsAfter = kNeverFails, std::size_t outputFailsAfter = kNeverFails,
                      bool inputFailsOnce = false)
    {
        MemoryInput in(input, inputFailsAfter, inputFailsOnce);
        MemoryOutput out(outputFailsAfter);
        BatchOptions options;
        options.command = command;
        options.jobs = std::get<1>(GetParam());
        BatchRun run;
        InstallFpuState(state);
        try {
            run.allComputed = RunBatch(options, {{in.File(), "stdin"}}, out.File());
        } catch (const StreamError&) {
        }
        run.after = CaptureFpuState();
        InstallFpuState(normal_);
        run.output = out.Written();
        return run;
    }

    static const FpuState& State() { return std::get<0>(GetParam()); }

    FpuState normal_;
    SeparatorScope separator_{"."};
};

// Fast rows (plain decimals), a failing row among them, and rows that only
// the commands take. The 18-digit step of "10 0.3789117" decides its last
// digit, so a caller's rounding or precision that reached it would show.
const std::string kRows = "207\t68.1\n100\t100\n5\t0\n10\t0.3789117\n1e30\t1e-20\n207\tx\n0,5\t2\n";

TEST_P(BatchCallerState, RowsThatAllComputeAreReportedSo)
{
    for (const Calculation command : {Calculation::Strict, Calculation::Guarded}) {
        const BatchRun run = RunUnder(State(), command, "207\t68.1\n10\t0.3789117\n1e3\t1e-1\n");
        EXPECT_EQ(run.allComputed, true);
        EXPECT_EQ(run.after, AsCaptured(State()));
        EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 3);
    }
}

TEST_P(BatchCallerState, StrictRowsAreTheUsualAndTheStateIsGivenBack)
{
    const BatchRun run = RunUnder(State(), Calculation::Strict, kRows);
    EXPECT_EQ(run.allComputed, false);
    EXPECT_EQ(run.after, AsCaptured(State()));
    EXPECT_EQ(run.output,
              "55.1329989851134\tRound - 55 Ohm\n"
              "31.6227766016838\tRound - 32 Ohm\n"
              "error: Floating point division by zero.\n"
              "162.454218095039\tRound - 162 Ohm\n"
              "3.16227766016838E26\terror: Invalid floating point operation.\n"
              "error: 'x' is not a valid floating point value.\n"
              "error: '0,5' is not a valid floating point value.\n");
}

TEST_P(BatchCallerState, GuardedRowsAreTheUsualAndTheStateIsGivenBack)
{
    const BatchRun run = RunUnder(State(), Calculation::Guarded, kRows);
    EXPECT_EQ(run.allComputed, false);
    EXPECT_EQ(run.after, AsCaptured(State()));
    EXPECT_EQ(run.output,
              "Square Root: 55.1329989851134\tRounded Value: 55 Ohm\n"
              "Square Root: 31.6227766016838\tRounded Value: 32 Ohm\n"
              "Error: Division by zero\n"
              "Square Root: 162.454218095039\tRounded Value: 162 Ohm\n"
              "Square Root: 3.16227766016838E26\terror: Invalid floating point operation.\n"
              "Error: Division by zero\n"
              "Square Root: 0\tRounded Value: 0 Ohm\n");
}

struct MidBatchFailure {
    const char* name;
    std::string input;
    std::size_t inputFailsAfter;
    std::size_t outputFailsAfter;
    std::optional<std::size_t> linesWritten;  // where the failure fixes it
    bool inputFailsOnce = false;
};

std::string Repeated(const std::string& text, std::size_t times)
{
    std::string all;
    for (std::size_t i = 0; i < times; ++i)
        all += text;
    return all;
}

// Fast rows with failing ones among them, more than one block of output.
const std::string kManyRows = Repeated("207\t68.1\n5\t0\n", 6000);

const MidBatchFailure kMidBatchFailures[] = {
    // The first full block of output cannot be written: the batch stops
    // between blocks.
    {"WritingABlockFails", kManyRows, kNeverFails, 0, 0},
    // A later block cannot be written.
    {"WritingALaterBlockFails", kManyRows, kNeverFails, 70000, std::nullopt},
    // A row longer than a block (its message quotes the whole text) cannot
    // be written: the batch stops in the middle of a block of rows.
    {"WritingALongRowFails", "207\t68.1\n" + std::string(70000, '7') + "x\t1\n207\t68.1\n", kNeverFails, 0, 0},
    // Reading fails after the first block, at a line's end: each line read
    // has its row.
    {"ReadingFails", kManyRows, 13 * 5100, kNeverFails, 2 * 5100},
    // Reading fails in the middle of a line ("207\t68" of "207\t68.1"): the
    // rows before it are written, the cut-off line gets none, in the first
    // block and after it.
    {"ReadingFailsMidLine", "207\t68.1\n5\t0\n207\t68.1\n", 13 + 6, kNeverFails, 2},
    {"ReadingFailsMidLineAfterABlock", kManyRows, 13 * 5100 + 6, kNeverFails, 2 * 5100},
    // A line that runs past the block, cut off.
    {"ReadingFailsInALongLine", "5\t0\n" + std::string(70000, '1') + "\t1\n", 4 + 69000, kNeverFails, 1},
    // A read that fails once, and then delivers again: still a failure,
    // and the line it cut off still gets no row.
    {"ReadingFailsOnceMidLine", "207\t68.1\n5\t0\n207\t68.1\n", 13 + 6, kNeverFails, 2, true},
    {"ReadingFailsOnceInALongLine", "5\t0\n" + std::string(70000, '1') + "\t1\n", 4 + 69000, kNeverFails, 1, true},
};

TEST_P(BatchCallerState, AFailureInTheMiddleGivesTheStateBack)
{
    for (const MidBatchFailure& failure : kMidBatchFailures) {
        SCOPED_TRACE(failure.name);
        for (const Calculation command : {Calculation::Strict, Calculation::Guarded}) {
            const BatchRun run = RunUnder(State(), command, failure.input, failure.inputFailsAfter,
                                          failure.outputFailsAfter, failure.inputFailsOnce);
            EXPECT_EQ(run.allComputed, std::nullopt) << "a failed read or write throws StreamError";
            EXPECT_EQ(run.after, AsCaptured(State()));
            EXPECT_TRUE(run.output.empty() || run.output.back() == '\n');
            if (failure.linesWritten) {
                EXPECT_EQ(static_cast<std::size_t>(std::count(run.output.begin(), run.output.end(), '\n')),
                          *failure.linesWritten);
            }
            // What was written is what the usual state writes.
            const BatchRun usual = RunUnder(normal_, command, failure.input, failure.inputFailsAfter,
                                            failure.outputFailsAfter, failure.inputFailsOnce);
            EXPECT_EQ(usual.allComputed, std::nullopt);
            EXPECT_EQ(run.output, usual.output);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(X87, BatchCallerState,
                         testing::Combine(testing::ValuesIn(kCallerStates), testing::Values(1u, 2u)));

}  // namespace
