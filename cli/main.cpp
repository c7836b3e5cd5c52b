#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "batch.h"
#include "command.h"
#include "impedance/decimal_separator.h"
#include "options.h"
#include "regional_separator.h"
#include "visible_text.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Writes "cable-impedance: MESSAGE" on stderr, byte for byte (a message
// may quote a text with NUL bytes).
void Say(const std::string& message)
{
    std::fputs("cable-impedance: ", stderr);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
}

// Says `message` and returns `status`.
int Fail(const std::string& message, int status)
{
    Say(message);
    return status;
}

// The separator of the options (ParseOptions checked it), or the regional
// one, put in force and returned; a regional one that cannot serve is
// replaced by "." with a warning, and so is that of a locale the system
// does not have.
std::string UseSeparator(const Options& options)
{
    if (options.separator) {
        SetDecimalSeparator(*options.separator);
        return *options.separator;
    }
    if (const std::optional<std::string> missing = MissingLocale()) {
        std::string message = "the locale '";
        AppendVisible(*missing, message);
        Say(message + "' is not installed; '.' is the decimal separator");
    }
    const std::string regional = RegionalDecimalSymbol();
    if (!IsUsableSeparator(regional)) {
        std::string message = "the decimal separator of the regional settings, '";
        AppendVisible(regional, message);
        message += "', is ";
        message += kUnusableSeparators;
        message += "; '.' is used instead";
        Say(message);
    }
    SetDecimalSeparator(RegionalDecimalSeparator());
    return DecimalSeparator();
}

// Ends writing on stdout. Throws StreamError when it failed.
void FinishStdout()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw WriteFailure(errno);
}

// Prints the result lines on stdout and a failure on stderr.
int Calculate(const Options& options, const std::string& separator)
{
    const ImpedanceResult result = ComputeImpedance(options.command, options.inductance, options.capacitance, separator);
    for (const std::string& line : result.Lines()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    FinishStdout();
    return result.failure ? Fail(FailureText(result), kExitFailure) : 0;
}

// The batch's inputs: stdin for none or "-", else each file, opened when
// the batch reaches it. Throws InputError when a file does not exist or is
// a directory, before anything is read.
std::vector<BatchInput> BatchInputs(const std::vector<std::string>& files)
{
    std::vector<BatchInput> inputs;
    if (files.empty())
        inputs.push_back({stdin, "stdin"});
    for (const std::string& file : files) {
        if (file == "-") {
            inputs.push_back({stdin, "stdin"});
            continue;
        }
        struct stat status;
        if (stat(file.c_str(), &status) != 0)
            throw OpenFailure(file, errno);
        if (S_ISDIR(status.st_mode))
            throw OpenFailure(file, EISDIR);
        inputs.push_back({nullptr, file});
    }
    return inputs;
}

int Batch(Options options)
{
    const std::vector<BatchInput> inputs = BatchInputs(options.files);
    // Only a separator given with the delimiter is refused: a regional one
    // equal to it still reads quoted decimals ("68,1" in a "," file).
    if (options.separator)
        CheckSeparatorAndDelimiter(*options.separator, options.batch.delimiter);
    options.batch.separator = UseSeparator(options);
    return RunBatch(options.batch, inputs, stdout, [](const std::string& warning) { Say("warning: " + warning); })
        ? 0
        : kExitFailure;
}

int Run(const Options& options)
{
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(kHelp, stdout);
        FinishStdout();
        return 0;
    case Options::Action::Version:
        std::puts("cable-impedance " CABLE_VERSION);
        FinishStdout();
        return 0;
    case Options::Action::Batch:
        return Batch(options);
    case Options::Action::Calculate:
        return Calculate(options, UseSeparator(options));
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char* argv[])
{
#if defined(__GLIBC__)
    // Large buffers (a long record's row) go back to the system when freed,
    // rather than staying in the allocating thread's arena.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const UsageError& error) {
        Fail(error.what(), kExitUsage);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    } catch (const InputError& error) {
        return Fail(error.what(), kExitUsage);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory", kExitFailure);
    } catch (const std::exception& error) {
        return Fail(error.what(), kExitFailure);
    }
}
