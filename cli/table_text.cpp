/*
 * Writes fields for delimited text and the inside of JSON strings, appending to the caller's
 * string without clearing it. Both writers first look for bytes that need care, through
 * CarefreeLength with a word test and a byte test. Clean stretches are then copied whole, and only
 * the bytes between them are replaced.
 */
#include "table_text.h"

#include <algorithm>
#include <array>

#include "byte_words.h"
#include "impedance/decimal_separator.h"

void AppendCsvField(std::string_view text, char delimiter, std::string& out)
{
    if (!CsvFieldNeedsQuotes(text, delimiter)) {
        out += text;
        return;
    }
    out += '"';
    for (std::size_t start = 0;;) {
        // After the last quote `end` is npos, and substr cuts the oversized count to what remains.
        // 6"8 goes out as "6""8".
        const std::size_t end = text.find('"', start);
        out += text.substr(start, end - start);
        if (end == std::string_view::npos)
            break;
        out += "\"\"";
        start = end + 1;
    }
    out += '"';
}

bool CsvFieldNeedsQuotes(std::string_view text, char delimiter)
{
    const auto quoted = [delimiter](unsigned char c) { return c == delimiter || c == '"' || c == '\r' || c == '\n'; };
    const auto wordQuoted = [delimiter](std::uint64_t word) {
        return BytesEqual(word, static_cast<unsigned char>(delimiter)) | BytesEqual(word, '"') |
            BytesEqual(word, '\r') | BytesEqual(word, '\n');
    };
    return CarefreeLength(text, wordQuoted, quoted) < text.size();
}

namespace {

// The bytes that a JSON string cannot hold as they stand, or that start a
// UTF-8 sequence to be checked: controls, '"', '\\' and every byte from 0x80.
constexpr std::array<bool, 256> kJsonSpecial = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[c] = c < 0x20 || c == 0x22 || c == 0x5C || c >= 0x80;
    return table;
}();

}  // namespace

std::size_t JsonPlainLength(std::string_view text)
{
    // The word test also flags 0x7F, which kJsonSpecial lets through.
    const auto wordSpecial = [](std::uint64_t word) {
        return BytesBelow(word, 0x20) | BytesAbove(word, 0x7E) | BytesEqual(word, '"') | BytesEqual(word, '\\');
    };
    return CarefreeLength(text, wordSpecial, [](unsigned char c) { return kJsonSpecial[c]; });
}

void AppendJsonText(std::string_view text, std::string& out)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::size_t run = 0;  // start of the bytes that go out as they stand
    for (std::size_t i = JsonPlainLength(text); i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!kJsonSpecial[c]) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            // A well-formed sequence stays in the pending run; length 0 falls through to be
            // replaced.
            const std::size_t length = Utf8SequenceLength(text.substr(i));
            if (length > 0) {
                i += length;
                continue;
            }
        }
        // Flush before the escape to keep the order; `run` then restarts past this byte. Only one
        // byte is consumed, so two 0xFF bytes give two U+FFFD.
        out += text.substr(run, i - run);
        ++i;
        run = i;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                // High digit first: 0x1F gives 1, then F.
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else {
                out += "\xEF\xBF\xBD";  // a byte that is not UTF-8
            }
        }
    }
    // When the last byte was replaced, `run` equals the size and this adds nothing.
    out += text.substr(run);
}
