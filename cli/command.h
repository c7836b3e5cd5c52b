#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/strings.h"

// Which of the two impedance commands the tool runs.
enum class Command { Strict, Guarded };

// Runs `command` on the two texts into `lines`. Returns the failure as an
// error box would show it ("Floating point division by zero."), or nothing
// when the command succeeded; the lines appended before a failure stay in
// `lines`. Only failures of the computation are caught; anything else (such
// as running out of memory) propagates.
std::optional<std::string> RunCommand(Command command, std::string_view inductance, std::string_view capacitance,
                                      TStrings& lines);
