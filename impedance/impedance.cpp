/*
 * Computes sqrt(L / C) from two texts, L scaled by 10^-9 and C by 10^-12, and turns the outcome
 * into text lines: 250 and 100 give q near 2500 and 50 ohms. ComputeImpedance records the root,
 * the rounded value, a zero capacitance or a caught Exception in an ImpedanceResult, which Compute
 * fills step by step, so values obtained before a failure survive. Both commands go through
 * RunOnLines, which appends the lines and then rethrows.
 */
#include "impedance/impedance.h"

#include "impedance/arithmetic.h"
#include "impedance/command_steps.h"
#include "impedance/decimal_separator.h"
#include "impedance/errors.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"

namespace {

// Takes the root and the rounded root of q into `result`, in checked steps:
// a rounding that fails leaves the root in place.
void TakeResults(Extended q, std::string_view separator, ImpedanceResult& result)
{
    char text[kMaxNumberText];
    RootAndRounded<CheckedSteps>(
        q,
        [&](Extended root) {
            result.root.assign(text, static_cast<std::size_t>(FormatNumber(text, root, separator) - text));
        },
        [&](std::int64_t rounded) { result.ohms = rounded; });
}

void Compute(Calculation calculation, std::string_view inductance, std::string_view capacitance,
             std::string_view separator, ImpedanceResult& result)
{
    ArithmeticEnvironment environment;
    if (calculation == Calculation::Strict) {
        // The scale factors as integral powers, formed at each run.
        const Extended ten = Extended::FromInt64(10);
        // The readers run inside StrictQuotient, inductance first, so when both texts are bad the
        // failure is the inductance's.
        const Extended q = StrictQuotient<CheckedSteps>([&] { return ReadNumberStrict(inductance, separator); },
                                                        [&] { return ReadNumberStrict(capacitance, separator); },
                                                        {IntPower(ten, -9), IntPower(ten, -12)});
        TakeResults(q, separator, result);
        return;
    }
    Extended q;
    // The lenient reader takes a text that is not a number as 0, so an unreadable capacitance ends
    // here as a zero one instead of throwing, and an unreadable inductance gives q = 0.
    if (!GuardedQuotient<CheckedSteps>([&] { return ReadNumberLenient(inductance, separator); },
                                       [&] { return ReadNumberLenient(capacitance, separator); }, q)) {
        result.zeroCapacitance = true;
        return;
    }
    TakeResults(q, separator, result);
}

// Clears `lines`, runs the command and appends its lines; then throws its
// failure, the exception as the step threw it.
void RunOnLines(Calculation calculation, std::string_view inductance, std::string_view capacitance,
                TStrings& lines)
{
    lines.Clear();
    // An Exception from the steps comes back inside the result, so the lines gained before it can
    // be appended before it is rethrown.
    const ImpedanceResult result = ComputeImpedance(calculation, inductance, capacitance, DecimalSeparator());
    for (const std::string& line : result.Lines())
        lines.Add(line);
    if (result.failure)
        std::rethrow_exception(result.failure);
}

}  // namespace

std::string ImpedanceResult::OhmsText() const
{
    if (!ohms)
        return {};
    char text[kMaxNumberText];
    return std::string(text, static_cast<std::size_t>(FormatInteger(text, *ohms, separator) - text));
}

std::vector<std::string> ImpedanceResult::Lines() const
{
    if (zeroCapacitance)
        return {"Error: " + std::string(kZeroCapacitanceMessage)};
    const ResultLabels& labels = calculation == Calculation::Guarded ? kGuardedLabels : kStrictLabels;
    std::vector<std::string> lines;
    // An empty root means that no root was formatted before the failure; a root without ohms means
    // that the rounding failed, which leaves one line.
    if (!root.empty())
        lines.push_back(std::string(labels.root) + root);
    if (ohms) {
        char text[kMaxResultLineText];
        lines.emplace_back(text, static_cast<std::size_t>(WriteRoundedLine(text, labels.rounded, *ohms, separator) - text));
    }
    return lines;
}

ImpedanceResult ComputeImpedance(Calculation calculation, std::string_view inductance, std::string_view capacitance,
                                 std::string_view separator)
{
    ImpedanceResult result;
    result.calculation = calculation;
    // OhmsText and Lines format the integer only when asked, so the result carries the separator
    // that the root was written with.
    result.separator = separator;
    try {
        Compute(calculation, inductance, capacitance, separator, result);
    } catch (const Exception& failure) {
        // Keeps the exception's own type, so RunOnLines rethrows an EConvertError as such and not
        // as a plain Exception.
        result.failure = std::current_exception();
        result.failureMessage = failure.Message();
    }
    return result;
}

void CalculateImpedance(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    RunOnLines(Calculation::Strict, inductance, capacitance, lines);
}

void CalculateImpedanceGuarded(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    RunOnLines(Calculation::Guarded, inductance, capacitance, lines);
}
