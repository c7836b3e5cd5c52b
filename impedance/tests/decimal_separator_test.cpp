#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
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

// Runs with LC_ALL, LC_NUMERIC and LANG of its own and puts the previous
// values back. The locales de_DE.UTF-8 and ps_AF.UTF-8 come from LOCPATH,
// which the test set-up fills with localedef; a test that needs them fails
// without them, since it would show nothing.
class Regional : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    void TearDown() override
    {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i])
                setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                unsetenv(kVariables[i]);
        }
    }

    static bool Available(const char* name)
    {
        const locale_t locale = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0))
            return false;
        freelocale(locale);
        return true;
    }

    static constexpr const char* kMissing = "locales de_DE.UTF-8 and ps_AF.UTF-8 not found (LOCPATH)";
    static constexpr const char* kVariables[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(Regional, DotWithoutAUsableSetting)
{
    EXPECT_EQ(RegionalDecimalSeparator(), ".");
    setenv("LANG", "", 1);
    EXPECT_EQ(RegionalDecimalSeparator(), ".");
    for (const char* name : {"C", "POSIX", "C.UTF-8", "xx_NOWHERE.UTF-8", "../../etc"}) {
        setenv("LC_ALL", name, 1);
        EXPECT_EQ(RegionalDecimalSeparator(), ".") << name;
    }
}

TEST_F(Regional, FirstNonEmptyOfLcAllLcNumericLang)
{
    ASSERT_TRUE(Available("de_DE.UTF-8") && Available("ps_AF.UTF-8")) << kMissing;
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(RegionalDecimalSeparator(), ",");
    setenv("LC_NUMERIC", "ps_AF.UTF-8", 1);
    EXPECT_EQ(RegionalDecimalSeparator(), kArabicSeparator);  // one character, two bytes
    setenv("LC_ALL", "", 1);
    EXPECT_EQ(RegionalDecimalSeparator(), kArabicSeparator);
    setenv("LC_ALL", "C", 1);
    EXPECT_EQ(RegionalDecimalSeparator(), ".");
}

#if !defined(__EMSCRIPTEN__)
// A regional decimal point that cannot serve (a TAB would split a batch
// line, a digit or "e" would be read as part of the number, a backslash
// starts an escape in batch output) gives ".", while
// the symbol itself stays known for a warning. Under Node.js the symbol
// comes from the JavaScript engine's number formatting of the locale's
// language, which reads no locale file, so these locales cannot name it.
TEST_F(Regional, UnusableDecimalPointGivesDot)
{
    const struct {
        const char* locale;
        const char* symbol;
    } cases[] = {{"tab_point.UTF-8", "\t"},
                 {"digit_point.UTF-8", "1"},
                 {"letter_point.UTF-8", "e"},
                 {"backslash_point.UTF-8", "\\"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(Available(c.locale)) << c.locale << " not found (LOCPATH)";
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(RegionalDecimalSymbol(), c.symbol) << c.locale;
        EXPECT_EQ(RegionalDecimalSeparator(), ".") << c.locale;
    }
}
#endif

TEST_F(Regional, LeavesTheProcessLocaleAlone)
{
    ASSERT_TRUE(Available("de_DE.UTF-8")) << kMissing;
    const std::string before = std::setlocale(LC_ALL, nullptr);
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_EQ(RegionalDecimalSeparator(), ",");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

}  // namespace
