#include "impedance/impedance.h"

#include <algorithm>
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

// The fields of AddRootLines for a row, written at `line`: the same steps
// raw, any fault left raised for the row's one read of the flags.
char* WriteRootFields(long double q, std::string_view rootLabel, std::string_view roundedLabel,
                      std::string_view separator, char* line)
{
    const long double root = x87::RawSquareRoot(q);
    char* end = std::copy(rootLabel.begin(), rootLabel.end(), line);
    end = FormatNumber(end, root, separator);
    *end++ = '\t';
    end = std::copy(roundedLabel.begin(), roundedLabel.end(), end);
    end = FormatInteger(end, x87::RawRoundToInt64(root), separator);
    return std::copy_n(" Ohm", 4, end);
}

// The end of the row when its raw steps raised no fault; otherwise nullptr,
// with the flags cleared.
char* RowEnd(char* end)
{
    if (!x87::FaultRaised())
        return end;
    x87::ClearFaultFlags();
    return nullptr;
}

}  // namespace

char* WriteImpedanceRow(std::string_view inductance, std::string_view capacitance, char* line)
{
    const std::string& separator = DecimalSeparator();
    long double l;
    long double c;
    if (!ReadPlainDecimal(inductance, separator, l) || !ReadPlainDecimal(capacitance, separator, c))
        return nullptr;
    // IntPower(10, -9) and IntPower(10, -12) are the stored constants.
    const long double ls = x87::RawHoldAsDouble(x87::RawMultiply(kNanoScale, x87::RawHoldAsDouble(l)));
    const long double cs = x87::RawHoldAsDouble(x87::RawMultiply(kPicoScale, x87::RawHoldAsDouble(c)));
    return RowEnd(WriteRootFields(x87::RawHoldAsDouble(x87::RawDivide(ls, cs)), "", "Round - ", separator, line));
}

char* WriteImpedanceGuardedRow(std::string_view inductance, std::string_view capacitance, char* line)
{
    const std::string& separator = DecimalSeparator();
    long double l;
    long double c;
    if (!ReadPlainDecimal(inductance, separator, l) || !ReadPlainDecimal(capacitance, separator, c))
        return nullptr;
    const long double ls = x87::RawHoldAsDouble(x87::RawMultiply(l, kNanoScale));
    const long double cs = x87::RawHoldAsDouble(x87::RawMultiply(c, kPicoScale));
    if (cs == 0) {
        x87::ClearFaultFlags();
        return nullptr;
    }
    return RowEnd(WriteRootFields(x87::RawHoldAsDouble(x87::RawDivide(ls, cs)),
                                  "Square Root: ", "Rounded Value: ", separator, line));
}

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
