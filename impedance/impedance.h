#pragma once

#include <string_view>

#include "core/strings.h"

// The characteristic impedance of a cable, Z = sqrt((L * 1E-9) / (C * 1E-12))
// ohms, from its inductance per unit length L in nH and its capacitance per
// unit length C in pF, given as texts. Numbers are read and written with the
// decimal separator in force (see decimal_separator.h).
//
// Both commands first clear `lines`, then append their result lines. On a
// failure they throw (errors.h); the lines appended before the failure stay,
// and nothing is appended after it. They catch nothing, keep no state, and
// leave the caller's floating-point control and status words as they were.

// Reads both texts strictly, then computes.
//   "207", "68.1"  -> "55.1329989851134", "Round - 55 Ohm"
//   "207", "68,1"  -> throws EConvertError "'68,1' is not a valid floating point value"
//   "5", "0"       -> throws EZeroDivide;  "0", "0" -> throws EInvalidOp
//   "1e30", "1e-20"-> "3.16227766016838E26", then throws EInvalidOp
void CalculateImpedance(std::string_view inductance, std::string_view capacitance, TStrings& lines);

// Reads both texts leniently (a non-number is 0) and reports a zero
// capacitance as a line instead of a failure.
//   "207", "68.1"  -> "Square Root: 55.1329989851134", "Rounded Value: 55 Ohm"
//   "207", "68,1"  -> "Error: Division by zero"
void CalculateImpedanceGuarded(std::string_view inductance, std::string_view capacitance, TStrings& lines);

// Both commands with the separator given rather than the one in force, for
// callers off the user-interface thread: the same lines and failures.
void CalculateImpedanceWithSeparator(std::string_view inductance, std::string_view capacitance,
                                     std::string_view separator, TStrings& lines);
void CalculateImpedanceGuardedWithSeparator(std::string_view inductance, std::string_view capacitance,
                                            std::string_view separator, TStrings& lines);

// The same commands for the rows of a batch: batch_rows.h.
