// libFuzzer target over the option parser: it either returns options or
// throws UsageError, and a separator it accepts is one character the number
// syntax leaves free, which the batch writes as it stands on its fast rows
// and its command rows alike, so that every batch line reads back.
// Input: the arguments after the program name, each ended by a NUL byte (a
// last one without its NUL is an argument too).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch.h"
#include "cli/tests/memory_stream.h"
#include "impedance/decimal_separator.h"
#include "options.h"
#include "support/fuzz/fuzz_check.h"

namespace {

// Whether `text` is exactly one well-formed UTF-8 sequence of two to four
// bytes, by the table of well-formed byte sequences of the Unicode standard:
// no overlong form, no surrogate, nothing above U+10FFFF.
bool IsOneMultiByteCharacter(std::string_view text)
{
    const auto in = [&](std::size_t i, unsigned low, unsigned high) {
        const unsigned byte = static_cast<unsigned char>(text[i]);
        return byte >= low && byte <= high;
    };
    const unsigned lead = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
    switch (text.size()) {
    case 2:
        return in(0, 0xC2, 0xDF) && in(1, 0x80, 0xBF);
    case 3:
        return (lead == 0xE0       ? in(1, 0xA0, 0xBF)
                    : lead == 0xED ? in(1, 0x80, 0x9F)
                                   : in(0, 0xE1, 0xEF) && in(1, 0x80, 0xBF)) &&
            in(2, 0x80, 0xBF);
    case 4:
        return (lead == 0xF0       ? in(1, 0x90, 0xBF)
                    : lead == 0xF4 ? in(1, 0x80, 0x8F)
                                   : in(0, 0xF1, 0xF3) && in(1, 0x80, 0xBF)) &&
            in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF);
    default:
        return false;
    }
}

// A separator as the options promise it: one byte that is no digit, "+",
// "-", "E", "e", space, backslash or control character, or one UTF-8
// character that is no C1 control. (Invisible characters, which the batch
// would write as escapes, are caught by CheckBatchWith.)
bool IsPromisedSeparator(std::string_view separator)
{
    if (separator.size() == 1) {
        const unsigned char c = static_cast<unsigned char>(separator[0]);
        return c >= 0x20 && c != 0x7F && !(c >= '0' && c <= '9') &&
            std::string_view("+-Ee \\").find(separator[0]) == std::string_view::npos;
    }
    const bool c1Control =
        separator.size() == 2 && separator[0] == '\xC2' && static_cast<unsigned char>(separator[1]) <= 0x9F;
    return IsOneMultiByteCharacter(separator) && !c1Control;
}

// The batch's output in `format` on `input`; aborts when it throws (memory
// streams do not fail).
std::string BatchOutput(OutputFormat format, const std::string& separator, const std::string& input)
{
    BatchOptions options;
    options.output = format;
    options.separator = separator;
    MemoryInput in(input);
    MemoryOutput out;
    try {
        RunBatch(options, {{in.File(), "stdin"}}, out.File());
    } catch (const StreamError&) {
        Check(false, "a batch over memory streams throws no StreamError");
    }
    return out.Written();
}

// With the separator, a row of plain decimals (a fast row) and one
// that is not (the command itself) write the separator as it stands, in the
// result lines and in the tab-separated fields.
void CheckBatchWith(const std::string& separator)
{
    const std::string input = "207\t68" + separator + "1\n" + "1e30\t1e-20\n";
    Check(BatchOutput(OutputFormat::Lines, separator, input) ==
              "55" + separator + "1329989851134\tRound - 55 Ohm\n" + "3" + separator +
                  "16227766016838E26\terror: Invalid floating point operation.\n",
          "the batch writes its lines with the separator as it stands");
    Check(BatchOutput(OutputFormat::Tsv, separator, input) ==
              "inductance\tcapacitance\troot\tohms\terror\n207\t68" + separator + "1\t55" + separator +
                  "1329989851134\t55\t\n1e30\t1e-20\t3" + separator +
                  "16227766016838E26\t\tInvalid floating point operation.\n",
          "the batch writes its tab-separated fields with the separator as it stands");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> arguments{"cable-impedance"};
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t start = 0; start < input.size();) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        arguments.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());

    Options options;
    try {
        options = ParseOptions(static_cast<int>(argv.size()), argv.data());
    } catch (const UsageError& error) {
        Check(error.what()[0] != '\0', "a usage error says what is wrong");
        return 0;
    }
    if (options.separator) {
        Check(IsPromisedSeparator(*options.separator), "an accepted separator is one free character");
        CheckBatchWith(*options.separator);
    }
    return 0;
}
