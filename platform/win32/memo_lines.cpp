/*
 * No copy of the lines is kept: counting, fetching and adding read the whole text anew, and adding
 * or clearing writes it whole.
 */
#include "memo_lines.h"

#include "core/exception.h"

namespace win32 {

void MemoLines::Clear() { WriteText(memo_, ""); }

void MemoLines::Add(std::string_view line)
{
    std::string text = ReadText(memo_);
    // Without this break, adding "c" to "a\r\nb" would lengthen the open line to "bc".
    if (LastLineOpen(text))
        text += "\r\n";
    WriteText(memo_, text.append(line).append("\r\n"));
}

int MemoLines::Count() const
{
    const std::string text = ReadText(memo_);
    // Each "\r\n" ends one line and an open last line has none: "a\r\nb" gives 1 + 1 = 2.
    int lines = LastLineOpen(text) ? 1 : 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
        ++lines;
    return lines;
}

std::string MemoLines::Get(int index) const
{
    std::string text = ReadText(memo_);
    std::size_t begin = 0;
    for (int line = 0; line < index; ++line) {
        begin = text.find("\r\n", begin);
        if (begin == std::string::npos)
            throw Exception("line index " + std::to_string(index) + " out of range");
        begin += 2;
    }
    std::size_t end = text.find("\r\n", begin);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool MemoLines::LastLineOpen(const std::string& text)
{
    return !text.empty() && !std::string_view(text).ends_with("\r\n");
}

}  // namespace win32
