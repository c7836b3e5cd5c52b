#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// Which of the two commands: CalculateImpedance or CalculateImpedanceGuarded.
enum class Calculation { Strict, Guarded };

// What a command produced for two texts, as values: each part it reached,
// and the failure that stopped it. The commands' lines are made from these
// parts (Lines), so the parts and the lines always agree.
struct ImpedanceResult {
    Calculation calculation = Calculation::Strict;
    std::string separator;  // the decimal separator it read and wrote with
    // The root as the number writing gives it; empty when not reached.
    //   "207", "68.1" -> "55.1329989851134"   "1e30", "1e-20" -> "3.16227766016838E26"
    std::string root;
    // The root rounded to an integer; none when not reached.  "207", "68.1" -> 55
    std::optional<std::int64_t> ohms;
    // The guarded command found a zero capacitance: its line
    // "Error: Division by zero", with no failure thrown.
    bool zeroCapacitance = false;
    // The failure thrown, the very exception (errors.h), and its message:
    //   "Floating point division by zero"; none when nothing was thrown.
    std::exception_ptr failure;
    std::string failureMessage;

    // Whether both result lines were reached, with no failure.
    bool Computed() const { return ohms.has_value() && !failure; }
    // The number writing of ohms:  55 -> "55"; empty without.
    std::string OhmsText() const;
    // The command's result lines, in order:
    //   Strict:  "55.1329989851134", "Round - 55 Ohm"
    //   Guarded: "Square Root: 55.1329989851134", "Rounded Value: 55 Ohm", or "Error: Division by zero"
    std::vector<std::string> Lines() const;
};

// The guarded command's message for a zero capacitance, after "Error: ".
inline constexpr std::string_view kZeroCapacitanceMessage = "Division by zero";

// Runs a command with the separator given rather than the one in force, for
// callers off the user-interface thread, and keeps what it produced: the
// same parts as its lines and the same failure. Catches the computation's
// failures (errors.h) only: anything else, such as running out of memory,
// propagates. Keeps no state; leaves the caller's floating-point control and
// status words as they were.
ImpedanceResult ComputeImpedance(Calculation calculation, std::string_view inductance, std::string_view capacitance,
                                 std::string_view separator);

// The same commands for the rows of a batch: batch_rows.h.
