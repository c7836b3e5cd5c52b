#include <gtest/gtest.h>

#include <string>
#include <exception>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "impedance/arithmetic.h"
#include "impedance/batch_rows.h"
#include "impedance/errors.h"
#include "impedance/impedance.h"
#include "test_support.h"

namespace {

using Command = void (*)(std::string_view, std::string_view, TStrings&);

enum class Failure { None, ConvertError, ZeroDivide, InvalidOp, Overflow };

struct Outcome {
    std::vector<std::string> lines;
    Failure failure = Failure::None;
    std::string message;
};

// The kind and message of a thrown failure; None and "" for none.
std::pair<Failure, std::string> Classify(const std::exception_ptr& thrown)
{
    if (!thrown)
        return {Failure::None, ""};
    try {
        std::rethrow_exception(thrown);
    } catch (const EConvertError& e) {
        return {Failure::ConvertError, e.Message()};
    } catch (const EZeroDivide& e) {
        return {Failure::ZeroDivide, e.Message()};
    } catch (const EInvalidOp& e) {
        return {Failure::InvalidOp, e.Message()};
    } catch (const EOverflow& e) {
        return {Failure::Overflow, e.Message()};
    }
}

Outcome RunCommand(Command command, std::string_view inductance, std::string_view capacitance)
{
    TStringList lines;
    lines.Add("left over from an earlier run");
    Outcome outcome;
    try {
        command(inductance, capacitance, lines);
    } catch (const Exception&) {
        std::tie(outcome.failure, outcome.message) = Classify(std::current_exception());
    }
    outcome.lines = LinesOf(lines);
    return outcome;
}

// Replaces every "." with the separator under test.
std::string WithSeparator(std::string text, const std::string& separator)
{
    for (std::size_t pos = 0; (pos = text.find('.', pos)) != std::string::npos; pos += separator.size())
        text.replace(pos, 1, separator);
    return text;
}

struct Case {
    const char* inductance;
    const char* capacitance;
    std::vector<std::string> strictLines;
    Failure strictFailure;
    std::vector<std::string> guardedLines;
    Failure guardedFailure;
};

const char* const kNotANumber = "' is not a valid floating point value";

// Written with "." as the separator; each run puts the separator under test
// in its place, in the texts and in the lines.
const std::vector<Case> kCases = {
    {"207",
     "68.1",
     {"55.1329989851134", "Round - 55 Ohm"},
     Failure::None,
     {"Square Root: 55.1329989851134", "Rounded Value: 55 Ohm"},
     Failure::None},
    {"250",
     "100",
     {"50", "Round - 50 Ohm"},
     Failure::None,
     {"Square Root: 50", "Rounded Value: 50 Ohm"},
     Failure::None},
    {"100",
     "100",
     {"31.6227766016838", "Round - 32 Ohm"},
     Failure::None,
     {"Square Root: 31.6227766016838", "Rounded Value: 32 Ohm"},
     Failure::None},
    // Exact halves round to the even integer.
    {"250",
     "40000",
     {"2.5", "Round - 2 Ohm"},
     Failure::None,
     {"Square Root: 2.5", "Rounded Value: 2 Ohm"},
     Failure::None},
    {"121",
     "4000",
     {"5.5", "Round - 6 Ohm"},
     Failure::None,
     {"Square Root: 5.5", "Rounded Value: 6 Ohm"},
     Failure::None},
    {"0", "5", {"0", "Round - 0 Ohm"}, Failure::None, {"Square Root: 0", "Rounded Value: 0 Ohm"}, Failure::None},
    {"5", "0", {}, Failure::ZeroDivide, {"Error: Division by zero"}, Failure::None},
    {"0", "0", {}, Failure::InvalidOp, {"Error: Division by zero"}, Failure::None},
    // C * 1E-12 is below the smallest denormal double: held as double it is 0.
    {"1", "1e-320", {}, Failure::ZeroDivide, {"Error: Division by zero"}, Failure::None},
    {"-207", "68.1", {}, Failure::InvalidOp, {}, Failure::InvalidOp},
    {"-207",
     "-68.1",
     {"55.1329989851134", "Round - 55 Ohm"},
     Failure::None,
     {"Square Root: 55.1329989851134", "Rounded Value: 55 Ohm"},
     Failure::None},
    // The root is above 2^63: the first line stays, rounding fails.
    {"1e30",
     "1e-20",
     {"3.16227766016838E26"},
     Failure::InvalidOp,
     {"Square Root: 3.16227766016838E26"},
     Failure::InvalidOp},
    {"1e-10",
     "1000",
     {"1E-5", "Round - 0 Ohm"},
     Failure::None,
     {"Square Root: 1E-5", "Rounded Value: 0 Ohm"},
     Failure::None},
    {" 207 ",
     "68.1 ",
     {"55.1329989851134", "Round - 55 Ohm"},
     Failure::None,
     {"Square Root: 55.1329989851134", "Rounded Value: 55 Ohm"},
     Failure::None},
    // A tab is not a space: no number (0 for the lenient reading).
    {"\t207", "68.1", {}, Failure::ConvertError, {"Square Root: 0", "Rounded Value: 0 Ohm"}, Failure::None},
    // Beyond double range when held as double; the lenient reading keeps
    // extended precision, and 1e400 * 1E-9 is still beyond double range.
    {"1e400", "1", {}, Failure::Overflow, {}, Failure::Overflow},
    {"1e309", "1e300", {}, Failure::Overflow, {"Square Root: 1000000", "Rounded Value: 1000000 Ohm"}, Failure::None},
    // q beyond double range.
    {"1e300", "1e-300", {}, Failure::Overflow, {}, Failure::Overflow},
    // The 18-digit step in extended precision decides the 15th digit: for
    // 162.45421809503849949..., 10^15 times the root is ...038499.5 at 64
    // bits, ...038500 as an integer, so the cut rounds up. The guarded
    // command keeps 835.2 in extended precision, so its q differs.
    {"10",
     "0.3789117",
     {"162.454218095039", "Round - 162 Ohm"},
     Failure::None,
     {"Square Root: 162.454218095039", "Rounded Value: 162 Ohm"},
     Failure::None},
    {"835.2",
     "160.80",
     {"72.0696180838103", "Round - 72 Ohm"},
     Failure::None,
     {"Square Root: 72.0696180838102", "Rounded Value: 72 Ohm"},
     Failure::None},
    {"226.0",
     "135.84",
     {"40.7887487662081", "Round - 41 Ohm"},
     Failure::None,
     {"Square Root: 40.7887487662081", "Rounded Value: 41 Ohm"},
     Failure::None},
    {"1301",
     "37.0",
     {"187.515765102997", "Round - 188 Ohm"},
     Failure::None,
     {"Square Root: 187.515765102997", "Rounded Value: 188 Ohm"},
     Failure::None},
    {"420000000000",
     "0.2741",
     {"39144443.8754578", "Round - 39144444 Ohm"},
     Failure::None,
     {"Square Root: 39144443.8754578", "Rounded Value: 39144444 Ohm"},
     Failure::None},
};

const char* MessageOf(Failure failure)
{
    switch (failure) {
    case Failure::ZeroDivide:
        return "Floating point division by zero";
    case Failure::InvalidOp:
        return "Invalid floating point operation";
    case Failure::Overflow:
        return "Floating point overflow";
    default:
        return "";
    }
}

class CommandTable : public ::testing::TestWithParam<std::string> {};

TEST_P(CommandTable, LinesAndFailuresOfBothCommands)
{
    const std::string& separator = GetParam();
    SeparatorScope scope(separator);
    for (const Case& c : kCases) {
        const std::string inductance = WithSeparator(c.inductance, separator);
        const std::string capacitance = WithSeparator(c.capacitance, separator);
        SCOPED_TRACE("inductance \"" + inductance + "\", capacitance \"" + capacitance + "\"");
        std::vector<std::string> strictLines;
        for (const std::string& line : c.strictLines)
            strictLines.push_back(WithSeparator(line, separator));
        std::vector<std::string> guardedLines;
        for (const std::string& line : c.guardedLines)
            guardedLines.push_back(WithSeparator(line, separator));

        const Outcome strict = RunCommand(CalculateImpedance, inductance, capacitance);
        EXPECT_EQ(strict.lines, strictLines);
        EXPECT_EQ(strict.failure, c.strictFailure);
        const std::string expectedMessage =
            c.strictFailure == Failure::ConvertError ? "'" + inductance + kNotANumber : MessageOf(c.strictFailure);
        EXPECT_EQ(strict.message, expectedMessage);

        const Outcome guarded = RunCommand(CalculateImpedanceGuarded, inductance, capacitance);
        EXPECT_EQ(guarded.lines, guardedLines);
        EXPECT_EQ(guarded.failure, c.guardedFailure);
        EXPECT_EQ(guarded.message, MessageOf(c.guardedFailure));
    }
}

// A result's values are what its lines show: the root as the first line
// writes it, the ohms as the second, the zero capacitance as its line, and
// the failure the command throws. It reads with the separator it is given,
// not the one in force.
TEST_P(CommandTable, ResultValuesAreThoseOfTheLines)
{
    const std::string& separator = GetParam();
    SeparatorScope other(separator == "." ? "," : ".");
    for (const Case& c : kCases) {
        const std::string inductance = WithSeparator(c.inductance, separator);
        const std::string capacitance = WithSeparator(c.capacitance, separator);
        for (const Calculation calculation : {Calculation::Strict, Calculation::Guarded}) {
            const bool guarded = calculation == Calculation::Guarded;
            SCOPED_TRACE((guarded ? "guarded \"" : "strict \"") + inductance + "\", \"" + capacitance + "\"");
            std::vector<std::string> lines;
            for (const std::string& line : guarded ? c.guardedLines : c.strictLines)
                lines.push_back(WithSeparator(line, separator));
            const Failure failure = guarded ? c.guardedFailure : c.strictFailure;
            const std::string rootLabel = guarded ? "Square Root: " : "";
            const std::string roundedLabel = guarded ? "Rounded Value: " : "Round - ";
            const bool zero = lines == std::vector<std::string>{"Error: Division by zero"};

            const ImpedanceResult result = ComputeImpedance(calculation, inductance, capacitance, separator);
            EXPECT_EQ(result.zeroCapacitance, zero);
            EXPECT_EQ(result.root, !zero && !lines.empty() ? lines[0].substr(rootLabel.size()) : "");
            EXPECT_EQ(result.OhmsText(),
                      lines.size() == 2 ? lines[1].substr(roundedLabel.size(),
                                                          lines[1].size() - roundedLabel.size() - 4)
                                        : "");
            EXPECT_EQ(result.Lines(), lines);
            const auto [thrown, message] = Classify(result.failure);
            EXPECT_EQ(thrown, failure);
            EXPECT_EQ(result.failureMessage, message);
            EXPECT_EQ(result.Computed(), lines.size() == 2 && failure == Failure::None);
        }
    }
}

// Rows of numbers beyond the table's: a root above 2^63, whose
// rounding fails after the first line, roots below 1 and above 10^6, and
// roots at and just below the powers of ten from 1 to 10^6, where the
// digits' exponent changes.
const std::vector<std::pair<const char*, const char*>> kMoreRows = {
    {"999999999999999999", ".00000000000000001"},
    {"1", "1000000"},
    {"-0", "5"},
    {"-.5", "5."},
    {"1", "1000"},
    {"0.99999999999999", "1000"},
    {"1", "10"},
    {"10", "1"},
    {"9.9999999999999", "1"},
    {"1000", "1"},
    {"100000", "1"},
    {"10000000", "1"},
    {"1000000000", "1"},
    {"999999999.99999", "1"}};

// Checks a group's rows against the commands: the group computes exactly
// when every row does; otherwise each row on its own computes exactly when
// its command gives two lines without a failure; a computed row's root and
// ohms are the texts of the command's two lines after their labels.
void CheckGroup(ShortNumberRows& group, Command command, const ResultLabels& labels)
{
    std::vector<Outcome> outcomes;
    bool allCompute = true;
    for (std::size_t i = 0; i < group.Size(); ++i) {
        outcomes.push_back(RunCommand(command, group.Inductance(i), group.Capacitance(i)));
        allCompute &= outcomes.back().failure == Failure::None && outcomes.back().lines.size() == 2;
    }
    const bool computed = group.Compute();
    EXPECT_EQ(computed, allCompute);
    for (std::size_t i = 0; i < group.Size(); ++i) {
        SCOPED_TRACE("row \"" + std::string(group.Inductance(i)) + "\", \"" + std::string(group.Capacitance(i)) + "\"");
        const Outcome& outcome = outcomes[i];
        const bool computes = outcome.failure == Failure::None && outcome.lines.size() == 2;
        if (!computed) {
            EXPECT_EQ(group.ComputeRow(i), computes);
        }
        if (!computes)
            continue;
        char text[kMaxNumberText];
        EXPECT_EQ(std::string(labels.root) + std::string(text, group.WriteRoot(i, text)), outcome.lines[0]);
        EXPECT_EQ(std::string(labels.rounded) + std::string(text, group.WriteOhms(i, text)) + std::string(kUnit),
                  outcome.lines[1]);
    }
    group.Clear();
}

TEST_P(CommandTable, BatchRowsInGroupsGiveTheCommandsLines)
{
    const std::string& separator = GetParam();
    SeparatorScope scope(separator);
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Case& c : kCases)
        rows.emplace_back(WithSeparator(c.inductance, separator), WithSeparator(c.capacitance, separator));
    for (const auto& [inductance, capacitance] : kMoreRows)
        rows.emplace_back(WithSeparator(inductance, separator), WithSeparator(capacitance, separator));
    for (const bool guarded : {false, true}) {
        // Groups as a batch fills them, and smaller ones, some with no fault.
        for (const std::size_t size : {kGroupRows, std::size_t{3}}) {
            ArithmeticEnvironment environment;
            ShortNumberRows group(guarded ? Calculation::Guarded : Calculation::Strict);
            const Command command = guarded ? CalculateImpedanceGuarded : CalculateImpedance;
            const ResultLabels& labels = guarded ? kGuardedLabels : kStrictLabels;
            std::size_t added = 0;
            std::size_t shortNumbers = 0;
            for (const auto& [inductance, capacitance] : rows) {
                Extended value;
                const auto isShortNumber = [&](const std::string& text) {
                    return text.size() <= kMaxGroupText && ReadNumber(text, separator, value);
                };
                shortNumbers += isShortNumber(inductance) && isShortNumber(capacitance) ? 1 : 0;
                added += group.Add(inductance, capacitance) ? 1 : 0;
                if (group.Size() == size)
                    CheckGroup(group, command, labels);
            }
            CheckGroup(group, command, labels);
            EXPECT_EQ(added, shortNumbers);
            EXPECT_LT(added, rows.size());  // the table holds rows that are not numbers
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, CommandTable, ::testing::Values(".", ",", kArabicSeparator),
                         [](const auto& info) { return std::to_string(info.index); });

TEST(Commands, ResultHoldsTheWholeOhms)
{
    const ImpedanceResult result = ComputeImpedance(Calculation::Strict, "1e30", "1e-20", ".");
    EXPECT_EQ(result.root, "3.16227766016838E26");
    EXPECT_FALSE(result.ohms.has_value());
    EXPECT_EQ(Classify(result.failure).first, Failure::InvalidOp);
    EXPECT_EQ(ComputeImpedance(Calculation::Guarded, "121", "4000", ".").ohms, 6);
    EXPECT_EQ(ComputeImpedance(Calculation::Strict, "-250", "-40000", ".").ohms, 2);
}

TEST(Commands, TheOtherSeparatorIsNoNumber)
{
    SeparatorScope scope(".");
    const Outcome strict = RunCommand(CalculateImpedance, "207", "68,1");
    EXPECT_EQ(strict.failure, Failure::ConvertError);
    EXPECT_EQ(strict.message, "'68,1' is not a valid floating point value");
    EXPECT_TRUE(strict.lines.empty());
    EXPECT_EQ(RunCommand(CalculateImpedanceGuarded, "207", "68,1").lines,
              std::vector<std::string>{"Error: Division by zero"});
}

TEST(Commands, CommaSeparatorReadsTheStoredTexts)
{
    SeparatorScope scope(",");
    EXPECT_EQ(RunCommand(CalculateImpedance, "207", "68,1").lines,
              (std::vector<std::string>{"55,1329989851134", "Round - 55 Ohm"}));
    // "1,000" is 1 with ",", and no number with ".".
    EXPECT_EQ(RunCommand(CalculateImpedance, "1,000", "1000").lines, (std::vector<std::string>{"1", "Round - 1 Ohm"}));
    SeparatorScope dot(".");
    EXPECT_EQ(RunCommand(CalculateImpedance, "1,000", "1000").failure, Failure::ConvertError);
}

TEST(Commands, StrictReadingStopsAtTheInductance)
{
    // Both texts are invalid: the message names the inductance only, so the
    // capacitance was never read.
    const Outcome both = RunCommand(CalculateImpedance, "abc", "xyz");
    EXPECT_EQ(both.message, "'abc' is not a valid floating point value");
    EXPECT_TRUE(both.lines.empty());
    // The inductance is held as double (and overflows) before the capacitance is read.
    EXPECT_EQ(RunCommand(CalculateImpedance, "1e400", "xyz").failure, Failure::Overflow);
    EXPECT_EQ(RunCommand(CalculateImpedance, "1e300", "xyz").message, "'xyz' is not a valid floating point value");
}

TEST(Commands, MessageQuotesTheTextAsPassed)
{
    const std::string text("1\0002\xFF%s%n", 8);
    const Outcome outcome = RunCommand(CalculateImpedance, "207", text);
    EXPECT_EQ(outcome.message, "'" + text + kNotANumber);
}

TEST(Commands, DisplayedMessageAddsAFullStop)
{
    EXPECT_EQ(DisplayedMessage("Floating point overflow"), "Floating point overflow.");
    EXPECT_EQ(DisplayedMessage("'68,1' is not a valid floating point value"),
              "'68,1' is not a valid floating point value.");
    EXPECT_EQ(DisplayedMessage("ends."), "ends.");
    EXPECT_EQ(DisplayedMessage("ends-"), "ends-");
    EXPECT_EQ(DisplayedMessage("ends/"), "ends/.");
    EXPECT_EQ(DisplayedMessage("\xC3\xA9"), "\xC3\xA9.");  // the last byte compares as unsigned
    EXPECT_EQ(DisplayedMessage(""), "");
}

}  // namespace
