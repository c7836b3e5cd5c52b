#include "impedance/decimal_separator.h"

#include <stdexcept>
#include <string_view>

namespace {

std::string& Separator()
{
    static std::string separator = ".";
    return separator;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view text)
{
    if (text.empty())
        return 0;
    const unsigned char lead = static_cast<unsigned char>(text[0]);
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
    for (std::size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

namespace {

// The code point of a well-formed UTF-8 sequence of two to four bytes.
char32_t CodePointOf(std::string_view sequence)
{
    static const unsigned kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t codePoint = static_cast<unsigned char>(sequence[0]) & kLeadBits[sequence.size()];
    for (std::size_t i = 1; i < sequence.size(); ++i)
        codePoint = codePoint << 6 | (static_cast<unsigned char>(sequence[i]) & 0x3F);
    return codePoint;
}

// C1 controls and the characters that show nothing or only a space.
bool IsInvisible(char32_t c)
{
    return (c >= 0x80 && c <= 0xA0) || (c >= 0x200B && c <= 0x200F) || c == 0x2028 || c == 0x2029 ||
        (c >= 0x2060 && c <= 0x2069) || c == 0xFEFF;
}

}  // namespace

bool IsUsableSeparator(std::string_view separator)
{
    if (separator.empty())
        return false;
    if (separator.size() > 1)
        return Utf8SequenceLength(separator) == separator.size() && !IsInvisible(CodePointOf(separator));
    const unsigned char c = static_cast<unsigned char>(separator[0]);
    return !(c >= '0' && c <= '9') &&
        std::string_view("+-Ee \\").find(static_cast<char>(c)) == std::string_view::npos && c >= 0x20 && c != 0x7F;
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
