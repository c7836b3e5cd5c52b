// --jobs: the number of a batch's worker threads, in both forms; by default
// one for each core the process may use, as its affinity mask counts them;
// wrong values are usage errors that quote them.
#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif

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

#if defined(__linux__)
// The cores counted are those of the affinity mask: held to one and to two
// of them, the count and the default follow. Other systems have no mask to
// hold the process to.
TEST(JobsOption, DefaultsToTheUsableCores)
{
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int core = 0; core < CPU_SETSIZE && cores.size() < 2; ++core)
        if (CPU_ISSET(core, &all))
            cores.push_back(core);
    for (std::size_t held = 1; held <= cores.size(); ++held) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (std::size_t i = 0; i < held; ++i)
            CPU_SET(cores[i], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        EXPECT_EQ(UsableCores(), held);
        EXPECT_EQ(ParseJobs({"--batch"}).batch.jobs, held);
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(UsableCores(), static_cast<unsigned>(CPU_COUNT(&all)));
    if (cores.size() < 2)
        GTEST_SKIP() << "one usable core: two could not be tried";
}
#endif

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
