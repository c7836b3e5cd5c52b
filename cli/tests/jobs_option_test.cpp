// --jobs: the number of a batch's worker threads, in both forms; by default
// one for each core the process may use; wrong values are usage errors that
// quote them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch_workers.h"
#include "options.h"

namespace {

Options ParseJobs(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "cable-impedance");
    return ParseOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(JobsOption, TakesACountInBothForms)
{
    EXPECT_EQ(ParseJobs({"--batch", "--jobs=1"}).batch.jobs, 1u);
    EXPECT_EQ(ParseJobs({"--batch", "--jobs", "3"}).batch.jobs, 3u);
    EXPECT_EQ(ParseJobs({"--jobs=256", "--batch"}).batch.jobs, 256u);
}

TEST(JobsOption, DefaultsToTheUsableCores)
{
    EXPECT_GE(UsableCores(), 1u);
    EXPECT_EQ(ParseJobs({"--batch"}).batch.jobs, UsableCores());
}

TEST(JobsOption, WrongValuesAreUsageErrors)
{
    struct Case {
        std::vector<const char*> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{"--batch", "--jobs=0"}, "--jobs takes a number of threads from 1 to 256, not '0'"},
        {{"--batch", "--jobs=257"}, "--jobs takes a number of threads from 1 to 256, not '257'"},
        {{"--batch", "--jobs=-2"}, "--jobs takes a number of threads from 1 to 256, not '-2'"},
        {{"--batch", "--jobs=2x"}, "--jobs takes a number of threads from 1 to 256, not '2x'"},
        {{"--batch", "--jobs="}, "--jobs takes a number of threads from 1 to 256, not ''"},
        {{"--batch", "--jobs=\t"}, "--jobs takes a number of threads from 1 to 256, not '\\t'"},
        {{"--batch", "--jobs"}, "--jobs needs a value"},
        {{"--jobs=2", "207", "68.1"}, "--jobs applies to --batch only"},
    };
    for (const Case& wrong : cases) {
        try {
            ParseJobs(wrong.arguments);
            ADD_FAILURE() << "no usage error: " << wrong.message;
        } catch (const UsageError& error) {
            EXPECT_STREQ(error.what(), wrong.message);
        }
    }
}

}  // namespace
