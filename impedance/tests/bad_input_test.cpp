/*
 * Runs both impedance commands on huge, malformed or binary texts and checks the exact lines or
 * message that come back. Rejected texts go in as the inductance through one helper, which tries
 * the strict command and then the guarded one. Accepted texts go through the strict command alone.
 * Tests whose texts contain a decimal point first put "." in force as the separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "impedance/errors.h"
#include "impedance/impedance.h"
#include "test_support.h"

// Hostile texts give a clear result or a clear failure. Their time is shown
// by the benchmark, not here.
namespace {

std::string NotANumber(const std::string& text) { return "'" + text + "' is not a valid floating point value"; }

// The bad text is the inductance because the guarded command reads it as 0, and 0 over a
// capacitance of 1 gives a root of 0. As the capacitance it would end in the division by zero line
// instead.
void ExpectConvertError(const std::string& inductance)
{
    TStringList lines;
    try {
        CalculateImpedance(inductance, "1", lines);
        ADD_FAILURE() << "no failure";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), NotANumber(inductance));
    }
    EXPECT_EQ(lines.Count(), 0);
    CalculateImpedanceGuarded(inductance, "1", lines);
    EXPECT_EQ(LinesOf(lines), (std::vector<std::string>{"Square Root: 0", "Rounded Value: 0 Ohm"}));
}

std::vector<std::string> StrictLines(const std::string& inductance, const std::string& capacitance)
{
    TStringList lines;
    CalculateImpedance(inductance, capacitance, lines);
    return LinesOf(lines);
}

TEST(BadInput, MegabyteTexts)
{
    SeparatorScope scope(".");
    const std::size_t megabyte = 1 << 20;
    ExpectConvertError(std::string(megabyte, '1'));  // beyond the extended range
    ExpectConvertError(std::string(megabyte, 'x'));
    ExpectConvertError(std::string(megabyte, ' ') + "1 2");
    EXPECT_EQ(StrictLines(std::string(megabyte, '0'), "5"), (std::vector<std::string>{"0", "Round - 0 Ohm"}));
    // Too small for the extended range, yet read as 0 rather than refused, unlike the huge
    // negative exponent in ThousandDigitExponents.
    EXPECT_EQ(StrictLines("0." + std::string(megabyte, '0') + "1", "5"),
              (std::vector<std::string>{"0", "Round - 0 Ohm"}));
    EXPECT_EQ(StrictLines("250." + std::string(megabyte, '0'), "100"),
              (std::vector<std::string>{"50", "Round - 50 Ohm"}));
    EXPECT_EQ(StrictLines(std::string(megabyte, ' ') + "250", "100" + std::string(megabyte, ' ')),
              (std::vector<std::string>{"50", "Round - 50 Ohm"}));
    // A megabyte of significant digits: 250.000...0001 and 0.999...9, which
    // round to 250 and 1.
    EXPECT_EQ(StrictLines("250." + std::string(megabyte, '0') + "1", "100"),
              (std::vector<std::string>{"50", "Round - 50 Ohm"}));
    // The root is that of 1000 * L / C: 1000 * 1 / 40 = 25, so 5.
    EXPECT_EQ(StrictLines("0." + std::string(megabyte, '9'), "40"), (std::vector<std::string>{"5", "Round - 5 Ohm"}));
}

TEST(BadInput, FormatDirectivesAreText)
{
    // The message must quote these unchanged, which a printf-style formatter would not do.
    ExpectConvertError("%s%n%x");
    ExpectConvertError("%s%s%s%s%s%s%s%s%s%s%n");
}

TEST(BadInput, NulAndNonAsciiBytes)
{
    ExpectConvertError(std::string("\0", 1));
    // The explicit length keeps the NUL in the string.
    ExpectConvertError(std::string("207\0", 4));
    // The literal is split because "\007" would be one octal escape.
    ExpectConvertError(
        std::string("2\0"
                    "07",
                    4));
    ExpectConvertError("\xFF\xFE\xFD");
    ExpectConvertError(
        "\xE2\x82\xAC"
        "5");  // "€5"
    ExpectConvertError("\xEF\xBC\x95");  // a fullwidth digit
    ExpectConvertError("5\xC2\xA0");  // a no-break space is not a space
}

TEST(BadInput, ThousandDigitExponents)
{
    SeparatorScope scope(".");
    // Leading zeros keep the exponent at 0, so every digit is taken.
    EXPECT_EQ(StrictLines("2.5e" + std::string(1000, '0') + "2", "100"),
              (std::vector<std::string>{"50", "Round - 50 Ohm"}));
    ExpectConvertError("1e" + std::string(1000, '9'));
    ExpectConvertError("1e-" + std::string(1000, '9'));
    ExpectConvertError("1e" + std::string(1000, '1'));
}

}  // namespace
