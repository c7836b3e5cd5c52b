#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The fields of a record as RecordReader hands it out. Splits only: reads
// no number and writes nothing.

// What is wrong with a CSV record's quoting; nothing is computed from it.
enum class QuotingFault { None, TextAfterQuote, NotClosed };

// Splits a record at every TAB: "a\tb\t" -> "a", "b", "".
void SplitTabFields(std::string_view record, std::vector<std::string_view>& fields);

// Splits a CSV record with `delimiter` into its fields (RFC 4180): a field
// that starts with '"' runs to the closing '"', with '""' standing for '"',
// and may hold the delimiter and line ends; a '"' elsewhere is text. The
// views point into `record`, or into `unquoted` for a quoted field (it is
// cleared first, and holds no more than `record`'s bytes). Returns the first
// fault and sets `faultField` to its field, counted from 1; the fields are
// still all split, text after a closing quote kept with its field, an open
// quote running to the end.
//   "207,\"68,1\""       -> "207", "68,1"
//   "\"a \"\"b\"\"\",2"  -> "a \"b\"", "2"
//   "207,\"6\"8.1"       -> "207", "68.1"  TextAfterQuote in field 2
//   "207,\"68.1"         -> "207", "68.1"  NotClosed in field 2
//   "a,b\"c"             -> "a", "b\"c"
QuotingFault SplitCsvFields(std::string_view record, char delimiter, std::vector<std::string_view>& fields,
                            std::string& unquoted, std::size_t& faultField);

// The message of a fault in field `field` (from 1):
//   "field 2 has text after its closing quote."
std::string QuotingFaultMessage(QuotingFault fault, std::size_t field);
