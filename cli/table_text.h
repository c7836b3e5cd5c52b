#pragma once

#include <string>
#include <string_view>

// Writing fields of the delimited texts that spreadsheets read, and the
// strings of JSON (record_scanner.h reads the fields).

// Appends `text` as a CSV field: quoted, with '"' doubled, when it holds the
// delimiter, '"', CR or LF; as it stands otherwise.
//   ("68,1", ',') -> "\"68,1\""   ("68,1", ';') -> "68,1"
void AppendCsvField(std::string_view text, char delimiter, std::string& out);
// Whether AppendCsvField quotes `text`:  ("68,1", ',') -> true
bool CsvFieldNeedsQuotes(std::string_view text, char delimiter);

// Appends `text` as the inside of a JSON string, without its quotes: '"'
// and '\' escaped, control characters as "\n", "\t" and so on or "\u00XX";
// a byte that does not start a well-formed UTF-8 sequence becomes U+FFFD,
// since JSON text is UTF-8. ("a\"b\t") -> "a\\\"b\\t"
void AppendJsonText(std::string_view text, std::string& out);
// The length of the start of `text` that AppendJsonText copies as it
// stands: the whole text for "207.5", 3 for "abc\"".
std::size_t JsonPlainLength(std::string_view text);
