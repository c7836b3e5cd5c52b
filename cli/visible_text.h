#pragma once

#include <string>
#include <string_view>

// Appends `text` to `out` with every character that a reader could not see,
// or could not tell from a space, written as an escape, so that a message
// quoting the text shows what it holds and the line still splits on TAB:
// TAB, CR, LF, NUL and backslash as "\t", "\r", "\n", "\0" and "\\"; the other
// C0 controls, DEL, the C1 controls, U+00A0, U+200B to U+200F, U+2028,
// U+2029, U+2060 to U+2069 and U+FEFF as "\u" and four hex digits.
//   "'207\t68.1'"              -> "'207\\t68.1'"
//   "'\xEF\xBB\xBF" "207'"      -> "'\\uFEFF207'"
//   "'68.1\xC2\xA0'"           -> "'68.1\\u00A0'"
// Other bytes, including those that are not UTF-8, are copied. Never throws
// but std::bad_alloc.
void AppendVisible(std::string_view text, std::string& out);
