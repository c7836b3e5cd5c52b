#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "impedance/decimal_separator.h"
#include "test_support.h"

namespace {

TEST(DecimalSeparator, SetTakesExactlyOneCharacter)
{
    SeparatorScope scope(".");
    for (const std::string& accepted :
         {std::string(","), std::string("\xB7"), kArabicSeparator, std::string("\xE2\x80\xA4"), std::string("\xC2\xA1"),
          std::string("\xF0\x9F\x98\x80")}) {
        SetDecimalSeparator(accepted);
        EXPECT_EQ(DecimalSeparator(), accepted);
    }
    for (const std::string& rejected :
         {std::string(), std::string(".."), std::string("ab"), kArabicSeparator + kArabicSeparator,
          std::string("\xD9x"), std::string("e"), std::string("1"), std::string("\t"), std::string("\xC2\x85"),
          // the escape character of batch output, and invisible characters
          std::string("\\"), std::string("\xC2\xA0"), std::string("\xE2\x80\x8B"), std::string("\xE2\x81\xA9"),
          std::string("\xEF\xBB\xBF")}) {
        EXPECT_THROW(SetDecimalSeparator(rejected), std::invalid_argument) << rejected;
    }
    EXPECT_EQ(DecimalSeparator(), "\xF0\x9F\x98\x80");
}

TEST(DecimalSeparator, Utf8SequenceLengthTakesOnlyWellFormedSequences)
{
    const struct {
        const char* text;
        std::size_t length;
    } cases[] = {
        {",", 1},
        {"\x7F", 1},
        {"\xC2\x80", 2},
        {"\xD9\xAB", 2},
        {"\xE0\xA0\x80", 3},  // U+0800, the first of three bytes
        {"\xED\x9F\xBF", 3},  // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", 3},  // U+E000, just above them
        {"\xF0\x90\x80\x80", 4},  // U+10000, the first of four bytes
        {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF, the last code point
        {"\xD9\xAB\xD9\xAB", 2},  // only the first character counts
        {"", 0},
        {"\x80", 0},  // a continuation byte alone
        {"\xC0\xAC", 0},  // overlong, two bytes
        {"\xC1\xBF", 0},
        {"\xE0\x80\xAE", 0},  // overlong ".", three bytes
        {"\xE0\x9F\xBF", 0},
        {"\xF0\x80\x80\xAE", 0},  // overlong ".", four bytes
        {"\xF0\x8F\xBF\xBF", 0},
        {"\xED\xA0\x80", 0},  // U+D800, a surrogate
        {"\xED\xBF\xBF", 0},  // U+DFFF
        {"\xF4\x90\x80\x80", 0},  // above U+10FFFF
        {"\xF5\x80\x80\x80", 0},
        {"\xD9", 0},  // cut short
        {"\xE2\x80", 0},
        {"\xE2\x28\xA1", 0},  // a second byte that does not continue
        {"\xF0\x9F\x98\x28", 0},  // a last byte that does not continue
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8SequenceLength(c.text), c.length) << ::testing::PrintToString(std::string(c.text));
}

// A regional decimal symbol gives its first character when that can serve,
// else ".".
TEST(DecimalSeparator, SeparatorFromSymbolTakesAUsableFirstCharacter)
{
    const struct {
        std::string symbol, first, separator;
    } cases[] = {
        {",", ",", ","},
        {",,", ",", ","},
        {kArabicSeparator + "x", kArabicSeparator, kArabicSeparator},  // one character, two bytes
        {"", ".", "."},
        {"\t", "\t", "."},
        {"e", "e", "."},
        {"1", "1", "."},
        {"\\", "\\", "."},
        {"\xD9", "\xD9", "\xD9"},  // a byte that starts no sequence: a character of an ANSI code page
        {"\xC2\xA0", "\xC2\xA0", "."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FirstCharacterOf(c.symbol), c.first) << ::testing::PrintToString(c.symbol);
        EXPECT_EQ(SeparatorFromSymbol(c.symbol), c.separator) << ::testing::PrintToString(c.symbol);
    }
}

}  // namespace
