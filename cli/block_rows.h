#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command.h"
#include "impedance/batch_rows.h"
#include "output_buffer.h"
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

// The names of the rows' fields: from the header record in `header` (none
// when it holds none) and counted by the first record in `first`, the first
// block that holds one (none: the input held no record), as FieldNames
// makes them from the columns in use.
FieldNames FieldNamesOf(const BatchOptions& options, const ScannedRecords& header, const ScannedRecords& first);

// A block of a batch on several threads: its records, as a few reads handed
// them out, then the output of their rows. A few reads make a block, so that
// the threads hand blocks to each other seldom.
struct WorkerBlock {
    static constexpr std::size_t kMaxReads = 2;

    // The reads it holds, in order: the first `reads` of `inputs`.
    std::array<ScannedRecords, kMaxReads> inputs;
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

// Computes the rows of record blocks and writes them with a RowWriter
// (output_formats.h). A record of two short numbers runs on the commands'
// fast path (batch_rows.h) with others of its kind, any other row through
// the command itself (impedance.h); the rows are the same. One for each
// thread: it keeps its rows' buffers. It reads nothing and writes nothing
// but the buffer it is given.
class RowComputer {
public:
    RowComputer(const BatchOptions& options, const RowWriter& writer);

    // Takes the text of the output buffer away and leaves it empty: writes
    // it, or waits for its turn to. Throws what the writing throws.
    using Drain = std::function<void()>;
    // The output a block's rows hold before they are drained: rows of a
    // header's long names, or of empty records, write far more than they
    // read.
    static constexpr std::size_t kDrainBytes = 256 * 1024;

    // Appends the row of each record of `block` to `out`, in order, in one
    // floating-point environment, calling `drain` between rows once `out`
    // holds kDrainBytes. Returns whether every row computed: a failure, an
    // over-long record, a fault in its quoting or the guarded command's
    // division by zero makes it false; a record whose fields are all empty
    // is written with empty results and counts as computed. Throws
    // std::bad_alloc, with the rows before it in `out`, and what `drain`
    // throws.
    bool Write(const ScannedRecords& block, OutputBuffer& out, const Drain& drain);

private:
    bool WriteRecord(const Record& record, OutputBuffer& out);
    bool Flush(OutputBuffer& out);
    void WriteComputed(std::size_t row, OutputBuffer& out);
    bool WriteByCommand(std::span<const std::string_view> fields, std::string_view inductance,
                        std::string_view capacitance, OutputBuffer& out);

    const BatchOptions& options_;
    const RowWriter& writer_;
    const bool writesFields_;
    const ScannedRecords* block_ = nullptr;  // the block being written
    ShortNumberRows group_;  // rows of short numbers waiting to be written together
    // The records of the group's rows, and whether each is its two texts
    // alone, which are then its fields.
    std::array<const Record*, kGroupRows> groupRecords_{};
    std::array<bool, kGroupRows> twoFields_{};
    // The fields of the record being written and of a group's row being
    // written.
    std::vector<std::string_view> fields_, groupFields_;
};
