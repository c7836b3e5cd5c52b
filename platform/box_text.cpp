/*
 * Breaks a message into lines that fit a pixel width, using a measuring function supplied by the
 * caller. FitLines returns positions in the message rather than copies of text, and Pieces and
 * Joined turn those positions back into text, so they must be given the very same message. When
 * lines had to be dropped, only the cut flag says so: the ellipsis is not part of any line, and
 * whoever shows the text appends it, as Joined does.
 */
#include "platform/box_text.h"

#include <algorithm>
#include <cstdint>

namespace box_text {
namespace {

// Whether `unit` starts a character: not a UTF-8 continuation byte, not the
// low half of a surrogate pair.
template <class Char>
bool StartsCharacter(Char unit)
{
    const auto value = static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<Char>>(unit));
    // Chosen by unit size because wchar_t has 2 bytes on Windows and 4 on Linux. In the UTF-8
    // bytes E2 82 AC only E2 starts a character, since 82 & C0 is 80.
    if constexpr (sizeof(Char) == 1)
        return (value & 0xC0) != 0x80;
    else if constexpr (sizeof(Char) == 2)
        return value < 0xDC00 || value > 0xDFFF;
    else
        return true;
}

// The start of the character after the one at `at`, at most `end`.
template <class Char>
std::size_t NextCharacter(std::basic_string_view<Char> text, std::size_t at, std::size_t end)
{
    // Moves at least one unit even in malformed text, so loops built on it always advance. `at`
    // must be below `end`.
    do
        ++at;
    while (at < end && !StartsCharacter(text[at]));
    return at;
}

// The start of the character before `at`, at least `start`.
template <class Char>
std::size_t PreviousCharacter(std::basic_string_view<Char> text, std::size_t at, std::size_t start)
{
    do
        --at;
    while (at > start && !StartsCharacter(text[at]));
    return at;
}

// The end of the longest run of whole characters from `start`, at most
// `end`, that is at most `width` pixels wide; `start` when not even one
// character fits. Every character is taken to be at least a pixel wide, so
// no more than `width` + 1 characters are measured, by bisection.
template <class Char>
std::size_t FittingEnd(std::basic_string_view<Char> text, std::size_t start, std::size_t end,
                       const Measure<Char>& measure, int width)
{
    std::vector<std::size_t> ends;  // of the first one, two, ... characters
    for (std::size_t at = start; at < end && ends.size() <= static_cast<std::size_t>(width);) {
        at = NextCharacter(text, at, end);
        ends.push_back(at);
    }
    std::size_t fitting = 0, tooMany = ends.size() + 1;  // characters that fit, and the fewest known not to
    // Assumes that text does not get narrower as characters are added. With five characters of 4
    // pixels and a width of 10, it tries 3 (12, too wide), 1 (4, fits) and 2 (8, fits), and
    // returns the end of the second. `count` stays below the initial `tooMany`, so the index into
    // `ends` is in range.
    while (tooMany - fitting > 1) {
        const std::size_t count = fitting + (tooMany - fitting) / 2;
        if (measure(text.substr(start, ends[count - 1] - start)) <= width)
            fitting = count;
        else
            tooMany = count;
    }
    return fitting == 0 ? start : ends[fitting - 1];
}

}  // namespace

template <>
std::basic_string_view<char> Ellipsis<char>()
{
    return "\xE2\x80\xA6";
}

template <>
std::basic_string_view<char16_t> Ellipsis<char16_t>()
{
    return u"\u2026";
}

template <>
std::basic_string_view<wchar_t> Ellipsis<wchar_t>()
{
    return L"\u2026";
}

