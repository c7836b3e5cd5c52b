/*
 * Computes the impedance rows of a scanned block and appends them to an output buffer in record
 * order. Rows of short numbers gather in a group that is computed together; a row the group does
 * not take, or cannot compute, goes through the checked command. Whatever is written directly must
 * come after a flush of the group, or it would overtake earlier rows. The group keeps pointers to
 * records of the current block, so Write flushes it before it returns.
 */
#include "block_rows.h"

#include <algorithm>

#include "impedance/arithmetic.h"

namespace {

// A record too short for the chosen column gives an empty text, as index 2 does in a record of two
// fields.
std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string_view();
}

}  // namespace

// Both arguments are kept by reference and must outlive the computer.
RowComputer::RowComputer(const BatchOptions& options, const RowWriter& writer)
    : options_(options),
      writer_(writer),
      writesFields_(writer.WritesFields()),
      group_(options.command, options.separator)
{
}

FieldNames FieldNamesOf(const BatchOptions& options, const ScannedRecords& header, const ScannedRecords& first)
{
    const std::size_t count = first.records.empty() ? 0 : first.records.front().fields;
    std::vector<std::string_view> names;
    if (!header.records.empty())
        header.FieldsOf(header.records.front(), names);
    const BatchOptions::Columns columns = options.ColumnsInUse();
    return FieldNames(names, count, columns.inductance, columns.capacitance);
}

bool RowComputer::Write(const ScannedRecords& block, OutputBuffer& out, const Drain& drain)
{
    // One floating-point environment for the block's rows, which start with
    // no fault flag raised.
    ArithmeticEnvironment environment;
    block_ = &block;
    bool allComputed = true;
    try {
        for (const Record& record : block.records) {
            // The &= does not short-circuit, so the records after a failed one still get their
            // rows.
            allComputed &= WriteRecord(record, out);
            if (out.View().size() >= kDrainBytes)
                drain();
        }
    } catch (...) {
        // The rows read before an exhausted memory.
        Flush(out);
        throw;
    }
    allComputed &= Flush(out);
    return allComputed;
}

// Writes the row of one record, or keeps the row for its group, whose
// rows are then written first. Returns whether the rows written now
// computed.
bool RowComputer::WriteRecord(const Record& record, OutputBuffer& out)
{
    if (record.Fault() != RecordFault::None) {
        // Earlier rows go first; their result can be dropped, as this row makes the answer false
        // anyway.
        Flush(out);
        block_->FieldsOf(record, fields_);
        const std::string message = record.Fault() == RecordFault::Overlong
            ? std::string("the ") + (options_.delimiter == '\t' ? "line" : "record") + " is longer than " +
                std::to_string(kMaxRecord) + " bytes."
            : QuotingFaultMessage(record.Fault(), record.FaultField());
        writer_.WriteRow(fields_, ResultTexts{{}, {}, message}, out);
        return false;
    }
    std::string_view inductance, capacitance;
    bool twoFields = false;
    fields_.clear();
    // Here fields_ stays empty and the two texts are cut straight from the record. A line
    // "68.1\t99\t5" has three fields, so twoFields is false for it.
    if (options_.delimiter == '\t' && !options_.columns) {
        inductance = block_->Field(record, 0);
        capacitance = block_->AfterFirstField(record);
        twoFields = record.fields == 2;
    } else {
        block_->FieldsOf(record, fields_);
        if (options_.delimiter != '\t' &&
            std::all_of(fields_.begin(), fields_.end(), [](std::string_view field) { return field.empty(); })) {
            const bool computed = Flush(out);
            writer_.WriteRow(fields_, ResultTexts{}, out);
            return computed;
        }
        const BatchOptions::Columns columns = options_.ColumnsInUse();
        inductance = FieldAt(fields_, columns.inductance);
        capacitance = FieldAt(fields_, columns.capacitance);
        // With the columns swapped the two texts would not be in the record's order, so only
        // columns 0 and 1 qualify.
        twoFields = fields_.size() == 2 && columns.inductance == 0 && columns.capacitance == 1;
    }
    if (group_.Add(inductance, capacitance)) {
        // Add has already counted the row, so the first one finds Size() at 1 and takes slot 0.
        groupRecords_[group_.Size() - 1] = &record;
        twoFields_[group_.Size() - 1] = twoFields;
        // A row that only waits counts as computed for now; the Flush that writes it reports the
        // true outcome.
        return !group_.Full() || Flush(out);
    }
    // Flush fills groupFields_, not fields_, so this record's fields survive it.
    const bool computed = Flush(out);
    if (fields_.empty() && writesFields_)
        block_->FieldsOf(record, fields_);
    // The call stands left of the && so that the row is written even when the flushed group had a
    // failure.
    return WriteByCommand(fields_, inductance, capacitance, out) && computed;
}

// Writes the rows kept for their group. Returns whether they computed.
bool RowComputer::Flush(OutputBuffer& out)
{
    bool computed = true;
    if (group_.Size() == 0)
        return computed;
    if (group_.Compute()) {
        for (std::size_t i = 0; i < group_.Size(); ++i)
            WriteComputed(i, out);
    } else {
        // When the joint computation fails, each row is tried singly, and only those that fail
        // again take the command.
        for (std::size_t i = 0; i < group_.Size(); ++i) {
            if (group_.ComputeRow(i)) {
                WriteComputed(i, out);
                continue;
            }
            groupFields_.clear();
            if (writesFields_)
                block_->FieldsOf(*groupRecords_[i], groupFields_);
            computed &= WriteByCommand(groupFields_, group_.Inductance(i), group_.Capacitance(i), out);
        }
    }
    group_.Clear();
    return computed;
}

// Writes the row of a computed row of the group: its two texts are its
// fields when it has no others.
void RowComputer::WriteComputed(std::size_t row, OutputBuffer& out)
{
    if (!writesFields_) {
        writer_.WriteRow({}, GroupRow{group_, row}, out);
    } else if (twoFields_[row]) {
        const std::string_view texts[] = {group_.Inductance(row), group_.Capacitance(row)};
        writer_.WriteRow(texts, GroupRow{group_, row, true}, out);
    } else {
        block_->FieldsOf(*groupRecords_[row], groupFields_);
        writer_.WriteRow(groupFields_, GroupRow{group_, row}, out);
    }
}

// Writes a row's line from the command with its checked steps. Returns
// whether the row computed.
bool RowComputer::WriteByCommand(std::span<const std::string_view> fields, std::string_view inductance,
                                 std::string_view capacitance, OutputBuffer& out)
{
    const ImpedanceResult result = ComputeImpedance(options_.command, inductance, capacitance, options_.separator);
    const std::string ohms = result.OhmsText();
    const std::string failure = FailureText(result);
    writer_.WriteRow(fields, ResultTexts{result.root, ohms, failure, result.zeroCapacitance}, out);
    return result.Computed();
}
