#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// How an error box shows a message: the rule every backend's error box
// follows for making a NUL visible, cutting the text into lines that fit the
// box and marking its quoted part. It measures text only through the
// callback it is given and knows no toolkit; it shows nothing and adds no
// marks (a backend shows the quoted part in its own way, line by line).
//
// The text is in code units of Char: UTF-8 for char, UTF-16 for char16_t
// (and for wchar_t where it is 16 bits wide). A line never ends inside a
// character: not between the bytes of a UTF-8 sequence, nor between the two
// halves of a surrogate pair.
namespace box_text {

// The width in pixels of `text` on one line, in the box's font.
template <class Char>
using Measure = std::function<int(std::basic_string_view<Char> text)>;

// One line of the fitted text: the code units [start, end) of the message.
struct Line {
    std::size_t start = 0, end = 0;
    bool operator==(const Line&) const = default;
};

struct Fitted {
    std::vector<Line> lines;
    bool cut = false;  // text was left over: the last line ends in "…", which fits beside it
};

// The lines of `message` in a box `width` pixels wide with room for
// `maxLines` lines (both at least 1; less is taken as 1). Each line break of
// the message ("\r\n", "\r" or "\n") starts a line. A line takes as many
// characters as fit, and is broken at its last space that lets it fit, or,
// in a word longer than the line, after its last character that fits (at
// least one character a line, however narrow the box). The spaces at a
// break belong to no line. When the message needs more than `maxLines`
// lines, the last is shortened by a character at a time (keeping at least
// one) until it and "…" fit. Characters beyond what the lines can hold are
// never measured. Examples, one pixel a character:
//   "hello world", 7 wide        -> "hello" "world"
//   "abcdefghij", 4 wide         -> "abcd" "efgh" "ij"
//   "abcdefghij", 4 wide, 2 lines -> "abcd" "efg" and "…"
//   "one two three", 5 wide, 2   -> "one" "two" and "…"
//   "a\r\nb", 9 wide             -> "a" "b"
// Never throws but what `measure` throws, or std::bad_alloc.
template <class Char>
Fitted FitLines(std::basic_string_view<Char> message, const Measure<Char>& measure, int width, std::size_t maxLines);

// One piece of a fitted line: the code units [start, end) of the message,
// and whether they lie in its quoted part (from after its first "'" to
// before its last). A backend shows a quoted piece as an isolate of its own
// reading direction, so that a right-to-left text typed into an edit keeps
// the left-to-right message around it in order.
struct Piece {
    std::size_t start = 0, end = 0;
    bool quoted = false;
    bool operator==(const Piece&) const = default;
};

// The non-empty pieces of `line` of `message`, in order: the whole line as
// one piece when the message has fewer than two "'" or the line lies
// outside the quoted part. Examples:
//   "'a b' is bad", the line "'a b' is bad" -> "'" "a b"(quoted) "' is bad"
//   "'a b' is bad", the lines "'a" and "b' is bad" -> "'" "a"(quoted), "b"(quoted) "' is bad"
// Never throws but std::bad_alloc.
template <class Char>
std::vector<Piece> Pieces(std::basic_string_view<Char> message, const Line& line);

// The text a box shows for `message`: the message with each NUL written as
// the two characters "\0", since a box's text would end at a NUL (Windows)
// or hide it. Never throws but std::bad_alloc.
std::string WithVisibleNul(std::string_view message);

// "…" in code units of Char.
template <class Char>
std::basic_string_view<Char> Ellipsis();

// The fitted lines of `message` as one text: the lines joined by "\n", and
// "…" at the end when the message was cut.
template <class Char>
std::basic_string<Char> Joined(std::basic_string_view<Char> message, const Fitted& fitted);

}  // namespace box_text
