#include "impedance/batch_rows.h"

#include "impedance/decimal_separator.h"

RowGroup::RowGroup(Calculation calculation) : RowGroup(calculation, DecimalSeparator()) {}

RowGroup::RowGroup(Calculation calculation, std::string_view separator)
    : calculation_(calculation), separator_(separator)
{
}

bool RowGroup::Compute() { return ComputeRows(0, size_); }

bool RowGroup::ComputeRow(std::size_t row) { return ComputeRows(row, row + 1); }

bool RowGroup::ComputeRows(std::size_t first, std::size_t last)
{
    // A zero Cs of the guarded command has a line of its own, which only the
    // command writes.
    bool quotients = true;
    for (std::size_t i = first; i < last; ++i) {
        Row& row = rows_[i];
        const auto inductance = [&row] { return row.inductance; };
        const auto capacitance = [&row] { return row.capacitance; };
        Extended q;
        if (calculation_ == Calculation::Strict)
            q = StrictQuotient<RawSteps>(inductance, capacitance, {kNanoScale, kPicoScale});
        else
            quotients &= GuardedQuotient<RawSteps>(inductance, capacitance, q);
        RootAndRounded<RawSteps>(
            q,
            [&row, &q](Extended root) {
                // The digits now, among the steps; the root itself only for
                // the rare value that FormatNumber writes.
                row.rootIsUsual = FastRootDigits(q, root, row.rootDigits);
                if (!row.rootIsUsual)
                    row.root = root;
            },
            [&row](std::int64_t rounded) { row.rounded = rounded; });
    }
    if (quotients && arithmetic::Faults() == 0)
        return true;
    arithmetic::ClearFaults();
    return false;
}

char* RowGroup::WriteRoot(std::size_t row, char* text) const
{
    const Row& r = rows_[row];
    return r.rootIsUsual ? FormatSignificantDigits(text, r.rootDigits, separator_)
                         : FormatNumber(text, r.root, separator_);
}

char* RowGroup::WriteOhms(std::size_t row, char* text) const
{
    return FormatInteger(text, rows_[row].rounded, separator_);
}

char* RowGroup::WriteLine(std::size_t row, char* line) const
{
    return calculation_ == Calculation::Strict ? WriteLineWith<kStrictLabels>(row, line)
                                               : WriteLineWith<kGuardedLabels>(row, line);
}

template <const ResultLabels& labels>
char* RowGroup::WriteLineWith(std::size_t row, char* line) const
{
    char* end = WriteRoot(row, CopyLabel(line, labels.root));
    *end++ = '\t';
    return WriteRoundedLine(end, labels.rounded, rows_[row].rounded, separator_);
}

char* RowGroup::WriteLines(char* text) const
{
    return calculation_ == Calculation::Strict ? WriteLinesWith<kStrictLabels>(text)
                                               : WriteLinesWith<kGuardedLabels>(text);
}

template <const ResultLabels& labels>
char* RowGroup::WriteLinesWith(char* text) const
{
    for (std::size_t row = 0; row < size_; ++row) {
        text = WriteLineWith<labels>(row, text);
        *text++ = '\n';
    }
    return text;
}
