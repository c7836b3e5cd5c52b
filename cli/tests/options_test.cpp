/*
 * Checks the command line parser by what it returns and by what it throws. The tests hand their
 * arguments to one helper, which builds an argument array as main would get it and returns the
 * parsed options. For wrong usage a second helper wraps the first and turns the thrown error into
 * its message, so tables can pair arguments with the exact text expected. The tests share no state
 * and may run in any order.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

Options Parse(std::vector<const char*> arguments)
{
    // The program's name has to fill the first place. The vector is taken by value, so a braced
    // list can be passed and extended here.
    arguments.insert(arguments.begin(), "cable-impedance");
    // Unlike main's array, this one has no null pointer after its last element: the count alone
    // marks the end.
    return ParseOptions(static_cast<int>(arguments.size()), arguments.data());
}

TEST(ParseOptions, TakesTwoTextsAndTheOptions)
{
    // The comma stays in the text: the result is 68,1 as typed, not a converted number.
    const Options options = Parse({"--guarded", "--separator=,", "207", "68,1"});
    EXPECT_EQ(options.action, Options::Action::Calculate);
    EXPECT_EQ(options.command, Calculation::Guarded);
    EXPECT_EQ(options.separator, ",");
    EXPECT_EQ(options.inductance, "207");
    EXPECT_EQ(options.capacitance, "68,1");
}

TEST(ParseOptions, NegativeNumbersAreTextsAndDoubleDashEndsOptions)
{
    // A leading minus does not make these options, whether a digit or a point follows it.
    const Options negative = Parse({"-207", "-.5"});
    EXPECT_EQ(negative.inductance, "-207");
    EXPECT_EQ(negative.capacitance, "-.5");
    EXPECT_EQ(negative.command, Calculation::Strict);
    EXPECT_FALSE(negative.separator);

    // The double dash is not counted as a text itself, and --guarded after it leaves the
    // calculation Strict.
    const Options ended = Parse({"--", "--guarded", "-e"});
    EXPECT_EQ(ended.command, Calculation::Strict);
    EXPECT_EQ(ended.inductance, "--guarded");
    EXPECT_EQ(ended.capacitance, "-e");
}

TEST(ParseOptions, TextsAreTakenAsTheyStand)
{
    // An empty argument still counts as one of the two texts, and the spaces around 207 are kept.
    const Options options = Parse({" 207 ", ""});
    EXPECT_EQ(options.inductance, " 207 ");
    EXPECT_EQ(options.capacitance, "");
}

TEST(ParseOptions, BatchHelpAndVersion)
{
    EXPECT_EQ(Parse({"--batch", "--separator=."}).action, Options::Action::Batch);
    // Help given first wins over the unknown option after it, which would otherwise be a usage
    // error.
    EXPECT_EQ(Parse({"--help", "--bogus"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"-h"}).action, Options::Action::Help);
    EXPECT_EQ(Parse({"--version"}).action, Options::Action::Version);
    EXPECT_EQ(Parse({"-V"}).action, Options::Action::Version);
}

TEST(ParseOptions, BatchTakesFilesAndItsOptionsInBothForms)
{
    // Columns count from 1 on the command line and from 0 in the options, so 2,3 is stored as 1
    // and 2. The dash stays in its place among the files.
    const Options options = Parse({"--batch", "--guarded", "--separator", ",", "--delimiter", ";", "--header",
                                   "--columns", "2,3", "--output", "json", "a.csv", "-", "b.csv"});
    EXPECT_EQ(options.separator, ",");
    EXPECT_EQ(options.batch.command, Calculation::Guarded);
    EXPECT_EQ(options.batch.delimiter, ';');
    EXPECT_TRUE(options.batch.delimiterGiven);
    EXPECT_TRUE(options.batch.header);
    // An assertion that ends the test, because the next lines dereference the optional.
    ASSERT_TRUE(options.batch.columns);
    EXPECT_EQ(options.batch.columns->inductance, 1u);
    EXPECT_EQ(options.batch.columns->capacitance, 2u);
    EXPECT_EQ(options.batch.output, OutputFormat::Json);
    EXPECT_EQ(options.files, (std::vector<std::string>{"a.csv", "-", "b.csv"}));

    // The first number is the inductance's column even when it is the larger: 3,1 is stored as 2
    // and 0.
    const Options equals = Parse({"--batch", "--separator=.", "--delimiter=,", "--columns=3,1", "--output=tsv"});
    EXPECT_EQ(equals.separator, ".");
    EXPECT_EQ(equals.batch.delimiter, ',');
    EXPECT_EQ(equals.batch.columns->inductance, 2u);
    EXPECT_EQ(equals.batch.columns->capacitance, 0u);
    EXPECT_EQ(equals.batch.output, OutputFormat::Tsv);
    EXPECT_TRUE(equals.files.empty());

    // A TAB written as the shell passes '\t'.
    EXPECT_EQ(Parse({"--batch", "--delimiter", "\\t"}).batch.delimiter, '\t');
    // Here the argument holds a real TAB byte; the case above passes two characters, a backslash
    // and a t.
    EXPECT_EQ(Parse({"--batch", "--delimiter=\t"}).batch.delimiter, '\t');

    // The default delimiter is TAB too, so delimiterGiven is what tells a default from a TAB that
    // was asked for.
    const Options defaults = Parse({"--batch"});
    EXPECT_EQ(defaults.batch.delimiter, '\t');
    EXPECT_FALSE(defaults.batch.delimiterGiven);
    EXPECT_FALSE(defaults.batch.header);
    EXPECT_FALSE(defaults.batch.columns);
    EXPECT_EQ(defaults.batch.output, OutputFormat::Lines);
}

// The message of the UsageError that parsing `arguments` throws; fails the
// test when parsing throws none.
std::string UsageMessage(std::vector<const char*> arguments)
{
    try {
        Parse(std::move(arguments));
    } catch (const UsageError& error) {
        return error.what();
    }
    // FAIL would not compile here, as it returns without a value. This records the failure and
    // lets the caller's table go on.
    ADD_FAILURE() << "no UsageError";
    return "";
}

TEST(ParseOptions, WrongUsageThrowsWithWhatIsWrong)
{
    // Both prefixes are completed by the rows; this one ends in an open quote, so a row adds the
    // refused value and the closing quote.
    const std::string columns = "--columns takes two column numbers from 1, such as 2,3, not '";
    const std::string texts = "expected two texts, INDUCTANCE and CAPACITANCE, got ";
    const std::vector<std::pair<std::vector<const char*>, std::string>> wrong = {
        {{}, texts + "0"},
        {{"207"}, texts + "1"},
        {{"207", "68.1", "1"}, texts + "3"},
        {{"--frobnicate", "207", "68.1"}, "unknown option '--frobnicate'"},
        {{"--separator"}, "--separator needs a value"},
        {{"--batch", "--output=xml"}, "--output takes lines, tsv, csv or json, not 'xml'"},
        {{"--batch", "--output"}, "--output needs a value"},
        {{"--batch", "--columns=0,2"}, columns + "0,2'"},
        {{"--batch", "--columns=1"}, columns + "1'"},
        {{"--batch", "--columns=1,x"}, columns + "1,x'"},
        {{"--batch", "--columns=,2"}, columns + ",2'"},
        {{"--batch", "--columns=2,2"}, "--columns takes two different columns, not '2,2'"},
        {{"--batch", "--delimiter=|"}, "--delimiter takes TAB, ',' or ';', not '|'"},
        {{"--batch", "--delimiter=,,"}, "--delimiter takes TAB, ',' or ';', not ',,'"},
        {{"--header", "207", "68.1"}, "--header applies to --batch only"},
        {{"--output=csv", "207", "68.1"}, "--output applies to --batch only"},
    };
    for (const auto& [arguments, message] : wrong) {
        std::string line;
        for (const char* argument : arguments)
            line += std::string(argument) + " ";
        EXPECT_EQ(UsageMessage(arguments), message) << line;
    }
}

TEST(ParseOptions, SeparatorIsOneCharacterTheSyntaxDoesNotUse)
{
    // One character may take one to four bytes. The last entry, a lone byte that is not valid
    // UTF-8, is accepted as one character as well.
    for (const char* usable : {".", ",", ";", "_", "'", "\xD9\xAB", "\xE2\x80\xA2", "\xF0\x9F\x98\x80", "\xB7"}) {
        // A named string keeps the bytes alive while Parse reads them through c_str().
        const std::string argument = "--separator=" + std::string(usable);
        EXPECT_EQ(Parse({argument.c_str(), "1", "2"}).separator, usable) << usable;
    }
    // Each refused separator, and as the message quotes it (invisible ones
    // escaped).
    const std::vector<std::pair<std::string, std::string>> wrong = {
        {"", ""},
        {"ab", "ab"},
        {"0", "0"},
        {"7", "7"},
        {"+", "+"},
        {"-", "-"},
        {"E", "E"},
        {"e", "e"},
        {" ", " "},
        {"\t", "\\t"},
        {"\x7F", "\\u007F"},
        {"\xC2\x85", "\\u0085"},
        {"\\", "\\\\"},  // the escape character of batch output
        {"\xC2\xA0", "\\u00A0"},  // invisible: no-break space, zero width space, byte order mark
        {"\xE2\x80\x8B", "\\u200B"},
        {"\xEF\xBB\xBF", "\\uFEFF"},
        {"\xD9\xAB\xD9\xAB", "\xD9\xAB\xD9\xAB"},
        {"\xC0\xAE", "\xC0\xAE"},
        {"\xE0\x80\xAE", "\xE0\x80\xAE"},
        {"\xF0\x80\x80\xAE", "\xF0\x80\x80\xAE"},
        {"\xED\xA0\x80", "\xED\xA0\x80"},
        {"\xF4\x90\x80\x80", "\xF4\x90\x80\x80"},  // overlong, surrogate, too large
    };
    const std::string rule =
        "--separator takes one character that is not a digit, '+', '-', 'E', 'e', a space, a "
        "backslash, or a control or invisible character, not '";
    for (const auto& [separator, shown] : wrong) {
        const std::string argument = "--separator=" + separator;
        EXPECT_EQ(UsageMessage({argument.c_str(), "1", "2"}), rule + shown + "'") << "'" << separator << "'";
    }
}

}  // namespace
