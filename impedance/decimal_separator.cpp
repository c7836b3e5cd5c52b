/*
 * Holds the decimal separator in one process-wide string and decides which texts may become it.
 * Utf8SequenceLength validates the bytes, LeadingCodePoint decodes on top of it, and
 * IsUsableSeparator judges a candidate from the result. SetDecimalSeparator throws on a refused
 * candidate, while SeparatorFromSymbol falls back to "." and leaves the string in force alone.
 */
#include "impedance/decimal_separator.h"

#include <stdexcept>
#include <string_view>

#include "impedance/number_reading.h"

namespace {

std::string& Separator()
{
    // Built on first use, so a call made while other files' statics are still being initialized
    // finds it ready.
    static std::string separator = ".";
    return separator;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    // 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and F5 upwards
    // would pass U+10FFFF, so these leads give 0.
    const std::size_t length = lead < 0x80 ? 1
        : lead >= 0xC2 && lead <= 0xDF     ? 2
        : (lead >> 4) == 0xE               ? 3
        : lead >= 0xF0 && lead <= 0xF4     ? 4
                                           : 0;
    if (length == 0 || text.size() < length)
        return 0;
    // The second byte's range depends on the lead: E0 and F0 would be
    // overlong below A0 and 90, ED from A0 on is a surrogate (U+D800 to
    // U+DFFF), F4 from 90 on lies above U+10FFFF.
    if (length > 1) {
        const unsigned char second = static_cast<unsigned char>(text[1]);
        const unsigned char lowest = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char highest = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
        if (second < lowest || second > highest)
            return 0;
    }
    // The second byte has passed its narrower range, so only the third and fourth remain to be
    // checked as 10xxxxxx.
    for (std::size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

std::optional<char32_t> LeadingCodePoint(std::string_view text, std::size_t& length)
{
    // Indexed by sequence length; the mask strips the length marker from the lead: D9 AB gives
    // 0x19, then 0x19 << 6 | 0x2B = U+066B.
    static const unsigned kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    length = Utf8SequenceLength(text);
    if (length == 0)
        return std::nullopt;
    char32_t codePoint = static_cast<unsigned char>(text[0]) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i)
        codePoint = codePoint << 6 | (static_cast<unsigned char>(text[i]) & 0x3F);
    return codePoint;
}

bool IsInvisibleCharacter(char32_t c)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr Range kInvisible[] = {{0x80, 0xA0},     {0xAD, 0xAD},     {0x61C, 0x61C},   {0x180E, 0x180E},
                                           {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2069}, {0xFEFF, 0xFEFF}};
    for (const Range& range : kInvisible)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

bool IsUsableSeparator(std::string_view separator)
{
    // A single byte skips the UTF-8 check, so an ANSI byte such as 0xB7 passes; the unsigned cast
    // keeps bytes from 0x80 up from comparing as negative.
    if (separator.size() == 1) {
        const char c = separator[0];
        return kNumberCharacters.find(c) == std::string_view::npos && c != '\\' &&
            static_cast<unsigned char>(c) >= 0x20 && c != 0x7F;
    }
    std::size_t length = 0;
    const std::optional<char32_t> codePoint = LeadingCodePoint(separator, length);
    // The length comparison refuses trailing bytes: "ab" decodes as 'a' with length 1 against size
    // 2.
    return codePoint && length == separator.size() && !IsInvisibleCharacter(*codePoint);
}

const std::string& DecimalSeparator() { return Separator(); }

void SetDecimalSeparator(const std::string& separator)
{
    if (!IsUsableSeparator(separator))
        throw std::invalid_argument("a decimal separator is one character that the number syntax does not use");
    Separator() = separator;
}

std::string FirstCharacterOf(std::string_view symbol)
{
    if (symbol.empty())
        return ".";
    const std::size_t length = Utf8SequenceLength(symbol);
    return std::string(symbol.substr(0, length == 0 ? 1 : length));
}

std::string SeparatorFromSymbol(std::string_view symbol)
{
    const std::string first = FirstCharacterOf(symbol);
    return IsUsableSeparator(first) ? first : ".";
}
