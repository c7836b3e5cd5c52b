#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "command.h"

// How a batch reads its rows and writes its lines.
struct BatchOptions {
    Command command = Command::Strict;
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

// Batch mode: reads lines "INDUCTANCE<TAB>CAPACITANCE" from the inputs in
// order and writes exactly one line for each to `output`: the result lines
// joined by TAB, then, when the command failed, one more field "error: " +
// the message as an error box shows it.
//   "207\t68.1"  -> "55.1329989851134\tRound - 55 Ohm"
//   "5\t0"       -> "error: Floating point division by zero."
//   "1e30\t1e-20"-> "3.16227766016838E26\terror: Invalid floating point operation."
// A line is split at its first TAB (without one, the whole line is the
// inductance and the capacitance is empty); a trailing CR is dropped; the
// texts are used as they stand, spaces included. A line longer than
// kMaxBatchLine bytes gives "error: the line is longer than 1048576 bytes.".
// Within a field, invisible characters are written as escapes
// (visible_text.h), so every output line splits on TAB:
//   "207\t68.1\t5" -> "error: '68.1\\t5' is not a valid floating point value."
// Rows of plain decimals run on the commands' fast path (impedance.h), any
// other row through the command itself; the lines are the same. Memory stays
// bounded, whatever the length of the stream or of its lines.
// Returns true when every row computed, false when any failed. Throws
// StreamError when reading or writing failed; on std::bad_alloc, writes the
// rows finished before it and rethrows.
bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output);
