#pragma once

#include <cstdio>
#include <vector>

#include "block_rows.h"
#include "record_reader.h"
#include "stream_error.h"

// Batch mode: reads the records of the inputs in order, each input's as if
// it were read alone (record_reader.h), and writes exactly one line for each
// to `output` in the options' format (output_formats.h), after a header row
// in "tsv" and "csv" that names the fields: by the first input's header with
// `header`, else as FieldNames does, as many as the first record has. In
// "lines" a row gives the result lines joined by TAB, then, when the command
// failed, one more field "error: " + the message as an error box shows it:
//   "207\t68.1"  -> "55.1329989851134\tRound - 55 Ohm"
//   "5\t0"       -> "error: Floating point division by zero."
//   "1e30\t1e-20"-> "3.16227766016838E26\terror: Invalid floating point operation."
// In "tsv", "csv" and "json" a row gives every field of its record as read,
// then the root's digits, the rounded ohms as a bare integer and the
// failure's message, or the guarded command's "Division by zero"; a field
// the command did not reach is empty:
//   tsv  "207\t68.1\t55.1329989851134\t55\t"
//   csv  "Cable A,207,68.1,3.16227766016838E26,,Invalid floating point operation."
//   json {"inductance":"5","capacitance":"0","root":"","ohms":"","error":"Floating point division by zero."}
// The texts are used as they stand, spaces included; a missing column is an
// empty text. A record longer than kMaxRecord bytes is an error row: "the
// line is longer than 1048576 bytes." ("record" in CSV); so is a CSV record
// whose quoting is wrong (record_scanner.h). Within a message, and within
// every "lines" and "tsv" field, invisible characters are written as
// escapes (visible_text.h), so a "lines" or "tsv" line splits on TAB:
//   "207\t68.1\t5" -> "error: '68.1\\t5' is not a valid floating point value."
// The rows are read, computed and written in blocks, on the calling thread
// for one job and on OrderedWorkers for more (once the calling thread has
// written 64 KiB and more records follow); the output is the same. A block that the
// input paused after is written at once. Memory stays bounded, whatever the
// length of the stream, of its records or the count of jobs.
// Returns true when every row computed, false when any failed. Throws
// StreamError when reading or writing failed, InputError when an input
// cannot be opened: the rows before it are written first.
// `warn` gets the reader's warnings (record_reader.h), when given.
bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output,
              const RecordReader::Warn& warn = {});
