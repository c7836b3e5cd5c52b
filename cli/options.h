#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "block_rows.h"
#include "impedance/impedance.h"

// What the command line asks for:
//   cable-impedance [--guarded] [--separator C] [--] INDUCTANCE CAPACITANCE
//   cable-impedance --batch [--guarded] [--separator C] [--delimiter C]
//                   [--header] [--columns L,C] [--output FORMAT] [--jobs N]
//                   [FILE...]
//   cable-impedance -h | --help | -V | --version
// The most worker threads --jobs takes.
inline constexpr unsigned kMaxJobs = 256;

struct Options {
    enum class Action { Calculate, Batch, Help, Version };

    Action action = Action::Calculate;
    Calculation command = Calculation::Strict;
    std::optional<std::string> separator;  // none: the regional one
    std::string inductance;
    std::string capacitance;
    BatchOptions batch;  // its command is `command`
    std::vector<std::string> files;  // of a batch; none: stdin; "-" is stdin
};

// Wrong usage, with a message that says what is wrong.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads argv[1..argc-1]. An argument that starts with "--" or with "-" and a
// letter is an option; "-207" is a text. "--" ends the options, so any text
// may follow it ("-- -e 68.1"). An option with a value takes it after "=" or
// as the next argument ("--separator=," or "--separator ,"). Throws
// UsageError for an unknown option, a missing or wrong value, the batch's
// options without --batch, or texts that are not two.
// A separator must be usable (IsUsableSeparator); a delimiter is TAB (or
// "\t" as two characters), "," or ";"; --columns takes two different column
// numbers from 1, "2,3"; --output takes
// lines, tsv, csv or json; --jobs takes 1 to kMaxJobs, and a batch without
// it runs one job for each core the process may use (UsableCores).
Options ParseOptions(int argc, const char* const* argv);

// Throws UsageError when the decimal separator a batch reads with is its
// delimiter (';' and ';'): every decimal field would split in two.
void CheckSeparatorAndDelimiter(std::string_view separator, char delimiter);

// The one-line usage summary and the full help text.
extern const char* const kUsage;
extern const char* const kHelp;
