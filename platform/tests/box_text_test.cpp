#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/box_text.h"

namespace {

// One pixel a character, three for "W", counted on a UTF-8 sequence's lead
// byte and a surrogate pair's low half, so that a cut inside a character
// would make the text narrower, never wider.
template <class Char>
int FakeWidth(std::basic_string_view<Char> text)
{
    int width = 0;
    for (Char unit : text) {
        const auto value = static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(unit));
        const bool continues = sizeof(Char) == 1 ? (value & 0xC0) == 0x80 : value >= 0xD800 && value <= 0xDBFF;
        width += continues ? 0 : unit == Char('W') ? 3 : 1;
    }
    return width;
}

template <class Char>
std::basic_string<Char> Fit(std::basic_string_view<Char> message, int width, std::size_t maxLines)
{
    const box_text::Measure<Char> measure = FakeWidth<Char>;
    return box_text::Joined(message, box_text::FitLines(message, measure, width, maxLines));
}

TEST(BoxText, BreaksAtSpacesAndInWordsAndCutsWithAnEllipsis)
{
    const struct {
        const char* message;
        int width;
        std::size_t maxLines;
        const char* shown;
    } cases[] = {
        {"hello world", 7, 5, "hello\nworld"},
        {"ab cd ef", 5, 5, "ab cd\nef"},  // the space fits, the next word not
        {"ab   cd", 3, 5, "ab\ncd"},  // the spaces at a break belong to no line
        {"abcdefghij", 4, 5, "abcd\nefgh\nij"},  // a word longer than the line
        {"ab abcdefgh", 4, 5, "ab\nabcd\nefgh"},
        {"Wab", 2, 5, "W\nab"},  // one character a line, however narrow
        {"a\r\nb\rc\nd", 9, 5, "a\nb\nc\nd"},
        {"a\n\nb", 9, 5, "a\n\nb"},
        {"", 9, 5, ""},
        {"one two three", 5, 2, "one\ntwo\xE2\x80\xA6"},  // "two…" fits
        {"abcdefghij", 4, 2, "abcd\nefg\xE2\x80\xA6"},  // shortened for the "…"
        {"a\nb\nc", 9, 2, "a\nb\xE2\x80\xA6"},
        {"abc", 1, 1, "a\xE2\x80\xA6"},  // one character is kept
        {"abcdef", 9, 0, "abcdef"},  // no room is taken as one line
        // UTF-8: a line never ends inside a sequence.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 4, 5,
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\n\xC3\xA9\xC3\xA9"},
        {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, 5,
         "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\n\xF0\x9F\x98\x80"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 3, 1, "\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Fit<char>(c.message, c.width, c.maxLines), c.shown)
            << ::testing::PrintToString(std::string(c.message)) << " in " << c.width << " x " << c.maxLines;
}

TEST(BoxText, NeverSplitsASurrogatePair)
{
    const struct {
        const char16_t* message;
        int width;
        std::size_t maxLines;
        const char16_t* shown;
    } cases[] = {
        {u"a\U0001F600\U0001F600", 2, 5, u"a\U0001F600\n\U0001F600"},
        {u"\U0001F600\U0001F600\U0001F600", 2, 1, u"\U0001F600\u2026"},
        {u"\U0001F600 \U0001F600", 2, 5, u"\U0001F600\n\U0001F600"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Fit<char16_t>(c.message, c.width, c.maxLines) == c.shown) << c.width << " x " << c.maxLines;
}

// What lies beyond the lines' room is never measured: a megabyte without a
// space costs what its first lines cost.
TEST(BoxText, MeasuresNoMoreThanTheLinesHold)
{
    const std::string message(1 << 20, '7');
    std::size_t measured = 0;
    const box_text::Measure<char> measure = [&](std::string_view text) {
        measured += text.size();
        return FakeWidth(text);
    };
    const box_text::Fitted fitted = box_text::FitLines<char>(message, measure, 40, 3);
    EXPECT_TRUE(fitted.cut);
    ASSERT_EQ(fitted.lines.size(), 3u);
    EXPECT_EQ(fitted.lines[2], (box_text::Line{80, 119}));
    EXPECT_LT(measured, 3u * 41 * 10);
}

// Each line's pieces, written as their texts with the quoted ones in [].
TEST(BoxText, PiecesMarkTheQuotedPartOnEachLine)
{
    const struct {
        const char* message;
        std::vector<box_text::Line> lines;
        const char* pieces;
    } cases[] = {
        {"'68,1' is not a valid floating point value.", {{0, 44}}, "'[68,1]' is not a valid floating point value."},
        {"'a b' is bad", {{0, 2}, {3, 12}}, "'[a]|[b]' is bad"},
        {"'abc' is bad", {{0, 1}, {1, 12}}, "'|[abc]' is bad"},
        {"'a'b'c'", {{0, 7}}, "'[a'b'c]'"},  // from the first "'" to the last
        {"''", {{0, 2}}, "''"},  // an empty quoted part is no piece
        {"'abc", {{0, 4}}, "'abc"},  // one "'" quotes nothing
        {"no quotes", {{0, 2}, {3, 9}}, "no|quotes"},
        {"'x' and", {{4, 7}}, "and"},  // a line after the quoted part
        {"'xxxxxxxx' is bad", {{0, 3}, {3, 6}}, "'[xx]|[xxx]"},  // a cut inside the quotes
    };
    for (const auto& c : cases) {
        const std::string_view message = c.message;
        std::string shown;
        for (const box_text::Line& line : c.lines) {
            if (!shown.empty())
                shown += '|';
            for (const box_text::Piece& piece : box_text::Pieces(message, line)) {
                const std::string_view text = message.substr(piece.start, piece.end - piece.start);
                shown += piece.quoted ? "[" + std::string(text) + "]" : std::string(text);
            }
        }
        EXPECT_EQ(shown, c.pieces) << c.message;
    }
    // In UTF-16 code units as in bytes.
    EXPECT_EQ(box_text::Pieces<char16_t>(u"'\u05E9' x", {0, 5}),
              (std::vector<box_text::Piece>{{0, 1, false}, {1, 2, true}, {2, 5, false}}));
}

TEST(BoxText, ANulShowsAsBackslashZero)
{
    using namespace std::string_literals;
    EXPECT_EQ(box_text::WithVisibleNul("'207\0x' is not a valid floating point value."s),
              "'207\\0x' is not a valid floating point value.");
    EXPECT_EQ(box_text::WithVisibleNul("\0\0"s), "\\0\\0");
    EXPECT_EQ(box_text::WithVisibleNul("a\\0"), "a\\0");  // a typed backslash and zero stay as they are
}

}  // namespace
