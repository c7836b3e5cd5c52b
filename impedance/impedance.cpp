#include "impedance/impedance.h"

#include <string>

#include "impedance/decimal_separator.h"
#include "impedance/number_text.h"
#include "impedance/scale_factors.h"
#include "impedance/x87.h"

namespace {

std::string Written(long double value, std::string_view separator)
{
    std::string text;
    WriteNumber(text, value, separator);
    return text;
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
    lines.Add(Written(SquareRoot(q), separator));
    const long double n = static_cast<long double>(RoundToInt64(SquareRoot(q)));
    lines.Add("Round - " + Written(n, separator) + " Ohm");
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
    lines.Add("Square Root: " + Written(SquareRoot(q), separator));
    const long double n = static_cast<long double>(RoundToInt64(SquareRoot(q)));
    lines.Add("Rounded Value: " + Written(n, separator) + " Ohm");
}
