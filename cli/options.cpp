/*
 * Turns the argument vector into one Options value, or throws UsageError at the first wrong
 * argument. ParseOptions walks the arguments once from left to right: LooksLikeOption parts plain
 * texts from options, OptionValue fetches a value and moves the shared index past it, and a small
 * parser or check per option turns that value into a field. Rules that depend on the whole command
 * line wait until the loop has ended, so options may come in any order. CheckSeparatorAndDelimiter
 * stands apart: ParseOptions does not call it, and the batch path of the program does so before it
 * reads rows.
 */
#include "options.h"

#include <string_view>
#include <utility>
#include <vector>

#include "batch_workers.h"
#include "impedance/decimal_separator.h"
#include "visible_text.h"

// Printed on stderr after the message of a UsageError. It carries its own last line break, as
// fputs adds none.
const char* const kUsage =
    "usage: cable-impedance [--guarded] [--separator C] [--] INDUCTANCE CAPACITANCE\n"
    "       cable-impedance --batch [--guarded] [--separator C] [--delimiter C] [--header]\n"
    "                       [--columns L,C] [--output lines|tsv|csv|json] [--jobs N] [FILE...]\n";

// Repeats limits and names that the code below enforces, such as the output formats, the
// delimiters and the range of --jobs, so a change there needs one here too.
const char* const kHelp =
    "cable-impedance: the characteristic impedance Z = sqrt(L / C) of a cable\n"
    "from its inductance per unit length L in nH and its capacitance per unit\n"
    "length C in pF.\n"
    "\n"
    "  cable-impedance [--guarded] [--separator C] [--] INDUCTANCE CAPACITANCE\n"
    "      prints the impedance with up to 15 significant digits, then\n"
    "      \"Round - N Ohm\". On a failure it prints the message on stderr\n"
    "      and exits with status 1.\n"
    "  cable-impedance --batch [OPTIONS] [FILE...]\n"
    "      reads rows from the files in order (\"-\" or none: stdin), each opened\n"
    "      when the one before it ended and read as if alone (a row never runs\n"
    "      on into the next file), and writes one line for each. A byte order\n"
    "      mark at the start of a file and the CR of a CR LF line end are\n"
    "      dropped, and a blank line is skipped. Rows are UTF-8: a UTF-16 file\n"
    "      is refused, and the first byte that is not UTF-8 gets a warning.\n"
    "      By default a line holds the result lines joined by TAB, and a last\n"
    "      field \"error: MESSAGE\" when the computation failed.\n"
    "      Within a message, invisible characters are written as escapes:\n"
    "      \\t, \\r, \\n, \\0, \\\\ and \\uXXXX (a message quotes the text it could\n"
    "      not read).\n"
    "\n"
    "  --guarded          read non-numbers as 0 and report a zero capacitance\n"
    "                     as a result line instead of a failure\n"
    "  --separator C      the decimal separator for reading and writing\n"
    "                     (default: the one of the regional settings): one\n"
    "                     character, not a digit, \"+\", \"-\", \"E\", \"e\", a space,\n"
    "                     a backslash, or a control, invisible or direction\n"
    "                     character\n"
    "  --delimiter C      the column delimiter of batch rows: TAB (default;\n"
    "                     also \\t), or \",\" or \";\" for CSV records (RFC 4180),\n"
    "                     not the one of --separator: a quoted field may hold\n"
    "                     the delimiter, '\"\"' and line breaks; a record of\n"
    "                     empty fields gets empty results, and wrong quoting\n"
    "                     is an error row\n"
    "  --header           skip the first row of each file; the first file's\n"
    "                     names the output's fields\n"
    "  --columns L,C      the columns, counted from 1, that hold the inductance\n"
    "                     and the capacitance. Without it they are the first\n"
    "                     two, but a TAB row splits at its first TAB only, so\n"
    "                     the capacitance is the rest of the line: \"207<TAB>\n"
    "                     68.1<TAB>99\" fails, and --columns 1,2 computes it\n"
    "  --output FORMAT    lines (default); tsv or csv: a header row, then every\n"
    "                     field of the row and the fields root, ohms, error;\n"
    "                     json: one object with those fields a line. Fields are\n"
    "                     named by the header with --header (a name taken\n"
    "                     twice, or \"root\", \"ohms\" or \"error\", gets \"_2\"),\n"
    "                     else \"inductance\", \"capacitance\" and \"field_N\".\n"
    "                     csv is delimited by --delimiter's character when\n"
    "                     given, else \",\"\n"
    "  --jobs N           compute the rows on N threads, 1 to 256, of which at\n"
    "                     most 8 run (default: one for each core this process\n"
    "                     may use); the output is the same, in the same order\n"
    "  -h, --help         show this help\n"
    "  -V, --version      show the version\n"
    "\n"
    "Exit status: 0 when every result was computed, 1 when one failed (in a\n"
    "batch: when any row failed; every row is still written) or output could\n"
    "not be written, 2 on wrong usage.\n";

