#pragma once

#include <cstdio>

#include "command.h"

// Batch mode: reads lines "INDUCTANCE<TAB>CAPACITANCE" from `input` and
// writes exactly one line for each to `output`: the result lines joined by
// TAB, then, when the command failed, one more field "error: " + the message
// as an error box shows it.
//   "207\t68.1"  -> "55.1329989851134\tRound - 55 Ohm"
//   "5\t0"       -> "error: Floating point division by zero."
//   "1e30\t1e-20"-> "3.16227766016838E26\terror: Invalid floating point operation."
// A line is split at its first TAB (without one, the whole line is the
// inductance and the capacitance is empty); a trailing CR is dropped; the
// texts are used as they stand, spaces included. Within a field, TAB, CR,
// LF, NUL and backslash are written "\t", "\r", "\n", "\0" and "\\", so
// every output line splits on TAB:
//   "207\t68.1\t5" -> "error: '68.1\\t5' is not a valid floating point value."
// Rows of plain decimals run on the commands' fast path (impedance.h), any
// other row through the command itself; the lines are the same. Memory stays
// bounded by the longest line, whatever the length of the stream.
// Returns false when reading `input` or writing `output` failed, true once
// all input is read and written.
bool RunBatch(Command command, std::FILE* input, std::FILE* output);
