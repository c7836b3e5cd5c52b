#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"

// What a batch writes for each row: "lines", today's result lines joined by
// TAB; "tsv" and "csv", a header row and then the fields inductance,
// capacitance, root, ohms and error; "json", one object with those fields
// a line (JSON Lines).
enum class OutputFormat { Lines, Tsv, Csv, Json };

// How a batch reads its rows and writes its lines.
struct BatchOptions {
    // The two columns of a row that hold the texts, counted from 0.
    struct Columns {
        std::size_t inductance;
        std::size_t capacitance;
    };

    Command command = Command::Strict;
    OutputFormat output = OutputFormat::Lines;
    // TAB, or ',' or ';' for CSV rows with RFC 4180 quoting.
    char delimiter = '\t';
    // CSV output is delimited by `delimiter` when one was given, else by ','.
    bool delimiterGiven = false;
    // Skips the first line of each input.
    bool header = false;
    // None: the first two columns; a TAB row then splits at its first TAB,
    // so the capacitance is the rest of the line.
    std::optional<Columns> columns;
    // The rows are computed on this many threads, the calling one among
    // them, in blocks, and written in their order, the same bytes as on one
    // thread; 1: on the calling thread, with no thread started. A build without threads, or a
    // system that starts none, computes on the calling thread.
    unsigned jobs = 1;
};

// One input stream of a batch and the name that messages give it ("stdin",
// or a file's path).
struct BatchInput {
    std::FILE* file;
    std::string name;
};

// Reading an input or writing the output failed; what() says which and why:
// "cannot read stdin: Is a directory", "cannot write stdout: No space left
// on device".
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A batch line longer than this is not read: its row is an error row, and
// memory stays bounded whatever a line's length.
inline constexpr std::size_t kMaxBatchLine = 1024 * 1024;

// Batch mode: reads the rows of the inputs in order, as one stream, and
// writes exactly one line for each to `output` (after a header row in "tsv"
// and "csv"). Each input may start with a UTF-8 byte order mark, which is
// dropped; a trailing CR of a line is dropped. In "lines" a row gives the
// result lines joined by TAB, then, when the command failed, one more field
// "error: " + the message as an error box shows it:
//   "207\t68.1"  -> "55.1329989851134\tRound - 55 Ohm"
//   "5\t0"       -> "error: Floating point division by zero."
//   "1e30\t1e-20"-> "3.16227766016838E26\terror: Invalid floating point operation."
// In "tsv", "csv" and "json" a row gives the two texts as read, the root's
// digits, the rounded ohms as a bare integer and the failure's message, or
// the guarded command's "Division by zero"; a field the command did not
// reach is empty:
//   tsv  "207\t68.1\t55.1329989851134\t55\t"
//   csv  "207,68.1,3.16227766016838E26,,Invalid floating point operation."
//   json {"inductance":"5","capacitance":"0","root":"","ohms":"","error":"Floating point division by zero."}
// The texts are used as they stand, spaces included; a missing column is an
// empty text. A line longer than kMaxBatchLine bytes is not read: its
// message is "the line is longer than 1048576 bytes.". Within a message, and
// within every "lines" and "tsv" field, invisible characters are written as
// escapes (visible_text.h), so a "lines" or "tsv" line splits on TAB:
//   "207\t68.1\t5" -> "error: '68.1\\t5' is not a valid floating point value."
// Rows of short numbers run on the commands' fast path (batch_rows.h), any
// other row through the command itself; the lines are the same. Memory stays
// bounded, whatever the length of the stream or of its lines.
// With more than one job, the calling thread computes the first block of
// output itself; when more rows follow, it and the other threads each read
// the next block of lines in turn, compute it (each in its own
// floating-point environment) and write it once the blocks before it are
// written. A failure ends the batch as it does on one thread, with the rows
// before it written.
// Returns true when every row computed, false when any failed (a failure,
// an over-long line or the guarded command's division by zero). Throws
// StreamError when reading or writing failed. After a failed read, and on
// std::bad_alloc, writes the rows finished before it and rethrows; a line
// that a failed read cut off gets no row.
bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output);
