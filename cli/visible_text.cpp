#include "visible_text.h"

#include <array>

namespace {

void AppendCodePoint(unsigned codePoint, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4)
        out += kHex[(codePoint >> shift) & 0xF];
}

// The code point of the invisible character of 2 or 3 bytes at the start of
// `text`, or 0 when it starts with none of them.
unsigned InvisibleSequence(std::string_view text, std::size_t& length)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    const unsigned lead = byte(0);
    if (lead == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0xA0) {  // C1 controls, U+00A0
        length = 2;
        return byte(1);
    }
    if (lead != 0xE2 && lead != 0xEF)
        return 0;
    const unsigned codePoint = ((lead & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
    if ((byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80)
        return 0;
    const bool invisible = (codePoint >= 0x200B && codePoint <= 0x200F) || codePoint == 0x2028 || codePoint == 0x2029 ||
        (codePoint >= 0x2060 && codePoint <= 0x2069) || codePoint == 0xFEFF;
    length = 3;
    return invisible ? codePoint : 0;
}

// The bytes that can start a character written as an escape: C0 controls,
// backslash, DEL, and the lead bytes of the invisible sequences.
constexpr std::array<bool, 256> kMayStartEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[c] = true;
    for (const int c : {0x5C, 0x7F, 0xC2, 0xE2, 0xEF})  // 0x5C is the backslash
        table[c] = true;
    return table;
}();

}  // namespace

void AppendVisible(std::string_view text, std::string& out)
{
    std::size_t run = 0;  // start of the bytes that go out as they stand
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kMayStartEscape[c])
            continue;
        std::size_t length = 1;
        const char* escape = nullptr;
        unsigned codePoint = 0;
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
            codePoint = c < 0x80 ? c : InvisibleSequence(text.substr(i), length);
        }
        if (escape == nullptr && codePoint == 0)
            continue;
        out += text.substr(run, i - run);
        if (escape != nullptr)
            out += escape;
        else
            AppendCodePoint(codePoint, out);
        i += length - 1;
        run = i + 1;
    }
    out += text.substr(run);
}
