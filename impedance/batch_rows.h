#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
// first and the texts after, so that the steps of one row overlap those of
// the others, and the fault flags are read once for the group.
// A group takes only rows whose texts are numbers (ReadNumber) of at most
// kMaxGroupText bytes.
// When its steps raise any fault, each row is computed again on its own;
// a row that faults alone, or whose capacitance scales to zero in the guarded
// command, is left to the command itself, so that its failure, message and
// lines are those of the step that raised them. The group does not run the
// commands, write the rows anywhere, nor keep anything beyond its rows.

// The rows in a group: enough for the steps of several rows to overlap, few
// enough for their values to stay close.
inline constexpr std::size_t kGroupRows = 8;

// The longest text a group keeps: that of a plain decimal, "-", 18 digits
// and a separator of up to 4 bytes. A row with a longer text goes to the
// command.
inline constexpr std::size_t kMaxGroupText = 1 + reading::kMaxPlainDigits + 4;

// Room for a row's line (WriteLine) and the bytes written beyond it.
inline constexpr std::size_t kMaxRowText = 2 * kMaxResultLine + 1 + kNumberTextOverrun;

class RowGroup {
public:
    // Rows of this command, read and written with the separator in force now,
    // or with `separator`.
    explicit RowGroup(Calculation calculation);
    RowGroup(Calculation calculation, std::string_view separator);

    // Adds a row when both its texts are short numbers, keeping their values
    // and a copy of the texts; returns false, adding nothing, for any other
    // row. Call only while the group is not Full(), with an
    // ArithmeticEnvironment (arithmetic.h) alive.
    [[gnu::always_inline]] bool Add(std::string_view inductance, std::string_view capacitance)
    {
        Row& row = rows_[size_];
        if (inductance.size() > kMaxGroupText || capacitance.size() > kMaxGroupText ||
            !ReadNumber(inductance, separator_, row.inductance) ||
            !ReadNumber(capacitance, separator_, row.capacitance))
            return false;
        row.inductanceText.size = Keep(inductance, row.inductanceText.bytes);
        row.capacitanceText.size = Keep(capacitance, row.capacitanceText.bytes);
        ++size_;
        return true;
    }

    std::size_t Size() const { return size_; }
    bool Full() const { return size_ == kGroupRows; }
    void Clear() { size_ = 0; }

    // The texts of row `row` as they were added.
    std::string_view Inductance(std::size_t row) const { return rows_[row].inductanceText.View(); }
    std::string_view Capacitance(std::size_t row) const { return rows_[row].capacitanceText.View(); }

    // Runs the steps of every row, then reads the fault flags once. Returns
    // true when every row has its results; otherwise clears the flags and
    // returns false, and only ComputeRow may follow. Call with an
    // ArithmeticEnvironment alive and no fault flag raised (as it leaves it).
    // Never throws.
    bool Compute();

    // After Compute returned false: the same for one row on its own. Returns
    // false when the row needs the command itself.
    bool ComputeRow(std::size_t row);

    // After its row computed: the row's line, the command's result lines
    // joined by TAB, at `line` (room for kMaxRowText bytes); returns its end.
    //   "207", "68.1" -> "55.1329989851134\tRound - 55 Ohm"
    char* WriteLine(std::size_t row, char* line) const;
    // After Compute returned true: the lines of every row, in order, each
    // followed by "\n", at `text` (room for Size() * (kMaxRowText + 1)
    // bytes); returns their end.
    char* WriteLines(char* text) const;
    // The root's text and the rounded root's at `text` (room for
    // kMaxNumberText bytes); each returns its end:  "55.1329989851134", "55"
    char* WriteRoot(std::size_t row, char* text) const;
    char* WriteOhms(std::size_t row, char* text) const;

private:
    struct Text {
        std::array<char, kMaxGroupText> bytes;
        std::size_t size;
        std::string_view View() const { return {bytes.data(), size}; }
    };
    struct Row {
        Extended inductance;
        Extended capacitance;
        Extended root;
        std::int64_t rounded;
        SignificantDigits rootDigits;  // when rootIsUsual
        bool rootIsUsual;
        Text inductanceText;
        Text capacitanceText;
    };

    // A text of at most kMaxGroupText bytes, copied as its first and its
    // last n bytes, which overlap, for the largest n of 16, 8, 4, 2 and 1
    // that it holds: copies of fixed size, where one of a size known only
    // now would be a call.
    static std::size_t Keep(std::string_view text, std::array<char, kMaxGroupText>& bytes)
    {
        static_assert(kMaxGroupText <= 2 * 16);
        const std::size_t size = text.size();
        if (size >= 8) {
            if (size >= 16)
                CopyEnds<16>(text, bytes.data());
            else
                CopyEnds<8>(text, bytes.data());
        } else if (size >= 4) {
            CopyEnds<4>(text, bytes.data());
        } else if (size >= 2) {
            CopyEnds<2>(text, bytes.data());
        } else if (size == 1) {
            bytes[0] = text[0];
        }
        return size;
    }

    // The first and the last n bytes of a text of n to 2n bytes.
    template <std::size_t n>
    static void CopyEnds(std::string_view text, char* to)
    {
        std::memcpy(to, text.data(), n);
        std::memcpy(to + text.size() - n, text.data() + text.size() - n, n);
    }

    bool ComputeRows(std::size_t first, std::size_t last);

    // WriteLine with the labels of the group's command, constants here, so
    // that they are copied as such.
    template <const ResultLabels& labels>
    char* WriteLineWith(std::size_t row, char* line) const;
    template <const ResultLabels& labels>
    char* WriteLinesWith(char* text) const;

    const Calculation calculation_;
    const std::string separator_;
    std::array<Row, kGroupRows> rows_;
    std::size_t size_ = 0;
};