template <class Char>
Fitted FitLines(std::basic_string_view<Char> message, const Measure<Char>& measure, int width, std::size_t maxLines)
{
    width = std::max(width, 1);
    maxLines = std::max<std::size_t>(maxLines, 1);
    constexpr Char space = ' ', carriageReturn = '\r', lineFeed = '\n';
    constexpr Char lineBreaks[] = {carriageReturn, lineFeed};
    Fitted fitted;
    for (std::size_t at = 0; !fitted.cut;) {
        const std::size_t paragraphEnd =
            std::min(message.find_first_of(std::basic_string_view<Char>(lineBreaks, 2), at), message.size());
        std::size_t start = at;
        // The body runs at least once, so an empty paragraph still gives an empty line: "a\n\nb"
        // makes three lines, and an empty message makes one.
        do {
            // Tested only when another line is needed, so a message that fills exactly maxLines is
            // not marked as cut.
            if (fitted.lines.size() == maxLines) {
                fitted.cut = true;
                break;
            }
            std::size_t end = FittingEnd(message, start, paragraphEnd, measure, width);
            if (end < paragraphEnd) {
                // The search starts at `end` itself, so a word that fits exactly before a space
                // stays whole. In "hello world" with seven characters fitting, it goes back from 7
                // to the space at 5; the line is [0, 5) and the next starts at 6.
                std::size_t lastSpace = end;
                while (lastSpace > start && message[lastSpace] != space)
                    --lastSpace;
                // A space at `start` does not count, as breaking there would make no progress.
                // Without a usable space the word is split, and if not even one character fits,
                // one is taken anyway so that the loop ends.
                if (lastSpace > start)
                    end = lastSpace;
                else if (end == start)
                    end = NextCharacter(message, start, paragraphEnd);
            }
            std::size_t shown = end;
            while (shown > start && message[shown - 1] == space)
                --shown;
            fitted.lines.push_back({start, shown});
            // Spaces at the break belong to neither line. If only spaces remain, this reaches
            // paragraphEnd and no blank line is added.
            start = std::min(message.find_first_not_of(space, end), paragraphEnd);
        } while (start < paragraphEnd);
        if (paragraphEnd == message.size())
            break;
        const bool crLf = message[paragraphEnd] == carriageReturn && paragraphEnd + 1 < message.size() &&
            message[paragraphEnd + 1] == lineFeed;
        at = paragraphEnd + (crLf ? 2 : 1);
    }
    // Shortens the last line a whole character at a time until it fits together with the ellipsis,
    // but keeps one character even if that is too wide. There is a last line, because maxLines is
    // at least 1.
    if (fitted.cut) {
        Line& last = fitted.lines.back();
        std::basic_string<Char> withEllipsis;
        while (last.end > last.start) {
            const std::size_t shorter = PreviousCharacter(message, last.end, last.start);
            if (shorter == last.start)
                break;  // one character is kept
            withEllipsis.assign(message.substr(last.start, last.end - last.start)).append(Ellipsis<Char>());
            if (measure(withEllipsis) <= width)
                break;
            last.end = shorter;
        }
    }
    return fitted;
}

template <class Char>
std::vector<Piece> Pieces(std::basic_string_view<Char> message, const Line& line)
{
    constexpr Char quote = '\'';
    // Searched in the whole message, not the line, so a quotation that wraps is marked on each of
    // its lines. In "Bad 'a b' x" the quoted part is [5, 8): line [0, 6) gives [0, 5) plain and
    // [5, 6) quoted, line [7, 11) gives [7, 8) quoted and [8, 11) plain. The quote marks
    // themselves stay in the plain pieces.
    const std::size_t first = message.find(quote), last = message.rfind(quote);
    const bool quoted = first != std::basic_string_view<Char>::npos && last > first;
    // The quoted part within the line, empty where the line has none of it.
    const std::size_t quoteStart = std::clamp(quoted ? first + 1 : line.end, line.start, line.end);
    const std::size_t quoteEnd = std::clamp(quoted ? last : line.end, quoteStart, line.end);
    std::vector<Piece> pieces;
    for (const Piece& piece : {Piece{line.start, quoteStart, false}, Piece{quoteStart, quoteEnd, true},
                               Piece{quoteEnd, line.end, false}})
        if (piece.start < piece.end)
            pieces.push_back(piece);
    return pieces;
}

// Makes the text longer wherever it holds a NUL, so it has to run before FitLines; positions found
// earlier would no longer match.
std::string WithVisibleNul(std::string_view message)
{
    std::string shown;
    shown.reserve(message.size());
    for (char c : message) {
        if (c == '\0')
            shown += "\\0";
        else
            shown += c;
    }
    return shown;
}

template <class Char>
std::basic_string<Char> Joined(std::basic_string_view<Char> message, const Fitted& fitted)
{
    std::basic_string<Char> text;
    for (const Line& line : fitted.lines) {
        if (&line != &fitted.lines.front())
            text += Char('\n');
        text += message.substr(line.start, line.end - line.start);
    }
    if (fitted.cut)
        text += Ellipsis<Char>();
    return text;
}

// The template bodies are visible only here, so another character type needs its own
// instantiations in this list and its own Ellipsis, or the program will not link.
template Fitted FitLines(std::basic_string_view<char>, const Measure<char>&, int, std::size_t);
template Fitted FitLines(std::basic_string_view<char16_t>, const Measure<char16_t>&, int, std::size_t);
template Fitted FitLines(std::basic_string_view<wchar_t>, const Measure<wchar_t>&, int, std::size_t);
template std::vector<Piece> Pieces(std::basic_string_view<char>, const Line&);
template std::vector<Piece> Pieces(std::basic_string_view<char16_t>, const Line&);
template std::vector<Piece> Pieces(std::basic_string_view<wchar_t>, const Line&);
template std::basic_string<char> Joined(std::basic_string_view<char>, const Fitted&);
template std::basic_string<char16_t> Joined(std::basic_string_view<char16_t>, const Fitted&);
template std::basic_string<wchar_t> Joined(std::basic_string_view<wchar_t>, const Fitted&);

}  // namespace box_text
