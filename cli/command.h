#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which of the two impedance commands the tool runs.
enum class Command { Strict, Guarded };

// What a command gave for two texts: its result lines as it wrote them, and
// the same in parts. A field the command did not reach is empty.
struct CommandOutcome {
    std::vector<std::string> lines;  // "55.1329989851134", "Round - 55 Ohm"
    std::string root;  // "55.1329989851134"
    std::string ohms;  // "55"
    // The failure as an error box shows it ("Floating point division by
    // zero."), or the guarded command's "Division by zero".
    std::optional<std::string> failure;
    // The failure was thrown (not the guarded command's line).
    bool thrown = false;

    bool Computed() const { return !failure; }
};

// Runs `command` on the two texts with the decimal separator `separator`.
// Only failures of the computation are caught; anything else (such as
// running out of memory) propagates. Reads no global state.
CommandOutcome RunCommand(Command command, std::string_view inductance, std::string_view capacitance,
                          std::string_view separator);
