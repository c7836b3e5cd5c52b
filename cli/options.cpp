#include "options.h"

#include <string_view>
#include <vector>

#include "impedance/decimal_separator.h"
#include "visible_text.h"

const char* const kUsage =
    "usage: cable-impedance [--guarded] [--separator=C] [--] INDUCTANCE CAPACITANCE\n"
    "       cable-impedance --batch [--guarded] [--separator=C]\n";

const char* const kHelp =
    "cable-impedance: the characteristic impedance Z = sqrt(L / C) of a cable\n"
    "from its inductance per unit length L in nH and its capacitance per unit\n"
    "length C in pF.\n"
    "\n"
    "  cable-impedance [--guarded] [--separator=C] [--] INDUCTANCE CAPACITANCE\n"
    "      prints the impedance with up to 15 significant digits, then\n"
    "      \"Round - N Ohm\". On a failure it prints the message on stderr\n"
    "      and exits with status 1.\n"
    "  cable-impedance --batch [--guarded] [--separator=C]\n"
    "      reads lines \"INDUCTANCE<TAB>CAPACITANCE\" from stdin and writes one\n"
    "      line for each: the result lines joined by TAB, and a last field\n"
    "      \"error: MESSAGE\" when the computation failed. Within a field, TAB,\n"
    "      CR, LF, NUL and backslash are written \\t, \\r, \\n, \\0 and \\\\\n"
    "      (a message quotes the text it could not read).\n"
    "\n"
    "  --guarded        read non-numbers as 0 and report a zero capacitance\n"
    "                   as a result line instead of a failure\n"
    "  --separator=C    the decimal separator for reading and writing\n"
    "                   (default: the one of the regional settings): one\n"
    "                   character, not a digit, \"+\", \"-\", \"E\", \"e\", a space\n"
    "                   or a control character\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "\n"
    "Exit status: 0 on success, 1 on a failure, 2 on wrong usage.\n";

namespace {

// "--batch" and "-h" are options; "-207", "-.5" and "-,5" are texts to
// compute with (no number starts with "-" and a letter).
bool LooksLikeOption(std::string_view argument)
{
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    const char next = argument[1];
    return next == '-' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
}

}  // namespace

Options ParseOptions(int argc, const char* const* argv)
{
    Options options;
    std::vector<std::string_view> texts;
    bool optionsEnded = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (optionsEnded || !LooksLikeOption(argument)) {
            texts.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--guarded") {
            options.command = Command::Guarded;
        } else if (argument == "--batch") {
            options.action = Options::Action::Batch;
        } else if (argument.starts_with("--separator=")) {
            const std::string_view separator = argument.substr(std::string_view("--separator=").size());
            if (!IsUsableSeparator(separator)) {
                std::string message =
                    "--separator takes one character that is not a digit, '+', '-', 'E', 'e', a "
                    "space or a control character, not '";
                AppendVisible(separator, message);
                throw UsageError(message + "'");
            }
            options.separator = std::string(separator);
        } else if (argument == "--help") {
            options.action = Options::Action::Help;
            return options;
        } else if (argument == "--version") {
            options.action = Options::Action::Version;
            return options;
        } else {
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }

    if (options.action == Options::Action::Batch) {
        if (!texts.empty())
            throw UsageError("--batch reads its texts from stdin and takes none as arguments");
        return options;
    }
    if (texts.size() != 2)
        throw UsageError("expected two texts, INDUCTANCE and CAPACITANCE, got " + std::to_string(texts.size()));
    options.inductance = texts[0];
    options.capacitance = texts[1];
    return options;
}
