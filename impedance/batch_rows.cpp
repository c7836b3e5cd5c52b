/*
 * Runs the arithmetic for a range of rows raw and judges the whole range by one look at the sticky
 * fault flags, so a false result says only that some row in it failed. Compute covers the rows
 * added so far; after it fails, ComputeRow repeats the same steps over a range of one to tell the
 * good rows from the bad. WriteRoot then writes from whichever form of the root was stored.
 */
#include "impedance/batch_rows.h"

#include "impedance/decimal_separator.h"

ShortNumberRows::ShortNumberRows(Calculation calculation) : ShortNumberRows(calculation, DecimalSeparator()) {}

ShortNumberRows::ShortNumberRows(Calculation calculation, std::string_view separator)
    : calculation_(calculation), separator_(separator)
{
}

bool ShortNumberRows::Compute() { return ComputeRows(0, size_); }

bool ShortNumberRows::ComputeRow(std::size_t row) { return ComputeRows(row, row + 1); }

bool ShortNumberRows::ComputeRows(std::size_t first, std::size_t last)
{
    // A zero Cs of the guarded command has a line of its own, which only the
    // command writes.
    bool quotients = true;
    for (std::size_t i = first; i < last; ++i) {
        Row& row = rows_[i];
        const auto inductance = [&row] { return row.inductance; };
        const auto capacitance = [&row] { return row.capacitance; };
        Extended q;
        // A false from the guarded quotient is gathered, not acted on: the other rows still run,
        // and the range fails at the end.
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
    // Flags left set would make the next ComputeRow reject a good row.
    arithmetic::ClearFaults();
    return false;
}

char* ShortNumberRows::WriteRoot(std::size_t row, char* text) const
{
    const Row& r = rows_[row];
    return r.rootIsUsual ? FormatSignificantDigits(text, r.rootDigits, separator_)
                         : FormatNumber(text, r.root, separator_);
}
