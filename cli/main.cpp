#include <cstdio>
#include <exception>

#include "batch.h"
#include "impedance/decimal_separator.h"
#include "options.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// Writes "cable-impedance: MESSAGE" on stderr, byte for byte (a message
// may quote a text with NUL bytes), and returns `status`.
int Fail(const std::string& message, int status)
{
    std::fputs("cable-impedance: ", stderr);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fputc('\n', stderr);
    return status;
}

// The separator of the options (ParseOptions checked it), or the regional one.
void UseSeparator(const Options& options)
{
    SetDecimalSeparator(options.separator ? *options.separator : RegionalDecimalSeparator());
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
    if (std::fflush(stdout) != 0)
        return Fail("cannot write the result", kExitFailure);
    return failure ? Fail(*failure, kExitFailure) : 0;
}

int Run(const Options& options)
{
    switch (options.action) {
    case Options::Action::Help:
        std::fputs(kHelp, stdout);
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    case Options::Action::Version:
        std::puts(CABLE_VERSION);
        return std::fflush(stdout) == 0 ? 0 : kExitFailure;
    case Options::Action::Batch:
        UseSeparator(options);
        return RunBatch(options.command, stdin, stdout) ? 0 : Fail("cannot read stdin or write stdout", kExitFailure);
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
    } catch (const std::exception& error) {
        return Fail(error.what(), kExitFailure);
    }
}
