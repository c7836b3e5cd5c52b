#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "batch.h"
#include "impedance/decimal_separator.h"
#include "options.h"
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
// one; a regional one that cannot serve is replaced by "." with a warning.
void UseSeparator(const Options& options)
{
    if (options.separator) {
        SetDecimalSeparator(*options.separator);
        return;
    }
    const std::string regional = RegionalDecimalSymbol();
    if (!IsUsableSeparator(regional)) {
        std::string message = "the decimal separator of the regional settings, '";
        AppendVisible(regional, message);
        message += "', is a digit, '+', '-', 'E', 'e', a space or a control character; '.' is used instead";
        Say(message);
    }
    SetDecimalSeparator(RegionalDecimalSeparator());
}

// Ends writing on stdout. Throws StreamError when it failed.
void FinishStdout()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw StreamError(std::string("cannot write stdout: ") + std::strerror(errno));
}

// Prints the result lines on stdout and a failure on stderr.
int Calculate(const Options& options)
{
    TStringList lines;
    const auto failure = RunCommand(options.command, options.inductance, options.capacitance, lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Get(i);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
    }
    FinishStdout();
    return failure ? Fail(*failure, kExitFailure) : 0;
}

int Run(const Options& options)
{
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(kHelp, stdout);
        FinishStdout();
        return 0;
    case Options::Action::Version:
        std::puts(CABLE_VERSION);
        FinishStdout();
        return 0;
    case Options::Action::Batch:
        UseSeparator(options);
        RunBatch({.command = options.command}, {{stdin, "stdin"}}, stdout);
        return 0;
    case Options::Action::Calculate:
        UseSeparator(options);
        return Calculate(options);
    }
    return kExitFailure;
}

}  // namespace

int main(int argc, char* argv[])
{
    try {
        return Run(ParseOptions(argc, argv));
    } catch (const UsageError& error) {
        Fail(error.what(), kExitUsage);
        std::fputs(kUsage, stderr);
        return kExitUsage;
    } catch (const std::bad_alloc&) {
        return Fail("out of memory", kExitFailure);
    } catch (const std::exception& error) {
        return Fail(error.what(), kExitFailure);
    }
}
