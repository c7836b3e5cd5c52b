#pragma once

#include <string>
#include <string_view>

// The decimal separator in force for reading and writing numbers: one
// character, held as its bytes (one byte in an ANSI code page, up to four in
// UTF-8). It is process-wide and used from the user-interface thread only.
// Until it is set it is ".".
const std::string& DecimalSeparator();

// The length of the UTF-8 sequence that starts `text`: 1 to 4, or 0 when it
// does not start with a complete, well-formed one ("," -> 1, "\xD9\xAB" -> 2,
// "\xC0\xAC" and "\xD9" -> 0). Never throws.
std::size_t Utf8SequenceLength(std::string_view text);

// Takes exactly one character (a complete UTF-8 sequence, or one byte).
// Throws std::invalid_argument for an empty text or more than one character.
void SetDecimalSeparator(const std::string& separator);

// The first character of the decimal symbol of the user's regional settings,
// or "." when they name none. On Linux the settings are the locale named by
// LC_ALL, then LC_NUMERIC, then LANG; the process's own C locale is left as it
// is. On Windows they are the user's locale. In a browser they are the
// number formatting of the first of the user's languages; under Node.js, of
// the language of the locale LC_ALL, LC_NUMERIC or LANG names. Never throws.
std::string RegionalDecimalSeparator();
