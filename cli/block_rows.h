#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "impedance/batch_rows.h"
#include "output_formats.h"
#include "record_reader.h"

// How a batch reads its records and writes its rows.
struct BatchOptions {
    // The two columns of a record that hold the texts, counted from 0.
    struct Columns {
        std::size_t inductance;
        std::size_t capacitance;
    };

    Calculation command = Calculation::Strict;
    OutputFormat output = OutputFormat::Lines;
    // TAB, or ',' or ';' for CSV records (record_scanner.h).
    char delimiter = '\t';
    // CSV output is delimited by `delimiter` when one was given, else by ','.
    bool delimiterGiven = false;
    // Skips the first record of each input; the first input's names the fields.
    bool header = false;
    // None: the first two columns, where a TAB record splits at its first
    // TAB only, so the capacitance is the rest of the line ("68.1\t99").
    std::optional<Columns> columns;
    // The decimal separator the rows are read and written with.
    std::string separator = ".";
    // The rows are computed on this many threads, the calling one among
    // them, and written in their order, the same bytes as on one thread.
    unsigned jobs = 1;

    Columns ColumnsInUse() const { return columns.value_or(Columns{0, 1}); }
    char CsvDelimiter() const { return delimiterGiven ? delimiter : ','; }
};

// Output text being written, with room at its end for writing in place. It
// grows by half, not by doubling, so that the blocks of many threads stay
// small.
class OutputBuffer {
public:
    // At least `size` bytes of room at the end; valid until the next call.
    char* Room(std::size_t size)
    {
        if (capacity_ < used_ + size)
            Grow(used_ + size);
        return bytes_.get() + used_;
    }
    void Commit(const char* end) { used_ = static_cast<std::size_t>(end - bytes_.get()); }
    void Append(std::string_view text);
    std::string_view View() const { return {bytes_.get(), used_}; }
    void Clear() { used_ = 0; }
    // Empties it, and gives the memory back when it grew past `size` bytes.
    void Trim(std::size_t size);

private:
    void Grow(std::size_t size);

    std::unique_ptr<char[]> bytes_;  // the first used_ bytes are written
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
};

// A block of a batch on several threads: its records, as a few reads handed
// them out, then the output of their rows. A few reads make a block, so that
// the threads hand blocks to each other seldom.
struct RowBlock {
    static constexpr std::size_t kMaxReads = 2;

    // The reads it holds, in order: the first `reads` of `inputs`.
    std::array<RecordBlock, kMaxReads> inputs;
    std::size_t reads = 0;
    OutputBuffer written;
    bool allComputed = true;
    // What stopped the rows part way: a failed read after the block's
    // records, or a failure while computing them, after the rows written.
    std::exception_ptr failure;

    // The bytes of record text it holds.
    std::size_t InputSize() const
    {
        std::size_t size = 0;
        for (std::size_t i = 0; i < reads; ++i)
            size += inputs[i].text.size();
        return size;
    }
    // Its last read found the input with nothing more to read at once.
    bool Pausing() const { return reads > 0 && inputs[reads - 1].pausing; }
};

// Computes the rows of record blocks and writes their lines in a format. A
// record of two short numbers runs on the commands' fast path
// (batch_rows.h) with others of its kind, any other row through the command
// itself (impedance.h); the lines are the same. One for each thread: it keeps
// its rows' buffers.
class BlockRows {
public:
    BlockRows(const BatchOptions& options, const RowFormat& format);

    // Takes the text of the output buffer away and leaves it empty: writes
    // it, or waits for its turn to. Throws what the writing throws.
    using Drain = std::function<void()>;
    // The output a block's rows hold before they are drained: rows of a
    // header's long names, or of empty records, write far more than they
    // read.
    static constexpr std::size_t kDrainBytes = 256 * 1024;

    // Appends the line of each record of `block` to `out`, in order, in one
    // floating-point environment, calling `drain` between rows once `out`
    // holds kDrainBytes. Returns whether every row computed: a failure, an
    // over-long record, a fault in its quoting or the guarded command's
    // division by zero makes it false; a record whose fields are all empty
    // is written with empty results and counts as computed. Throws
    // std::bad_alloc, with the lines of the rows before it in `out`, and
    // what `drain` throws.
    bool Write(const RecordBlock& block, OutputBuffer& out, const Drain& drain);

    // The size of the fixed copies of a layout's texts.
    static constexpr std::size_t kPiece = 32;

private:
    bool WriteRecord(const Record& record, OutputBuffer& out);
    bool Flush(OutputBuffer& out);
    void WriteComputed(std::size_t row, OutputBuffer& out);
    bool WriteByCommand(std::span<const std::string_view> fields, std::string_view inductance,
                        std::string_view capacitance, OutputBuffer& out);
    void WriteFault(const std::string& message, OutputBuffer& out);
    void WriteTwoFields(std::size_t row, OutputBuffer& out);

    const BatchOptions& options_;
    const RowFormat& format_;
    const std::optional<TwoFieldLayout> layout_;  // none: no row is written by pieces
    std::array<std::size_t, 6> pieceSizes_{};
    const std::array<std::array<char, kPiece>, 6> pieces_;  // the layout's texts, padded
    const bool numbersAsTheyStand_;
    const RecordBlock* block_ = nullptr;  // the block being written
    RowGroup group_;  // rows of short numbers waiting to be written together
    // The records of the group's rows, and whether each is two fields only.
    std::array<const Record*, kGroupRows> groupRecords_{};
    std::array<bool, kGroupRows> twoFields_{};
    // The fields of the record being written and of a group's row being
    // written.
    std::vector<std::string_view> fields_, groupFields_;
    std::string slow_;  // a row's line that is not a fast one
};
