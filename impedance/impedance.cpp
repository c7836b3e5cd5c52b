#include "impedance/impedance.h"

#include <string>

#include "impedance/decimal_separator.h"
#include "impedance/number_text.h"
#include "impedance/scale_factors.h"
#include "impedance/x87.h"

namespace {

// Appends the root of q, then the root rounded to an integer (the root is
// taken again from q), each after its label:
//   "" and "Round - "  ->  "55.1329989851134", "Round - 55 Ohm"
// A rounding that fails leaves the first line in place.
void AddRootLines(long double q, std::string_view rootLabel, std::string_view roundedLabel, std::string_view separator,
                  TStrings& lines)
{
    std::string line(rootLabel);
    WriteNumber(line, SquareRoot(q), separator);
    lines.Add(line);
    line.assign(roundedLabel);
    WriteNumber(line, static_cast<long double>(RoundToInt64(SquareRoot(q))), separator);
    line += " Ohm";
    lines.Add(line);
}

}  // namespace

void CalculateImpedance(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    X87Environment environment;
    const std::string& separator = DecimalSeparator();
    lines.Clear();
    const long double l = HoldAsDouble(ReadNumberStrict(inductance, separator));
    const long double c = HoldAsDouble(ReadNumberStrict(capacitance, separator));
    const long double ls = HoldAsDouble(Multiply(IntPower(10, -9), l));
    const long double cs = HoldAsDouble(Multiply(IntPower(10, -12), c));
    const long double q = HoldAsDouble(Divide(ls, cs));
    AddRootLines(q, "", "Round - ", separator, lines);
}

void CalculateImpedanceGuarded(std::string_view inductance, std::string_view capacitance, TStrings& lines)
{
    X87Environment environment;
    const std::string& separator = DecimalSeparator();
    lines.Clear();
    const long double ls = HoldAsDouble(Multiply(ReadNumberLenient(inductance, separator), kNanoScale));
    const long double cs = HoldAsDouble(Multiply(ReadNumberLenient(capacitance, separator), kPicoScale));
    if (cs == 0) {
        lines.Add("Error: Division by zero");
        return;
    }
    const long double q = HoldAsDouble(Divide(ls, cs));
    AddRootLines(q, "Square Root: ", "Rounded Value: ", separator, lines);
}
