#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/command_steps.h"
#include "impedance/impedance.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"

// The two commands (impedance.h) for the rows of a batch, without the cost of
// a checked step and a floating-point guard each: their steps run raw
// (command_steps.h) for a group of rows at once, the arithmetic of every row
// first, so that the steps of one row overlap those of the others, and the
// fault flags are read once for the group.
// A group takes only rows whose texts are numbers (ReadNumber) of at most
// kMaxGroupText bytes.
// When its steps raise any fault, each row is computed again on its own;
// a row that faults alone, or whose capacitance scales to zero in the guarded
// command, is left to the command itself, so that its failure, message and
// lines are those of the step that raised them. A computed row's results are
// values: the texts of the root and of the rounded ohms, as the command
// writes them in its lines. The group does not run the commands, put the
// results in any shape of output, nor keep anything beyond its rows.

// The rows in a group: enough for the steps of several rows to overlap, few
// enough for their values to stay close.
inline constexpr std::size_t kGroupRows = 8;

// The bytes of a decimal separator at most: one UTF-8 character.
inline constexpr std::size_t kMaxSeparatorBytes = 4;

// The longest text a group takes: that of a plain decimal, "-", its digits
// and a separator. A row with a longer text goes to the command.
inline constexpr std::size_t kMaxGroupText = 1 + reading::kMaxPlainDigits + kMaxSeparatorBytes;

class ShortNumberRows {
public:
    // Rows of this command, read and written with the separator in force now,
    // or with `separator`.
    explicit ShortNumberRows(Calculation calculation);
    ShortNumberRows(Calculation calculation, std::string_view separator);

    // Adds a row when both its texts are short numbers, keeping their values
    // and the texts themselves, which must stay valid while the row is in
    // the group; returns false, adding nothing, for any other row. Call only
    // while the group is not Full(), with an ArithmeticEnvironment
    // (arithmetic.h) alive.
    [[gnu::always_inline]] bool Add(std::string_view inductance, std::string_view capacitance)
    {
        Row& row = rows_[size_];
        if (inductance.size() > kMaxGroupText || capacitance.size() > kMaxGroupText ||
            !ReadNumber(inductance, separator_, row.inductance) ||
            !ReadNumber(capacitance, separator_, row.capacitance))
            return false;
        row.inductanceText = inductance;
        row.capacitanceText = capacitance;
        ++size_;
        return true;
    }

    std::size_t Size() const { return size_; }
    bool Full() const { return size_ == kGroupRows; }
    void Clear() { size_ = 0; }

    // The texts of row `row` as they were added.
    std::string_view Inductance(std::size_t row) const { return rows_[row].inductanceText; }
    std::string_view Capacitance(std::size_t row) const { return rows_[row].capacitanceText; }

    // Runs the steps of every row, then reads the fault flags once. Returns
    // true when every row has its results; otherwise clears the flags and
    // returns false, and only ComputeRow may follow. Call with an
    // ArithmeticEnvironment alive and no fault flag raised (as it leaves it).
    // Never throws.
    bool Compute();

    // After Compute returned false: the same for one row on its own. Returns
    // false when the row needs the command itself.
    bool ComputeRow(std::size_t row);

    // After its row computed: the root's text and the rounded root's at
    // `text` (room for kMaxNumberText bytes), as the command's lines hold
    // them; each returns its end.  "207", "68.1" -> "55.1329989851134", "55"
    char* WriteRoot(std::size_t row, char* text) const;
    char* WriteOhms(std::size_t row, char* text) const { return FormatInteger(text, rows_[row].rounded, separator_); }

private:
    struct Row {
        Extended inductance;
        Extended capacitance;
        Extended root;
        std::int64_t rounded;
        SignificantDigits rootDigits;  // when rootIsUsual
        bool rootIsUsual;
        std::string_view inductanceText;
        std::string_view capacitanceText;
    };

    bool ComputeRows(std::size_t first, std::size_t last);

    const Calculation calculation_;
    const std::string separator_;
    std::array<Row, kGroupRows> rows_;
    std::size_t size_ = 0;
};
