#include "options.h"

#include <gtest/gtest.h>

#include <string>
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
    EXPECT_EQ(Parse({"-h"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, Options::Action::Version);
    EXPECT_EQ(Parse({"-V"}).action, Options::Action::Version);
}

TEST(ParseOptions, BatchTakesFilesAndItsOptionsInBothForms)
{
    const Options options = Parse({"--batch", "--guarded", "--separator", ",", "--delimiter", ";", "--header",
                                   "--columns", "2,3", "--output", "json", "a.csv", "-", "b.csv"});
    EXPECT_EQ(options.separator, ",");
    EXPECT_EQ(options.batch.command, Command::Guarded);
    EXPECT_EQ(options.batch.delimiter, ';');
    EXPECT_TRUE(options.batch.delimiterGiven);
    EXPECT_TRUE(options.batch.header);
    ASSERT_TRUE(options.batch.columns);
    EXPECT_EQ(options.batch.columns->inductance, 1u);
    EXPECT_EQ(options.batch.columns->capacitance, 2u);
    EXPECT_EQ(options.batch.output, OutputFormat::Json);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.csv", "-", "b.csv"}));

    const Options equals = Parse({"--batch", "--separator=.", "--delimiter=,", "--columns=3,1", "--output=tsv"});
    EXPECT_EQ(equals.separator, ".");
    EXPECT_EQ(equals.batch.delimiter, ',');
    EXPECT_EQ(equals.batch.columns->inductance, 2u);
    EXPECT_EQ(equals.batch.columns->capacitance, 0u);
    EXPECT_EQ(equals.batch.output, OutputFormat::Tsv);
    EXPECT_TRUE(equals.files.empty());

    const Options defaults = Parse({"--batch"});
    EXPECT_EQ(defaults.batch.delimiter, '\t');
    EXPECT_FALSE(defaults.batch.delimiterGiven);
    EXPECT_FALSE(defaults.batch.header);
    EXPECT_FALSE(defaults.batch.columns);
    EXPECT_EQ(defaults.batch.output, OutputFormat::Lines);
}

TEST(ParseOptions, WrongUsageThrows)
{
    const std::vector<std::vector<const char*>> wrong = {
        {},
        {"207"},
        {"207", "68.1", "1"},
        {"--frobnicate", "207", "68.1"},
        {"--separator"},
        {"--batch", "--output=xml"},
        {"--batch", "--output"},
        {"--batch", "--columns=0,2"},
        {"--batch", "--columns=1"},
        {"--batch", "--columns=1,x"},
        {"--batch", "--columns=,2"},
        {"--batch", "--delimiter=|"},
        {"--batch", "--delimiter=,,"},
        {"--header", "207", "68.1"},
        {"--output=csv", "207", "68.1"},
    };
    for (const auto& arguments : wrong) {
        std::string line;
        for (const char* argument : arguments)
            line += std::string(argument) + " ";
        EXPECT_THROW(Parse(arguments), UsageError) << line;
    }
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
        "\\",  // the escape character of batch output
        "\xC2\xA0",  // invisible: no-break space, zero width space, byte order mark
        "\xE2\x80\x8B",
        "\xEF\xBB\xBF",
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
