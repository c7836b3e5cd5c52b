#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "impedance/arithmetic.h"
#include "impedance/errors.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
#include "test_support.h"

namespace {

// The largest extended, the smallest normal and the smallest denormal, as
// literals that any long double format holds exactly.
constexpr long double kExtendedMax = 0x1.fffffffffffffffep16383L;
constexpr long double kExtendedMin = 0x1p-16382L;
constexpr long double kExtendedTrueMin = 0x1p-16445L;

struct ReadCase {
    std::string text;
    long double value;
};

// Literals are converted by the compiler, correctly rounded to extended
// (test_support.h).
const std::vector<ReadCase> kAccepted = {
    {"5", 5},
    {"5.", 5},
    {".5", 0.5L},
    {".", 0},
    {"+.", 0},
    {"-5", -5},
    {"+5", 5},
    {"   5  ", 5},
    {"007", 7},
    {"2e", 2},
    {"2E+", 2},
    {"2e-", 2},
    {"1e3", 1000},
    {"1E-3", 1e-3L},
    {"68.1", 68.1L},
    {"0.1", 0.1L},
    {"1.5e+3", 1500},
    {"123456789012345678901234567890", 123456789012345678901234567890.0L},
    // Exponent digits are taken while the exponent is below 500.
    {"1E0499", 1e499L},
    {"1E500", 1e500L},
    {"1E501", 1e501L},
    {"1e" + std::string(1000, '0') + "1", 10},
    {"1E4932", 1e4932L},
    // The largest extended, and a text just below the midpoint above it.
    {"1.18973149535723176502e4932", kExtendedMax},
    {"1.18973149535723176505e4932", kExtendedMax},
    {"3.36210314311209350626e-4932", kExtendedMin},
    // Denormals: the smallest, and around half of it (ties go to even 0).
    {"3.6451995318824746025e-4951", kExtendedTrueMin},
    {"1.8225997659412373013e-4951", kExtendedTrueMin},
    {"1.8225997659412373012e-4951", 0},
    {"1e-4940", 1e-4940L},
    {"1e-4999", 0},
    {".e1", 0},
    // 1 + 2^-64 is the midpoint between 1 and the next extended: a tie goes
    // to the even 1; a nonzero digit far beyond it goes up.
    {"1.0000000000000000000542101086242752217003726400434970855712890625", 1},
    {"1.0000000000000000000542101086242752217003726400434970855712890625" + std::string(20000, '0') + "1",
     1 + 0x1p-63L},
    {"1" + std::string(4000, '0') + "e-4000", 1},
    {"0." + std::string(4000, '0') + "1e4001", 1},
};

const std::vector<std::string> kRejected = {
    "",
    " ",
    "+",
    "-",
    "+-1",
    "--1",
    "1 2",
    "\t1",
    "1\t",
    "1\n",
    "1,5",
    "1.2.3",
    "E5",
    "e",
    "1e-5000",
    "1e1e1",
    "1e5.5",
    "1+",
    "5 .",
    "1 000",
    "1'000",
    "INF",
    "inf",
    "NAN",
    "0x10",
    "1E5000",
    "1E5010",
    "1E4999",
    "1e4933",
    "1e-5010",
    "\xD9\xA1",
    "\xEF\xBC\x95",
    "1e" + std::string(1000, '9'),
    "1e-" + std::string(1000, '9'),
};

TEST(Reading, AcceptedTexts)
{
    SeparatorScope scope(".");
    for (const ReadCase& c : kAccepted) {
        SCOPED_TRACE("text \"" + c.text.substr(0, 80) + "\"");
        Extended value = Ext(-1);
        ASSERT_TRUE(TryRead(c.text, value));
        EXPECT_EQ(value, Ext(c.value));
        EXPECT_EQ(ReadStrict(c.text), Ext(c.value));
        EXPECT_EQ(ReadLenient(c.text), Ext(c.value));
    }
}

TEST(Reading, NegativeZeroKeepsItsSign)
{
    Extended value = Ext(1);
    ASSERT_TRUE(TryRead("-0", value));
    EXPECT_EQ(value, Ext(-0.0L));
}

TEST(Reading, RejectedTexts)
{
    SeparatorScope scope(".");
    for (const std::string& text : kRejected) {
        SCOPED_TRACE("text \"" + text.substr(0, 80) + "\"");
        Extended value = Ext(42);
        EXPECT_FALSE(TryRead(text, value));
        EXPECT_EQ(value, Ext(42));
        EXPECT_EQ(ReadLenient(text), Ext(0));
        try {
            ReadStrict(text);
            ADD_FAILURE() << "no EConvertError";
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
        }
    }
}

TEST(Reading, SeparatorInForce)
{
    SeparatorScope comma(",");
    EXPECT_EQ(ReadStrict("1,000"), Ext(1));
    EXPECT_EQ(ReadStrict("68,1"), Ext(68.1L));
    EXPECT_EQ(ReadLenient("68.1"), Ext(0));
    SeparatorScope arabic(kArabicSeparator);
    EXPECT_EQ(ReadStrict("68" + kArabicSeparator + "1"), Ext(68.1L));
    EXPECT_EQ(ReadStrict(kArabicSeparator + "5"), Ext(0.5L));
    // Half of the separator is not the separator.
    EXPECT_EQ(ReadLenient("68\xD9"
                          "1"),
              Ext(0));
    EXPECT_EQ(ReadLenient("68,1"), Ext(0));
}

struct WriteCase {
    long double value;
    const char* text;
};

const std::vector<WriteCase> kWritten = {
    {0.0L, "0"},
    {-0.0L, "0"},
    {50, "50"},
    {100, "100"},
    {10, "10"},
    {1.5L, "1.5"},
    {-2.5L, "-2.5"},
    {0.1L, "0.1"},
    {68.1L, "68.1"},
    // Fixed notation for E from -3 to 15, scientific outside.
    {0.0001L, "0.0001"},
    {0.001234L, "0.001234"},
    {0.00001L, "1E-5"},
    {-0.000012345L, "-1.2345E-5"},
    {123456789012345.0L, "123456789012345"},
    {100000000000000.0L, "100000000000000"},
    {1e15L, "1E15"},
    {1234567890123456.0L, "1.23456789012346E15"},
    {1e100L, "1E100"},
    {1.25e-100L, "1.25E-100"},
    {3.16227766016838e26L, "3.16227766016838E26"},
    // Rounding up carries into a new digit.
    {999999999999999.5L, "1E15"},
    {0.000999999999999999999L, "0.001"},
    {kExtendedMax, "1.18973149535723E4932"},
    {kExtendedMin, "3.36210314311209E-4932"},
    {kExtendedTrueMin, "3.64519953188247E-4951"},
    // The 18-digit step rounds ties to even: ...499|5 goes up to ...500,
    // which the cut to 15 digits rounds up; ...498|5 stays at ...498.
    {1000000000000004995.0L, "1.00000000000001E18"},
    {1000000000000004985.0L, "1E18"},
    // Exact digits 1.00000000000000499600...: correct rounding to 15 digits
    // gives 1, but 18 digits give ...500, which the cut rounds up.
    {1.000000000000004996L, "1.00000000000001"},
    {1.000000000000004994L, "1"},
};

// ReadNumber's first branch, plain decimals of up to 18 digits, gives the
// value its general branch gives: the same text with "e0" after its digits
// takes that one.
TEST(Reading, PlainDecimalsAsTheGeneralBranchReadsThem)
{
    ArithmeticEnvironment environment;
    for (const std::string text :
         {"207", "68.1", "-.5", "5.", "0", "-0", "0.3789117", "999999999999999999", "12345678.9012345678",
          "000000000000000001", "+5", " 5", "5 ", "1234567890123456789"}) {
        Extended plain = Ext(1);
        Extended general = Ext(2);
        ASSERT_TRUE(ReadNumber(text, ".", plain)) << text;
        std::string exponent = text;
        exponent.insert(text.find_last_not_of(' ') + 1, "e0");
        ASSERT_TRUE(ReadNumber(exponent, ".", general)) << exponent;
        EXPECT_EQ(plain, general) << text;
    }
    for (const char* text : {"", "-", "1.2.3", "68,1", "--5", "5-", "1e5x"}) {
        Extended value = Ext(7);
        EXPECT_FALSE(ReadNumber(text, ".", value)) << text;
        EXPECT_EQ(value, Ext(7)) << text;
    }
    Extended arabic;
    ASSERT_TRUE(ReadNumber("68" + kArabicSeparator + "1", kArabicSeparator, arabic));
    EXPECT_EQ(arabic, Ext(68.1L));
}

// Both branches and both exact paths, at their limits, raise no fault flag.
TEST(Reading, RaisesNoFault)
{
    ArithmeticEnvironment environment;
    for (const char* text :
         {"0.000000000000000001", "999999999999999999", "9999999999999999999e27", "1e-27", "9999999999999999999e-27",
          "1.18973149535723176502e4932", "3.6451995318824746025e-4951", "1e-5000", "1e4933"}) {
        Extended value;
        ReadNumber(text, ".", value);
        EXPECT_EQ(arithmetic::Faults(), 0) << text;
    }
}

TEST(Writing, IntegersAsWriteNumberWritesThem)
{
    ArithmeticEnvironment environment;
    for (const std::int64_t n : {std::int64_t{0}, std::int64_t{5}, std::int64_t{-7}, std::int64_t{55},
                                 std::int64_t{100}, std::int64_t{999999999999999}, std::int64_t{-999999999999999},
                                 std::int64_t{1000000000000000}, std::int64_t{1234567890123456789}, INT64_MIN}) {
        char text[kMaxNumberText];
        const std::string fast(text, FormatInteger(text, n, ","));
        std::string exact;
        WriteNumber(exact, Extended::FromInt64(n), ",");
        EXPECT_EQ(fast, exact) << n;
    }
}

TEST(Writing, GeneralFormatWith15Digits)
{
    SeparatorScope scope(".");
    for (const WriteCase& c : kWritten)
        EXPECT_EQ(Written(Ext(c.value)), c.text) << "for " << static_cast<double>(c.value);
}

TEST(Writing, SeparatorInForce)
{
    SeparatorScope comma(",");
    EXPECT_EQ(Written(Ext(55.1329989851134L)), "55,1329989851134");
    EXPECT_EQ(Written(Ext(0.0001L)), "0,0001");
    EXPECT_EQ(Written(Ext(1.25e-100L)), "1,25E-100");
    EXPECT_EQ(Written(Ext(50)), "50");
    SeparatorScope arabic(kArabicSeparator);
    EXPECT_EQ(Written(Ext(1.5L)), "1" + kArabicSeparator + "5");
    EXPECT_EQ(Written(Ext(0.0001L)), "0" + kArabicSeparator + "0001");
}

TEST(Writing, ValuesNoCommandProduces)
{
    EXPECT_EQ(Written(Ext(HUGE_VALL)), "INF");
    EXPECT_EQ(Written(Ext(-HUGE_VALL)), "-INF");
    EXPECT_EQ(Written(Ext(std::nanl(""))), "NAN");
}

}  // namespace