namespace {

// "--batch" and "-h" are options; "-207", "-.5" and "-,5" are texts to
// compute with (no number starts with "-" and a letter).
bool LooksLikeOption(std::string_view argument)
{
    // A lone "-" is a text, which a batch takes as stdin. The length test also keeps the read of
    // argument[1] in range.
    if (argument.size() < 2 || argument[0] != '-')
        return false;
    const char next = argument[1];
    // Any letter counts, so "-abc" is taken for an option and ends as an unknown one, unless "--"
    // came before it.
    return next == '-' || (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
}

}  // namespace

namespace {

// The value of an option that takes one: after "=" in the same argument, or
// the next argument. Returns nothing when `argument` is not `name`.
std::optional<std::string_view> OptionValue(std::string_view name, int argc, const char* const* argv, int& i)
{
    const std::string_view argument = argv[i];
    // Only a prefix test: "--columnsX" passes here and is turned away below, once what follows the
    // name is known.
    if (!argument.starts_with(name))
        return std::nullopt;
    const std::string_view rest = argument.substr(name.size());
    // "--separator=," gives ",", and "--separator=" gives an empty value, which is still a value:
    // the option's own check gets to judge it. Only the first "=" is cut off.
    if (rest.starts_with("="))
        return rest.substr(1);
    if (!rest.empty())
        return std::nullopt;
    // Keeps the step to the next argument from going past the last one.
    if (i + 1 >= argc)
        throw UsageError(std::string(name) + " needs a value");
    // Moves the caller's index, so that the loop does not read the value again as an argument of
    // its own. The value is taken whatever it looks like: "--separator --batch" has "--batch" as
    // its value.
    return std::string_view(argv[++i]);
}

// A usage error that quotes a wrong value visibly.
UsageError WrongValue(std::string_view what, std::string_view value)
{
    // Builds the error and returns it, leaving the throw to the caller. The quote opened here is
    // closed in the return.
    std::string message(what);
    message += ", not '";
    AppendVisible(value, message);
    return UsageError(message + "'");
}

// "2,3" -> columns 1 and 2 counted from 0; "2,2" is wrong. Throws
// UsageError.
BatchOptions::Columns ParseColumns(std::string_view text)
{
    // Turns one side of the comma into an index from 0. It captures `text` so that the message
    // quotes the whole value, not just the wrong half.
    const auto number = [&](std::string_view digits) -> std::size_t {
        // The order matters: std::stoul throws exceptions of its own on empty or oversized text
        // and accepts signs and leading spaces, so it runs only on one to six digits. "0" and
        // "000" fail the last test, which keeps the subtraction below from wrapping round.
        if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoul(std::string(digits)) == 0)
            throw WrongValue("--columns takes two column numbers from 1, such as 2,3", text);
        return std::stoul(std::string(digits)) - 1;
    };
    // Splits at the first comma only: "2,3,4" leaves "3,4" for the second number, which is refused
    // for its comma.
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        throw WrongValue("--columns takes two column numbers from 1, such as 2,3", text);
    const BatchOptions::Columns columns{number(text.substr(0, comma)), number(text.substr(comma + 1))};
    // Compares the numbers rather than their spelling, so "2,02" is refused as well.
    if (columns.inductance == columns.capacitance)
        throw WrongValue("--columns takes two different columns", text);
    return columns;
}

// "4" -> 4, a count of worker threads from 1 to kMaxJobs. Throws UsageError.
unsigned ParseJobs(std::string_view text)
{
    // At most three digits reach std::stoul, so it cannot overflow before the comparison with
    // kMaxJobs. Leading zeros count towards the length: "004" is 4, but "0004" is refused.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoul(std::string(text)) == 0 || std::stoul(std::string(text)) > kMaxJobs)
        throw WrongValue("--jobs takes a number of threads from 1 to " + std::to_string(kMaxJobs), text);
    return static_cast<unsigned>(std::stoul(std::string(text)));
}

// Matches the whole name in lower case: "TSV" or an empty value is refused.
OutputFormat ParseFormat(std::string_view text)
{
    const std::pair<std::string_view, OutputFormat> kFormats[] = {{"lines", OutputFormat::Lines},
                                                                  {"tsv", OutputFormat::Tsv},
                                                                  {"csv", OutputFormat::Csv},
                                                                  {"json", OutputFormat::Json}};
    for (const auto& [name, format] : kFormats)
        if (text == name)
            return format;
    throw WrongValue("--output takes lines, tsv, csv or json", text);
}

}  // namespace

