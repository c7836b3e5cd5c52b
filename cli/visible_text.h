#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` with every character that a reader could not see,
// could not tell from a space, or that turns the direction of the text
// around it, written as an escape, so that a message quoting the text shows
// what it holds and a line still splits on TAB: TAB, CR, LF, NUL and
// backslash as "\t", "\r", "\n", "\0" and "\\"; the other C0 controls, DEL
// and the invisible characters (IsInvisibleCharacter, decimal_separator.h)
// as "\u" and four hex digits.
//   "'207\t68.1'"              -> "'207\\t68.1'"
//   "'\xEF\xBB\xBF" "207'"      -> "'\\uFEFF207'"
//   "'68.1\xE2\x80\xAE'"       -> "'68.1\\u202E'"
// Other bytes, including those that are not UTF-8, are copied. Never throws
// but std::bad_alloc.
void AppendVisible(std::string_view text, std::string& out);
// The length of the start of `text` that AppendVisible copies as it
// stands: the whole text for "207.5", 2 for "68\t1".
std::size_t VisiblePlainLength(std::string_view text);
