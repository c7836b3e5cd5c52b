#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The decimal separator in force for reading and writing numbers: one
// character, held as its bytes (one byte in an ANSI code page, up to four in
// UTF-8). It is process-wide and used from the user-interface thread only.
// Until it is set it is ".".
const std::string& DecimalSeparator();

// The length of the UTF-8 sequence that starts `text`: 1 to 4, or 0 when it
// does not start with a complete, well-formed one, which excludes overlong
// forms, surrogates and values above U+10FFFF:
//   "," -> 1, "\xD9\xAB" -> 2, "\xF0\x9F\x98\x80" -> 4,
//   "\xC0\xAC", "\xE0\x80\xAE", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xD9" -> 0.
// Never throws.
std::size_t Utf8SequenceLength(std::string_view text);

// Whether a character is one that a reader cannot see or cannot tell from a
// space, or that changes the direction of the text around it: the C1
// controls (U+0080 to U+009F), U+00A0, U+00AD, U+061C, U+180E, U+200B to
// U+200F, U+2028 to U+202E, U+2060 to U+2069 and U+FEFF. The one list of
// them: output escapes them and no separator may be one.
bool IsInvisibleCharacter(char32_t codePoint);

// The code point of the well-formed UTF-8 sequence that starts `text`
// (Utf8SequenceLength), or nothing. Never throws.
//   "\xE2\x80\xAE" -> U+202E   "\xE2\x80" -> nothing
std::optional<char32_t> LeadingCodePoint(std::string_view text, std::size_t& length);

// Whether `separator` can be the decimal separator: one character (one byte,
// or one well-formed UTF-8 sequence) that the number syntax does not already
// use (kNumberCharacters, number_reading.h); no control character (C0 or
// DEL) and no invisible one (IsInvisibleCharacter), which could not be
// typed or told apart, and which tab-separated output writes as escapes;
// and no backslash, the escape character of that output, so that a number
// is written alike wherever it stands. "," "." "\xD9\xAB" pass; "e" "1" "ab"
// "" "\t" "\\" "\xC2\xA0" "\xE2\x80\xAE" do not. Never throws.
bool IsUsableSeparator(std::string_view separator);

// What IsUsableSeparator refuses, for messages: "... is " + this.
inline constexpr const char* kUnusableSeparators =
    "a digit, '+', '-', 'E', 'e', a space, a backslash, or a control or invisible character";

// Puts `separator` in force. Throws std::invalid_argument when it is not
// usable (IsUsableSeparator), leaving the one in force as it is.
void SetDecimalSeparator(const std::string& separator);

// The first character of a decimal symbol as regional settings hold it
// (one UTF-8 sequence, or one byte where none starts it), or "." for an
// empty symbol: "," -> ",", "\xD9\xAB" -> "\xD9\xAB", ",," -> ",",
// "\xD9" -> "\xD9", "" -> ".". Never throws but std::bad_alloc.
std::string FirstCharacterOf(std::string_view symbol);

// The separator a regional decimal symbol gives: its first character
// (FirstCharacterOf) when that can be the decimal separator
// (IsUsableSeparator), else ".": "," -> ",", ",," -> ",", "\xD9\xAB" ->
// "\xD9\xAB", "\t" -> ".", "e" -> ".", "" -> ".". Never throws but
// std::bad_alloc.
std::string SeparatorFromSymbol(std::string_view symbol);
