// libFuzzer target over number reading and writing, both commands and their
// fast rows.
// Input: the first byte picks the decimal separator, the rest is split at
// the first TAB into the inductance and the capacitance texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/strings.h"
#include "impedance/arithmetic.h"
#include "impedance/batch_rows.h"
#include "impedance/decimal_separator.h"
#include "impedance/errors.h"
#include "impedance/impedance.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
#include "impedance/x87_format.h"
#include "support/fuzz/fuzz_check.h"

namespace {

bool IsNormal(Extended value) { return (value.SignExponent() & kExponentMask) != 0; }

bool SameBits(Extended a, Extended b)
{
    return a.SignExponent() == b.SignExponent() && a.Significand() == b.Significand();
}

void ReadAndWrite(std::string_view text)
{
    ArithmeticEnvironment environment;
    const std::string& separator = DecimalSeparator();
    Extended value;
    const bool isNumber = ReadNumber(text, separator, value);
    Check(arithmetic::Faults() == 0, "reading raises no fault flag");
    Check(SameBits(ReadNumberLenient(text, separator), isNumber ? value : Extended()),
          "ReadNumberLenient reads what ReadNumber reads, or 0");
    try {
        const Extended strict = ReadNumberStrict(text, separator);
        Check(isNumber && SameBits(strict, value), "ReadNumberStrict reads what ReadNumber reads");
    } catch (const EConvertError& e) {
        Check(!isNumber, "ReadNumberStrict fails where ReadNumber fails");
        Check(e.Message() == "'" + std::string(text) + "' is not a valid floating point value",
              "the message quotes the text");
    }
    if (!isNumber)
        return;
    // Writing a value read and reading the text back gives the same 15
    // digits (where extended has its full 64 bits, so not for denormals).
    std::string written;
    WriteNumber(written, value, separator);
    Extended again;
    Check(ReadNumber(written, separator, again), "a written value reads back");
    if (IsNormal(value)) {
        std::string rewritten;
        WriteNumber(rewritten, again, separator);
        Check(rewritten == written, "a written value reads back to the same digits");
    }
}

// Runs a command and its batch row: where the row computes, its results
// are the texts of the command's two lines, after their labels.
void RunCommand(void (*command)(std::string_view, std::string_view, TStrings&), Calculation calculation,
                std::string_view inductance, std::string_view capacitance)
{
    TStringList lines;
    bool failed = false;
    try {
        command(inductance, capacitance, lines);
        Check(lines.Count() == 1 || lines.Count() == 2, "a command gives one or two lines");
    } catch (const Exception&) {
        Check(lines.Count() <= 1, "a failed command gives at most one line");
        failed = true;
    }
    std::string root, ohms;
    bool computed = false;
    {
        ArithmeticEnvironment environment;
        ShortNumberRows group(calculation);
        if (group.Add(inductance, capacitance) && group.Compute()) {
            char text[kMaxNumberText];
            root.assign(text, group.WriteRoot(0, text));
            ohms.assign(text, group.WriteOhms(0, text));
            computed = true;
        }
    }
    if (!computed)
        return;
    Check(!failed && lines.Count() == 2, "a row computes only where the command gives two lines");
    const ResultLabels& labels = calculation == Calculation::Guarded ? kGuardedLabels : kStrictLabels;
    Check(lines.Get(0) == std::string(labels.root) + root &&
              lines.Get(1) == std::string(labels.rounded) + ohms + std::string(kUnit),
          "a row's results are the texts of the command's lines");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kSeparators[] = {".", ",", "\xD9\xAB"};
    SetDecimalSeparator(kSeparators[data[0] % 3]);
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t tab = input.find('\t');
    const std::string_view inductance = input.substr(0, tab);
    const std::string_view capacitance = tab == std::string_view::npos ? std::string_view() : input.substr(tab + 1);

    ReadAndWrite(inductance);
    ReadAndWrite(capacitance);
    RunCommand(CalculateImpedance, Calculation::Strict, inductance, capacitance);
    RunCommand(CalculateImpedanceGuarded, Calculation::Guarded, inductance, capacitance);
    return 0;
}
