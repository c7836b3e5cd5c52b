/*
 * Rewrites text so that hidden characters show as escapes. A quick scan finds the first byte that
 * may start one; from there a table picks the candidates, longer sequences are decoded and judged,
 * and the untouched bytes between escapes are copied as whole runs.
 */
#include "visible_text.h"

#include <array>
#include <optional>

#include "byte_words.h"
#include "impedance/decimal_separator.h"

namespace {

// Four digits are enough: the longest sequence decoded here has three bytes and ends at U+FFFF.
// 0x202E gives 2, 0, 2, E.
void AppendCodePoint(char32_t codePoint, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(codePoint >> shift) & 0xF];
}

// The bytes that can start a character written as an escape: C0 controls,
// backslash, DEL, and every lead byte of a sequence of two or three bytes,
// whose character IsInvisibleCharacter then decides.
constexpr std::array<bool, 256> kMayStartEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    for (int c = 0xC2; c <= 0xEF; ++c)
        table[c] = true;
    table[0x5C] = true;  // the backslash
    table[0x7F] = true;
    return table;
}();

}  // namespace

std::size_t VisiblePlainLength(std::string_view text)
{
    // May flag too much, such as 0x80, but must cover every byte in kMayStartEscape, which then
    // decides byte by byte.
    const auto wordMayEscape = [](std::uint64_t word) {
        return BytesBelow(word, 0x20) | BytesAbove(word, 0x7E) | BytesEqual(word, '\\');
    };
    return CarefreeLength(text, wordMayEscape, [](unsigned char c) { return kMayStartEscape[c]; });
}

void AppendVisible(std::string_view text, std::string& out)
{
    std::size_t run = 0;  // start of the bytes that go out as they stand
    for (std::size_t i = VisiblePlainLength(text); i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kMayStartEscape[c])
            continue;
        std::size_t length = 1;
        const char* escape = nullptr;
        char32_t codePoint = 0;
        switch (c) {
        case '\t':
            escape = "\\t";
            break;
        case '\r':
            escape = "\\r";
            break;
        case '\n':
            escape = "\\n";
            break;
        case '\0':
            escape = "\\0";
            break;
        case '\\':
            escape = "\\\\";
            break;
        default:
            if (c < 0x80) {
                codePoint = c;
            } else {
                // A malformed or visible sequence leaves `run` alone, so its bytes go out with the
                // next copy.
                const std::optional<char32_t> sequence = LeadingCodePoint(text.substr(i), length);
                if (!sequence || !IsInvisibleCharacter(*sequence))
                    continue;
                codePoint = *sequence;
            }
        }
        out += text.substr(run, i - run);
        if (escape != nullptr)
            out += escape;
        else
            AppendCodePoint(codePoint, out);
        // The loop adds the last step: for a three-byte mark at 1, i becomes 3 and the next run
        // starts at 4.
        i += length - 1;
        run = i + 1;
    }
    out += text.substr(run);
}
