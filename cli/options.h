#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "command.h"

// What the command line asks for:
//   cable-impedance [--guarded] [--separator=C] [--] INDUCTANCE CAPACITANCE
//   cable-impedance --batch [--guarded] [--separator=C]
//   cable-impedance --help | --version
struct Options {
    enum class Action { Calculate, Batch, Help, Version };

    Action action = Action::Calculate;
    Command command = Command::Strict;
    std::optional<std::string> separator;  // none: the regional one
    std::string inductance;
    std::string capacitance;
};

// Wrong usage, with a message that says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]. An argument that starts with "--" or with "-" and a
// letter is an option; "-207" is a text. "--" ends the options, so any text
// may follow it ("-- -e 68.1"). Throws UsageError.
// A separator must be one character (one byte or one UTF-8 sequence) that
// is not a digit, "+", "-", "E", "e", a space or a control character.
Options ParseOptions(int argc, const char* const* argv);

// The one-line usage summary and the full help text.
extern const char* const kUsage;
extern const char* const kHelp;
