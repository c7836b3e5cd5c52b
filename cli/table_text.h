#pragma once

#include <string>
#include <string_view>

// Fields of the delimited texts that spreadsheets read and write, and the
// strings of JSON. Reads and writes one line at a time: a quoted field does
// not run across lines.

// The field at `index` (0-based) of `line`, a CSV line with `delimiter`
// (RFC 4180 quoting: a field that starts with '"' runs to the next lone '"',
// and '""' within it stands for '"'). Empty when the line has fewer fields.
// The result views `line`, or `scratch` when unquoting changed the text.
//   ("207,\"68,1\"", ',', 1)  -> "68,1"
//   ("\"a \"\"b\"\"\",2", ',', 0) -> "a \"b\""
std::string_view CsvField(std::string_view line, char delimiter, std::size_t index, std::string& scratch);

// The field at `index` of `line` split at every TAB, empty when the line has
// fewer fields: ("a\tb\tc", 2) -> "c".
std::string_view TabField(std::string_view line, std::size_t index);

// Appends `text` as a CSV field: quoted, with '"' doubled, when it holds the
// delimiter, '"', CR or LF; as it stands otherwise.
//   ("68,1", ',') -> "\"68,1\""   ("68,1", ';') -> "68,1"
void AppendCsvField(std::string_view text, char delimiter, std::string& out);

// Appends `text` as the inside of a JSON string, without its quotes: '"'
// and '\' escaped, control characters as "\n", "\t" and so on or "\u00XX";
// a byte that does not start a well-formed UTF-8 sequence becomes U+FFFD,
// since JSON text is UTF-8. ("a\"b\t") -> "a\\\"b\\t"
void AppendJsonText(std::string_view text, std::string& out);