void CheckSeparatorAndDelimiter(std::string_view separator, char delimiter)
{
    // The delimiter is compared as a text of one byte, so a separator of several bytes never
    // equals it. With ";" for both, this throws.
    if (separator == std::string_view(&delimiter, 1))
        throw UsageError("the decimal separator '" + std::string(separator) +
                         "' is also the column delimiter; give --separator or --delimiter another one");
}

// Starts at argv[1], as argv[0] is the program name. With no arguments the loop does nothing, and
// the count of texts at the end reports "got 0". An option given twice keeps its last value.
Options ParseOptions(int argc, const char* const* argv)
{
    Options options;
    std::vector<std::string_view> texts;
    std::vector<std::string_view> batchOnly;  // options given, which need --batch
    bool optionsEnded = false;
    bool jobsGiven = false;

    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::optional<std::string_view> value;
        // Texts may stand between options, as in "207 --guarded 68.1". After "--" everything lands
        // here, a second "--" included.
        if (optionsEnded || !LooksLikeOption(argument)) {
            texts.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--guarded") {
            options.command = Calculation::Guarded;
        } else if (argument == "--batch") {
            options.action = Options::Action::Batch;
        } else if (argument == "--header") {
            options.batch.header = true;
            batchOnly.push_back("--header");
        } else if ((value = OptionValue("--separator", argc, argv, i))) {
            // An assignment in these conditions is true when a value was found, even an empty one.
            // When the name does not match, the index stays put and the next option is tried.
            if (!IsUsableSeparator(*value))
                throw WrongValue(std::string("--separator takes one character that is not ") + kUnusableSeparators,
                                 *value);
            // Not added to batchOnly, since a single computation uses the separator too.
            options.separator = std::string(*value);
        } else if ((value = OptionValue("--delimiter", argc, argv, i))) {
            // "\t" as a shell passes it unexpanded: '\t' in quotes.
            const std::string_view delimiter = *value == "\\t" ? std::string_view("\t") : *value;
            // The test sees the translated delimiter, while the message quotes the value as it was
            // typed.
            if (delimiter != "\t" && delimiter != "," && delimiter != ";")
                throw WrongValue("--delimiter takes TAB, ',' or ';'", *value);
            options.batch.delimiter = delimiter[0];
            // Records that the option was given, which the character alone cannot tell when it is
            // the default TAB. The help text has csv output depend on this.
            options.batch.delimiterGiven = true;
            batchOnly.push_back("--delimiter");
        } else if ((value = OptionValue("--columns", argc, argv, i))) {
            options.batch.columns = ParseColumns(*value);
            batchOnly.push_back("--columns");
        } else if ((value = OptionValue("--jobs", argc, argv, i))) {
            options.batch.jobs = ParseJobs(*value);
            jobsGiven = true;
            batchOnly.push_back("--jobs");
        } else if ((value = OptionValue("--output", argc, argv, i))) {
            options.batch.output = ParseFormat(*value);
            batchOnly.push_back("--output");
        } else if (argument == "--help" || argument == "-h") {
            options.action = Options::Action::Help;
            // Leaves at once, so later arguments and the checks after the loop do not count:
            // "--help --bogus" shows the help, while "--bogus --help" is an error.
            return options;
        } else if (argument == "--version" || argument == "-V") {
            options.action = Options::Action::Version;
            return options;
        } else {
            // Flags that take no value are compared whole, so "--guarded=1" ends here too.
            throw UsageError("unknown option '" + std::string(argument) + "'");
        }
    }
    // Copied after the loop, so that --guarded reaches the batch whether it stands before or after
    // --batch.
    options.batch.command = options.command;

    if (options.action == Options::Action::Batch) {
        // The cores are asked for only when a batch runs without --jobs.
        if (!jobsGiven)
            options.batch.jobs = UsableCores();
        // In a batch the texts are file names, and none at all is allowed. Returning here skips
        // the checks meant for a single computation.
        options.files.assign(texts.begin(), texts.end());
        return options;
    }
    // Checked only now because --batch may follow the option that needs it. It comes before the
    // count of texts, so "--header 207" is told about --header, not about a missing text.
    if (!batchOnly.empty())
        throw UsageError(std::string(batchOnly.front()) + " applies to --batch only");
    if (texts.size() != 2)
        throw UsageError("expected two texts, INDUCTANCE and CAPACITANCE, got " + std::to_string(texts.size()));
    // The two texts are passed on unread: whether they are numbers is decided by the computation,
    // not here.
    options.inductance = texts[0];
    options.capacitance = texts[1];
    return options;
}
