#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_session.h"

namespace {

const char* const kGerman =
    "Kabel;L;C\r\n"
    "Koax \xC3\x84;207;\"68,1\"\r\n"
    "kaputt;abc;1\r\n"
    "\r\n"
    "Leer;;\r\n"
    "B;250;100\r\n"
    "C;\"1301\";37\r\n";
const ListSettings kGermanSettings{';', true, 1, 2, ","};

std::vector<std::string> RowTexts(const ListSession& list, std::size_t row)
{
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < list.Rows().Texts(row); ++i)
        texts.emplace_back(list.Rows().Text(row, i));
    return texts;
}

TEST(ListSession, KeepsTheToolsTextsForTheTable)
{
    ListSession list(kGermanSettings, ListSession::Kind::Table);
    ASSERT_TRUE(list.Feed(kGerman));
    ASSERT_TRUE(list.End());
    ASSERT_EQ(list.Rows().Rows(), 5u);
    EXPECT_EQ(list.Rows().FailedRows(), 2u);
    ASSERT_EQ(list.ShownFields(), 3u);
    EXPECT_EQ(list.FieldName(1), "L");
    using Texts = std::vector<std::string>;
    EXPECT_EQ(RowTexts(list, 0), (Texts{"Koax \xC3\x84", "207", "68,1", "55,1329989851134", "55", ""}));
    EXPECT_EQ(RowTexts(list, 1), (Texts{"kaputt", "abc", "1", "", "", "'abc' is not a valid floating point value."}));
    EXPECT_TRUE(list.Rows().Failed(1));
    EXPECT_EQ(RowTexts(list, 2), (Texts{"Leer", "", "", "", "", "'' is not a valid floating point value."}));
    EXPECT_FALSE(list.Rows().Failed(3));
    EXPECT_DOUBLE_EQ(list.Rows().Impedance(0), 55.1329989851134);
    EXPECT_TRUE(std::isnan(list.Rows().Impedance(1)));
}

TEST(ListSession, SameTableWhateverThePieces)
{
    ListSession whole(kGermanSettings, ListSession::Kind::Table);
    whole.Feed(kGerman);
    whole.End();
    const std::string_view bytes(kGerman);
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        ListSession list(kGermanSettings, ListSession::Kind::Table);
        list.Feed(bytes.substr(0, cut));
        list.Feed(bytes.substr(cut));
        list.End();
        ASSERT_EQ(list.Rows().Rows(), whole.Rows().Rows()) << cut;
        for (std::size_t row = 0; row < whole.Rows().Rows(); ++row)
            ASSERT_EQ(RowTexts(list, row), RowTexts(whole, row)) << cut;
    }
}

TEST(ListSession, SpreadHistogramAndTolerance)
{
    ListSession list(kGermanSettings, ListSession::Kind::Table);
    list.Feed(kGerman);
    list.End();
    // 55.13 (row 0), 50 (row 3), 187.5 (row 4); rows 1 and 2 have none.
    const auto spread = list.Rows().SpreadOfImpedances();
    ASSERT_TRUE(spread);
    EXPECT_EQ(spread->min, 3u);
    EXPECT_EQ(spread->median, 0u);
    EXPECT_EQ(spread->max, 4u);
    EXPECT_EQ(spread->rows, 3u);
    EXPECT_EQ(list.Rows().Histogram(2), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(list.Rows().CountOutside(50, 5), 2u);
    EXPECT_EQ(list.Rows().CountOutside(55, 10), 1u);
    EXPECT_EQ(list.Rows().CountOutside(120, 60), 0u);
}

TEST(ListSession, LongFieldsAreCutForTheTableOnly)
{
    const std::string name = "\xCE\xA9" + std::string(kShownBytes, 'x');
    ListSession list({',', false, 1, 2, "."}, ListSession::Kind::Table);
    list.Feed(name + ",207,68.1\n");
    list.End();
    const std::string_view shown = list.Rows().Text(0, 0);
    EXPECT_LE(shown.size(), kShownBytes);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\xE2\x80\xA6");
    EXPECT_EQ(shown.substr(0, 3), "\xCE\xA9x");
    // Cut within "Ω": the character goes whole or not at all.
    EXPECT_EQ(ShownText("\xCE\xA9\xCE\xA9\xCE\xA9", 4), "\xE2\x80\xA6");
    EXPECT_EQ(ShownText("ab\xCE\xA9", 4), "ab\xCE\xA9");
}

TEST(ListSession, Utf16IsAFailureNotAnException)
{
    ListSession list({',', false, 0, 1, "."}, ListSession::Kind::Table);
    EXPECT_FALSE(
        list.Feed(std::string_view("\xFE\xFF\0"
                                   "2",
                                   4)));
    EXPECT_NE(list.Failure().find("UTF-16"), std::string::npos);
    EXPECT_FALSE(list.End());
}

}  // namespace

namespace {

TEST(ListSession, RowsPastOneBlockOfMemory)
{
    ListSession list({',', false, 1, 2, "."}, ListSession::Kind::Table);
    std::string bytes;
    const std::size_t rows = 2 * RowStore::kBlock / 32;
    for (std::size_t i = 0; i < rows; ++i)
        bytes += "cable " + std::to_string(i) + ",207,68.1\n";
    list.Feed(bytes);
    list.End();
    ASSERT_EQ(list.Rows().Rows(), rows);
    for (std::size_t i = 0; i < rows; ++i) {
        ASSERT_EQ(list.Rows().Text(i, 0), "cable " + std::to_string(i)) << i;
        ASSERT_EQ(list.Rows().Text(i, 3), "55.1329989851134") << i;
    }
}

}  // namespace

namespace {

TEST(NumberAsDouble, ReadsTheComputationsTexts)
{
    EXPECT_DOUBLE_EQ(NumberAsDouble("55,1329989851134", ","), 55.1329989851134);
    EXPECT_DOUBLE_EQ(NumberAsDouble("3.16227766016838E26", "."), 3.16227766016838e26);
    EXPECT_DOUBLE_EQ(NumberAsDouble(" 60 ", "."), 60);
    EXPECT_DOUBLE_EQ(NumberAsDouble("-1\xD9\xAB"
                                    "5",
                                    "\xD9\xAB"),
                     -1.5);
    EXPECT_TRUE(std::isnan(NumberAsDouble("", ".")));
    EXPECT_TRUE(std::isnan(NumberAsDouble("6O", ".")));
}

}  // namespace
