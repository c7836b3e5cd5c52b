#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "batch.h"
#include "impedance/decimal_separator.h"
#include "options.h"
#include "regional_separator.h"
#include "visible_text.h"

namespace {

// A batch input that cannot be read: wrong usage, without the usage text.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
        message += "', is ";
        message += kUnusableSeparators;
        message += "; '.' is used instead";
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

// The batch's inputs, opened: stdin for none or "-", else each file.
// Closes the files it opened.
class BatchInputs {
public:
    // Throws InputError when a file cannot be opened or is a directory.
    explicit BatchInputs(const std::vector<std::string>& files)
    {
        if (files.empty())
            inputs_.push_back({stdin, "stdin"});
        for (const std::string& file : files) {
            if (file == "-") {
                inputs_.push_back({stdin, "stdin"});
                continue;
            }
            opened_.emplace_back(std::fopen(file.c_str(), "rb"));
            std::FILE* const opened = opened_.back().get();
            if (opened == nullptr)
                throw InputError("cannot read '" + file + "': " + std::strerror(errno));
            struct stat status;
            if (fstat(fileno(opened), &status) == 0 && S_ISDIR(status.st_mode))
                throw InputError("cannot read '" + file + "': " + std::strerror(EISDIR));
            inputs_.push_back({opened, file});
        }
    }

    const std::vector<BatchInput>& Inputs() const { return inputs_; }

private:
    struct Close {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::vector<std::unique_ptr<std::FILE, Close>> opened_;
    std::vector<BatchInput> inputs_;
};

// Runs the batch: every file is opened before anything is written.
int Batch(const Options& options)
{
    const BatchInputs inputs(options.files);
    UseSeparator(options);
    return RunBatch(options.batch, inputs.Inputs(), stdout) ? 0 : kExitFailure;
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
    } catch (const InputError& error) {
        return Fail(error.what(), kExitUsage);
    } catch (const std::bad_alloc&) {
        return Fail("out of memory", kExitFailure);
    } catch (const std::exception& error) {
        return Fail(error.what(), kExitFailure);
    }
}
