#include "impedance/impedance.h"

#include <string>

#include "impedance/arithmetic.h"
#include "impedance/decimal_separator.h"
#include "impedance/number_text.h"
#include "impedance/scale_factors.h"

namespace {

// Appends the root of q, then the root rounded to an integer (the root is
// taken again from q), each after its label:
//   "" and "Round - "  ->  "55.1329989851134", "Round - 55 Ohm"
// A rounding that fails leaves the first line in place.
void AddRootLines(Extended q, std::string_view rootLabel, std::string_view roundedLabel, std::string_view separator,
                  TStrings& lines)
{
    std::string line(rootLabel);
    WriteNumber(line, SquareRoot(q), separator);
    lines.Add(line);
    line.assign(roundedLabel);
    WriteNumber(line, Extended::FromInt64(RoundToInt64(SquareRoot(q))), separator);
    line += " Ohm";
    lines.Add(line);
}

}  // namespace

void CalculateImpedance(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    ArithmeticEnvironment environment;
    const std::string& separator = DecimalSeparator();
    lines.Clear();
    const Extended l = HoldAsDouble(ReadNumberStrict(inductance, separator));
    const Extended c = HoldAsDouble(ReadNumberStrict(capacitance, separator));
    const Extended ls = HoldAsDouble(Multiply(IntPower(Extended::FromInt64(10), -9), l));
    const Extended cs = HoldAsDouble(Multiply(IntPower(Extended::FromInt64(10), -12), c));
    const Extended q = HoldAsDouble(Divide(ls, cs));
    AddRootLines(q, "", "Round - ", separator, lines);
}

void CalculateImpedanceGuarded(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    ArithmeticEnvironment environment;
    const std::string& separator = DecimalSeparator();
    lines.Clear();
    const Extended ls = HoldAsDouble(Multiply(ReadNumberLenient(inductance, separator), kNanoScale));
    const Extended cs = HoldAsDouble(Multiply(ReadNumberLenient(capacitance, separator), kPicoScale));
    if (IsZero(cs)) {
        lines.Add("Error: Division by zero");
        return;
    }
    const Extended q = HoldAsDouble(Divide(ls, cs));
    AddRootLines(q, "Square Root: ", "Rounded Value: ", separator, lines);
}
