#include "impedance/impedance.h"

#include <string>

#include "impedance/arithmetic.h"
#include "impedance/command_steps.h"
#include "impedance/decimal_separator.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"

namespace {

// Appends the two result lines of q (command_steps.h) with their labels, in
// checked steps: a rounding that fails leaves the first line in place.
//   kStrictLabels -> "55.1329989851134", "Round - 55 Ohm"
void AddResultLines(Extended q, ResultLabels labels, std::string_view separator, TStrings& lines)
{
    char text[kMaxResultLineText];
    RootAndRounded<CheckedSteps>(
        q,
        [&](Extended root) {
            char* const end = FormatNumber(CopyLabel(text, labels.root), root, separator);
            lines.Add(std::string(text, static_cast<std::size_t>(end - text)));
        },
        [&](std::int64_t rounded) {
            char* const end = WriteRoundedLine(text, labels.rounded, rounded, separator);
            lines.Add(std::string(text, static_cast<std::size_t>(end - text)));
        });
}

}  // namespace

void CalculateImpedance(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    CalculateImpedanceWithSeparator(inductance, capacitance, DecimalSeparator(), lines);
}

void CalculateImpedanceGuarded(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    CalculateImpedanceGuardedWithSeparator(inductance, capacitance, DecimalSeparator(), lines);
}

void CalculateImpedanceWithSeparator(std::string_view inductance, std::string_view capacitance,
                                     std::string_view separator, TStrings& lines)
{
    ArithmeticEnvironment environment;
    lines.Clear();
    // The scale factors as integral powers, formed at each run.
    const Extended ten = Extended::FromInt64(10);
    const Extended q = StrictQuotient<CheckedSteps>([&] { return ReadNumberStrict(inductance, separator); },
                                                    [&] { return ReadNumberStrict(capacitance, separator); },
                                                    {IntPower(ten, -9), IntPower(ten, -12)});
    AddResultLines(q, kStrictLabels, separator, lines);
}

void CalculateImpedanceGuardedWithSeparator(std::string_view inductance, std::string_view capacitance,
                                            std::string_view separator, TStrings& lines)
{
    ArithmeticEnvironment environment;
    lines.Clear();
    Extended q;
    if (!GuardedQuotient<CheckedSteps>([&] { return ReadNumberLenient(inductance, separator); },
                                       [&] { return ReadNumberLenient(capacitance, separator); }, q)) {
        lines.Add("Error: Division by zero");
        return;
    }
    AddResultLines(q, kGuardedLabels, separator, lines);
}
