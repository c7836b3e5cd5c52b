/*
 * Checks a list of cables read from CSV bytes into a table, from the feeding of the bytes to the
 * texts, failures and statistics of its rows. Each session gets its bytes by Feed, in one or more
 * pieces, and then End. The row texts come from a second pass: SpanOfRows names a byte range of
 * the list, and ReadAgain parses that range into Again(). So the helpers need the same bytes that
 * were fed, and each call of theirs changes what Again() holds.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "list_session.h"

namespace {

// Five rows after the header, since the blank line gives none. Rows 1 and 2 fail, on "abc" and on
// an empty field; the others compute.
const char* const kGerman =
    "Kabel;L;C\r\n"
    "Koax \xC3\x84;207;\"68,1\"\r\n"
    "kaputt;abc;1\r\n"
    "\r\n"
    "Leer;;\r\n"
    "B;250;100\r\n"
    "C;\"1301\";37\r\n";
// Fields split at ';', a header row, L and C in columns 1 and 2 counted from 0, and a decimal
// comma.
const ListSettings kGermanSettings{';', true, 1, 2, ","};

using Texts = std::vector<std::string>;

// The texts of rows [first, first + count) of `list`, read again from the
// span of `bytes`, the list, that it asks for.
std::vector<Texts> ShownRows(ListSession& list, std::string_view bytes, std::size_t first, std::size_t count)
{
    // EXPECT rather than ASSERT, since GoogleTest's fatal assertions need a function returning
    // void.
    const RowStream::Span span = list.SpanOfRows(first, count);
    EXPECT_TRUE(list.ReadAgain(bytes.substr(span.from, span.to - span.from), first, count));
    std::vector<Texts> rows;
    // Again() counts its rows from 0, whatever `first` was.
    for (std::size_t row = 0; row < list.Again().Rows(); ++row) {
        rows.emplace_back();
        for (std::size_t i = 0; i < list.Again().Texts(row); ++i)
            rows.back().emplace_back(list.Again().Text(row, i));
    }
    return rows;
}

Texts RowTexts(ListSession& list, std::string_view bytes, std::size_t row)
{
    const std::vector<Texts> rows = ShownRows(list, bytes, row, 1);
    // An unread row gives no texts, so the caller's comparison fails instead of front() being
    // called on an empty vector.
    return rows.empty() ? Texts{} : rows.front();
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
    // The three fields as read, then root, rounded ohms and error: sqrt(207 / 68.1 * 1000) =
    // 55.13..., rounded to 55.
    EXPECT_EQ(RowTexts(list, kGerman, 0), (Texts{"Koax \xC3\x84", "207", "68,1", "55,1329989851134", "55", ""}));
    EXPECT_EQ(RowTexts(list, kGerman, 1),
              (Texts{"kaputt", "abc", "1", "", "", "'abc' is not a valid floating point value."}));
    EXPECT_TRUE(list.Rows().Failed(1));
    // Row 1 was read again alone just above, so here it is row 0.
    EXPECT_TRUE(list.Again().Failed(0));
    EXPECT_EQ(RowTexts(list, kGerman, 2), (Texts{"Leer", "", "", "", "", "'' is not a valid floating point value."}));
    EXPECT_FALSE(list.Rows().Failed(3));
    // Five rows are asked for from row 3, but only rows 3 and 4 are left.
    EXPECT_EQ(ShownRows(list, kGerman, 3, 5).size(), 2u);
    EXPECT_DOUBLE_EQ(list.Rows().Impedance(0), 55.1329989851134);
    EXPECT_TRUE(std::isnan(list.Rows().Impedance(1)));
}

TEST(ListSession, SameTableWhateverThePieces)
{
    ListSession whole(kGermanSettings, ListSession::Kind::Table);
    whole.Feed(kGerman);
    whole.End();
    const std::string_view bytes(kGerman);
    const std::vector<Texts> rows = ShownRows(whole, bytes, 0, 5);
    ASSERT_EQ(rows.size(), 5u);
    // Both ends are included, so one piece may be empty; the cuts between fall inside CR LF,
    // quotes and the two bytes of "Ä" too.
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        ListSession list(kGermanSettings, ListSession::Kind::Table);
        list.Feed(bytes.substr(0, cut));
        list.Feed(bytes.substr(cut));
        list.End();
        ASSERT_EQ(list.Rows().Rows(), whole.Rows().Rows()) << cut;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            ASSERT_EQ(list.Rows().Failed(row), whole.Rows().Failed(row)) << cut;
            ASSERT_EQ(RowTexts(list, bytes, row), rows[row]) << cut;
        }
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
    // min, median and max are row numbers, not impedances.
    EXPECT_EQ(spread->min, 3u);
    EXPECT_EQ(spread->median, 0u);
    EXPECT_EQ(spread->max, 4u);
    EXPECT_EQ(spread->rows, 3u);
    // Halving the range from 50 to 187.5 puts the border at 118.75: two rows below, one above.
    EXPECT_EQ(list.Rows().Histogram(2), (std::vector<std::uint32_t>{2, 1}));
    EXPECT_EQ(list.Rows().CountOutside(50, 5), 2u);
    EXPECT_EQ(list.Rows().CountOutside(55, 10), 1u);
    // The tolerance is a percentage: 120 +- 60 % is 48 to 192, which holds all three. As ohms it
    // would be 60 to 180 and leave all three outside.
    EXPECT_EQ(list.Rows().CountOutside(120, 60), 0u);
}

TEST(ListSession, LongFieldsAreCutForTheTableOnly)
{
    // Two bytes for the omega and kShownBytes more, so the name is two bytes over the limit.
    const std::string name = "\xCE\xA9" + std::string(kShownBytes, 'x');
    ListSession list({',', false, 1, 2, "."}, ListSession::Kind::Table);
    const std::string bytes = name + ",207,68.1\n";
    list.Feed(bytes);
    list.End();
    ASSERT_EQ(ShownRows(list, bytes, 0, 1).size(), 1u);
    const std::string_view shown = list.Again().Text(0, 0);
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
    // The length is given because the text holds a NUL, and the literal is split so that "\0" does
    // not take in the 2 as an octal digit.
    EXPECT_FALSE(
        list.Feed(std::string_view("\xFE\xFF\0"
                                   "2",
                                   4)));
    EXPECT_NE(list.Failure().find("UTF-16"), std::string::npos);
    EXPECT_FALSE(list.End());
}

}  // namespace

namespace {

// Rows with line breaks in quotes and CR LF, fed in odd pieces, so that
// the marks fall anywhere in a record: any rows read again are the rows,
// from a span of the list near them.
TEST(ListSession, ReadsAnyRowsAgainFromANearSpan)
{
    std::string bytes = "\xEF\xBB\xBFName;L;C\r\n";
    const std::size_t rows = 40000;
    for (std::size_t i = 0; i < rows; ++i)
        bytes += "\"cable\n" + std::to_string(i) + "\";207;\"68,1\"\r\n";
    // 7 bytes is less than any record here, 1000 covers many, and the last size feeds all at once.
    for (const std::size_t piece : {std::size_t{7}, std::size_t{1000}, bytes.size()}) {
        ListSession list(kGermanSettings, ListSession::Kind::Table);
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            list.Feed(std::string_view(bytes).substr(at, piece));
        list.End();
        ASSERT_EQ(list.Rows().Rows(), rows);
        for (const std::size_t first :
             {std::size_t{0}, std::size_t{1}, std::size_t{2999}, std::size_t{21345}, rows - 30, rows - 1}) {
            const std::vector<Texts> shown = ShownRows(list, bytes, first, 30);
            ASSERT_EQ(shown.size(), std::min<std::size_t>(30, rows - first)) << piece << " " << first;
            for (std::size_t i = 0; i < shown.size(); ++i)
                ASSERT_EQ(shown[i],
                          (Texts{"cable\n" + std::to_string(first + i), "207", "68,1", "55,1329989851134", "55", ""}))
                    << piece << " " << first + i;
            const RowStream::Span span = list.SpanOfRows(first, 30);
            // A record here has at most 26 bytes, so 40 for each row is ample; the list itself is
            // over a million bytes.
            EXPECT_LE(span.to - span.from, 2 * RowStream::kMarkSpacing + 30 * 40) << piece << " " << first;
        }
    }
}

}  // namespace

namespace {

TEST(NumberAsDouble, ReadsTheComputationsTexts)
{
    EXPECT_DOUBLE_EQ(NumberAsDouble("55,1329989851134", ","), 55.1329989851134);
    EXPECT_DOUBLE_EQ(NumberAsDouble("3.16227766016838E26", "."), 3.16227766016838e26);
    EXPECT_DOUBLE_EQ(NumberAsDouble(" 60 ", "."), 60);
    // The separator is the two-byte U+066B; the split literal keeps the 5 out of the hex escape.
    EXPECT_DOUBLE_EQ(NumberAsDouble("-1\xD9\xAB"
                                    "5",
                                    "\xD9\xAB"),
                     -1.5);
    EXPECT_TRUE(std::isnan(NumberAsDouble("", ".")));
    // A letter O, not a zero: the valid start "6" is not enough, the whole text must be a number.
    EXPECT_TRUE(std::isnan(NumberAsDouble("6O", ".")));
}

}  // namespace
