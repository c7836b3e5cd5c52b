#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <optional>
#include <string>
#include <vector>

#include "regional_separator.h"

namespace {

const std::string kArabicSeparator = "\xD9\xAB";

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
