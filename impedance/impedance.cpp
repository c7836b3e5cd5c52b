#include "impedance/impedance.h"

#include <algorithm>
#include <string>

#include "impedance/arithmetic.h"
#include "impedance/decimal_separator.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"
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

// The fields of AddRootLines for a row, written at `line`: the same steps
// raw, any fault left raised for the row's one read of the flags. Inline,
// so that the labels are copied as constants.
[[gnu::always_inline]] inline char* WriteRootFields(Extended q, std::string_view rootLabel,
                                                    std::string_view roundedLabel, std::string_view separator,
                                                    char* line)
{
    const Extended root = arithmetic::RawSquareRoot(q);
    char* end = std::copy(rootLabel.begin(), rootLabel.end(), line);
    end = FormatNumber(end, root, separator);
    *end++ = '\t';
    end = std::copy(roundedLabel.begin(), roundedLabel.end(), end);
    end = FormatInteger(end, arithmetic::RawRoundToInt64(root), separator);
    return std::copy_n(" Ohm", 4, end);
}

// The end of the row when its raw steps raised no fault; otherwise nullptr,
// with the flags cleared.
char* RowEnd(char* end)
{
    if (arithmetic::Faults() == 0)
        return end;
    arithmetic::ClearFaults();
    return nullptr;
}

}  // namespace

char* WriteImpedanceRow(std::string_view inductance, std::string_view capacitance, char* line)
{
    const std::string& separator = DecimalSeparator();
    Extended l;
    Extended c;
    if (!ReadNumber(inductance, separator, l) || !ReadNumber(capacitance, separator, c))
        return nullptr;
    // IntPower(10, -9) and IntPower(10, -12) are the stored constants.
    const Extended ls =
        arithmetic::RawHoldAsDouble(arithmetic::RawMultiply(kNanoScale, arithmetic::RawHoldAsDouble(l)));
    const Extended cs =
        arithmetic::RawHoldAsDouble(arithmetic::RawMultiply(kPicoScale, arithmetic::RawHoldAsDouble(c)));
    return RowEnd(
        WriteRootFields(arithmetic::RawHoldAsDouble(arithmetic::RawDivide(ls, cs)), "", "Round - ", separator, line));
}

char* WriteImpedanceGuardedRow(std::string_view inductance, std::string_view capacitance, char* line)
{
    const std::string& separator = DecimalSeparator();
    Extended l;
    Extended c;
    if (!ReadNumber(inductance, separator, l) || !ReadNumber(capacitance, separator, c))
        return nullptr;
    const Extended ls = arithmetic::RawHoldAsDouble(arithmetic::RawMultiply(l, kNanoScale));
    const Extended cs = arithmetic::RawHoldAsDouble(arithmetic::RawMultiply(c, kPicoScale));
    if (IsZero(cs)) {
        arithmetic::ClearFaults();
        return nullptr;
    }
    return RowEnd(WriteRootFields(arithmetic::RawHoldAsDouble(arithmetic::RawDivide(ls, cs)),
                                  "Square Root: ", "Rounded Value: ", separator, line));
}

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
