#include "options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

Options Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "cable-impedance");
    return ParseOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ParseOptions, TakesTwoTextsAndTheOptions)
{
    const Options options = Parse({"--guarded", "--separator=,", "207", "68,1"});
    EXPECT_EQ(options.action, Options::Action::Calculate);
    EXPECT_EQ(options.command, Command::Guarded);
    EXPECT_EQ(options.separator, ",");
    EXPECT_EQ(options.inductance, "207");
    EXPECT_EQ(options.capacitance, "68,1");
}

TEST(ParseOptions, NegativeNumbersAreTextsAndDoubleDashEndsOptions)
{
    const Options negative = Parse({"-207", "-.5"});
    EXPECT_EQ(negative.inductance, "-207");
    EXPECT_EQ(negative.capacitance, "-.5");
    EXPECT_EQ(negative.command, Command::Strict);
    EXPECT_FALSE(negative.separator);

    const Options ended = Parse({"--", "--guarded", "-e"});
    EXPECT_EQ(ended.command, Command::Strict);
    EXPECT_EQ(ended.inductance, "--guarded");
    EXPECT_EQ(ended.capacitance, "-e");
}

TEST(ParseOptions, TextsAreTakenAsTheyStand)
{
    const Options options = Parse({" 207 ", ""});
    EXPECT_EQ(options.inductance, " 207 ");
    EXPECT_EQ(options.capacitance, "");
}

TEST(ParseOptions, BatchHelpAndVersion)
{
    EXPECT_EQ(Parse({"--batch", "--separator=."}).action, Options::Action::Batch);
    EXPECT_EQ(Parse({"--help", "--bogus"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, Options::Action::Version);
}

TEST(ParseOptions, WrongUsageThrows)
{
    const std::vector<std::vector<const char*>> wrong = {
        {}, {"207"}, {"207", "68.1", "1"}, {"--frobnicate", "207", "68.1"}, {"-h"}, {"--batch", "207", "68.1"},
    };
    for (const auto& arguments : wrong)
        EXPECT_THROW(Parse(arguments), UsageError) << arguments.size() << " arguments";
}

TEST(ParseOptions, SeparatorIsOneCharacterTheSyntaxDoesNotUse)
{
    for (const char* usable : {".", ",", ";", "_", "'", "\xD9\xAB", "\xE2\x80\xA2", "\xF0\x9F\x98\x80", "\xB7"}) {
        const std::string argument = "--separator=" + std::string(usable);
        EXPECT_EQ(Parse({argument.c_str(), "1", "2"}).separator, usable) << usable;
    }
    const std::vector<std::string> wrong = {
        "",
        "ab",
        "0",
        "7",
        "+",
        "-",
        "E",
        "e",
        " ",
        "\t",
        "\x7F",
        "\xC2\x85",
        "\xD9\xAB\xD9\xAB",
        "\xC0\xAE",
        "\xE0\x80\xAE",
        "\xF0\x80\x80\xAE",
        "\xED\xA0\x80",
        "\xF4\x90\x80\x80",  // overlong, surrogate, too large
    };
    for (const std::string& separator : wrong) {
        const std::string argument = "--separator=" + separator;
        EXPECT_THROW(Parse({argument.c_str(), "1", "2"}), UsageError) << "'" << separator << "'";
    }
}

}  // namespace
