#include "block_rows.h"

#include <cstring>
#include <utility>

#include "impedance/arithmetic.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"

namespace {

// A layout's text longer than a fixed copy is written the slow way.
constexpr std::size_t kPiece = BlockRows::kPiece;
// The room for one line of a fast row: its result lines, or its layout's
// six texts, two short numbers, a root and an integer, with what the
// fixed copies and the number writer put beyond the line's end.
constexpr std::size_t kRowRoom = std::max(kMaxRowText + 1, 7 * kPiece + 2 * kMaxGroupText + 2 * kMaxNumberText);

std::optional<TwoFieldLayout> PieceLayout(const RowFormat& format)
{
    std::optional<TwoFieldLayout> layout = format.LayoutOfTwoFields();
    if (!layout)
        return layout;
    for (const std::string& text : layout->before)
        if (text.size() > kPiece)
            return std::nullopt;
    if (layout->end.size() > kPiece)
        return std::nullopt;
    return layout;
}

// The layout's six texts, each in kPiece bytes, and their sizes.
std::array<std::array<char, kPiece>, 6> PiecesOf(const std::optional<TwoFieldLayout>& layout,
                                                 std::array<std::size_t, 6>& sizes)
{
    std::array<std::array<char, kPiece>, 6> pieces{};
    for (std::size_t i = 0; layout && i < 6; ++i) {
        const std::string& text = i < 5 ? layout->before[i] : layout->end;
        std::memcpy(pieces[i].data(), text.data(), text.size());
        sizes[i] = text.size();
    }
    return pieces;
}

std::string_view FieldAt(const std::vector<std::string_view>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string_view();
}

}  // namespace

void OutputBuffer::Append(std::string_view text)
{
    std::memcpy(Room(text.size()), text.data(), text.size());
    used_ += text.size();
}

void OutputBuffer::Grow(std::size_t size)
{
    // By half its size, so that a block's long output is copied a few times
    // only; by a step at least.
    constexpr std::size_t kStep = 16 * 1024;
    capacity_ = std::max(size + kStep, capacity_ + capacity_ / 2);
    std::unique_ptr<char[]> grown(new char[capacity_]);
    if (used_ > 0)
        std::memcpy(grown.get(), bytes_.get(), used_);
    bytes_ = std::move(grown);
}

void OutputBuffer::Trim(std::size_t size)
{
    if (capacity_ > size) {
        bytes_.reset();
        capacity_ = 0;
    }
    used_ = 0;
}

BlockRows::BlockRows(const BatchOptions& options, const RowFormat& format)
    : options_(options),
      format_(format),
      layout_(PieceLayout(format)),
      pieces_(PiecesOf(layout_, pieceSizes_)),
      numbersAsTheyStand_(format.WritesAsItStands(std::string(kNumberCharacters) + options.separator)),
      group_(options.command, options.separator)
{
}

bool BlockRows::Write(const RecordBlock& block, OutputBuffer& out, const Drain& drain)
{
    // One floating-point environment for the block's rows, which start with
    // no fault flag raised.
    ArithmeticEnvironment environment;
    block_ = &block;
    bool allComputed = true;
    try {
        for (const Record& record : block.records) {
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
    // A long record's row leaves no large buffer behind.
    if (slow_.capacity() > kMaxRecord)
        std::string().swap(slow_);
    return allComputed;
}

// Writes the line of one record, or keeps the row for its group, whose
// rows are then written first. Returns whether the rows written now
// computed.
bool BlockRows::WriteRecord(const Record& record, OutputBuffer& out)
{
    if (record.Fault() != RecordFault::None) {
        Flush(out);
        block_->FieldsOf(record, fields_);
        WriteFault(record.Fault() == RecordFault::Overlong
                       ? std::string("the ") + (options_.delimiter == '\t' ? "line" : "record") + " is longer than " +
                           std::to_string(kMaxRecord) + " bytes."
                       : QuotingFaultMessage(record.Fault(), record.FaultField()),
                   out);
        return false;
    }
    std::string_view inductance, capacitance;
    bool twoFields = false;
    fields_.clear();
    if (options_.delimiter == '\t' && !options_.columns) {
        inductance = block_->Field(record, 0);
        capacitance = block_->AfterFirstField(record);
        twoFields = true;  // for a group's row, whose texts hold no TAB
    } else {
        block_->FieldsOf(record, fields_);
        if (options_.delimiter != '\t' &&
            std::all_of(fields_.begin(), fields_.end(), [](std::string_view field) { return field.empty(); })) {
            const bool computed = Flush(out);
            slow_.clear();
            format_.AppendRow({fields_, {}, {}, {}, {}}, slow_);
            out.Append(slow_);
            return computed;
        }
        const BatchOptions::Columns columns = options_.ColumnsInUse();
        inductance = FieldAt(fields_, columns.inductance);
        capacitance = FieldAt(fields_, columns.capacitance);
        twoFields = fields_.size() == 2 && columns.inductance == 0 && columns.capacitance == 1;
    }
    if (group_.Add(inductance, capacitance)) {
        groupRecords_[group_.Size() - 1] = &record;
        twoFields_[group_.Size() - 1] = twoFields;
        return !group_.Full() || Flush(out);
    }
    const bool computed = Flush(out);
    if (fields_.empty() && options_.output != OutputFormat::Lines)
        block_->FieldsOf(record, fields_);
    return WriteByCommand(fields_, inductance, capacitance, out) && computed;
}

// Writes the rows kept for their group. Returns whether they computed.
bool BlockRows::Flush(OutputBuffer& out)
{
    bool computed = true;
    if (group_.Size() == 0)
        return computed;
    if (!group_.Compute()) {
        for (std::size_t i = 0; i < group_.Size(); ++i) {
            if (group_.ComputeRow(i)) {
                WriteComputed(i, out);
                continue;
            }
            if (options_.output != OutputFormat::Lines)
                block_->FieldsOf(*groupRecords_[i], groupFields_);
            computed &= WriteByCommand(groupFields_, group_.Inductance(i), group_.Capacitance(i), out);
        }
    } else if (options_.output == OutputFormat::Lines) {
        out.Commit(group_.WriteLines(out.Room(group_.Size() * (kMaxRowText + 1))));
    } else {
        for (std::size_t i = 0; i < group_.Size(); ++i)
            WriteComputed(i, out);
    }
    group_.Clear();
    return computed;
}

// Writes the line of a computed row of the group.
void BlockRows::WriteComputed(std::size_t row, OutputBuffer& out)
{
    if (options_.output == OutputFormat::Lines) {
        char* const end = group_.WriteLine(row, out.Room(kRowRoom));
        *end = '\n';
        out.Commit(end + 1);
        return;
    }
    if (twoFields_[row] && layout_ && numbersAsTheyStand_) {
        WriteTwoFields(row, out);
        return;
    }
    block_->FieldsOf(*groupRecords_[row], groupFields_);
    char root[kMaxNumberText];
    char ohms[kMaxNumberText];
    const std::string_view rootText(root, static_cast<std::size_t>(group_.WriteRoot(row, root) - root));
    const std::string_view ohmsText(ohms, static_cast<std::size_t>(group_.WriteOhms(row, ohms) - ohms));
    slow_.clear();
    format_.AppendRow({groupFields_, {}, rootText, ohmsText, {}}, slow_);
    out.Append(slow_);
}

// Writes a row's line from the command with its checked steps. Returns
// whether the row computed.
bool BlockRows::WriteByCommand(std::span<const std::string_view> fields, std::string_view inductance,
                               std::string_view capacitance, OutputBuffer& out)
{
    const ImpedanceResult result = ComputeImpedance(options_.command, inductance, capacitance, options_.separator);
    const std::vector<std::string> lines = result.Lines();
    slow_.clear();
    format_.AppendRow({fields, lines, result.root, result.OhmsText(), FailureText(result), result.zeroCapacitance},
                      slow_);
    out.Append(slow_);
    return result.Computed();
}

// Writes the row of a record that is not computed, its fields in fields_.
void BlockRows::WriteFault(const std::string& message, OutputBuffer& out)
{
    slow_.clear();
    format_.AppendRow({fields_, {}, {}, {}, message}, slow_);
    out.Append(slow_);
}

// Writes the fields of a computed row of two fields straight into the
// buffer: its texts are short numbers, at most kMaxGroupText bytes each, so
// the line fits kRowRoom. The layout's texts are copied kPiece bytes at a
// time, a copy of fixed size, and the numbers written in place.
void BlockRows::WriteTwoFields(std::size_t row, OutputBuffer& out)
{
    char* p = out.Room(kRowRoom);
    const auto piece = [&p, this](std::size_t index) {
        std::memcpy(p, pieces_[index].data(), kPiece);
        p += pieceSizes_[index];
    };
    const auto put = [&p](std::string_view text) {
        std::memcpy(p, text.data(), text.size());
        p += text.size();
    };
    piece(0);
    put(group_.Inductance(row));
    piece(1);
    put(group_.Capacitance(row));
    piece(2);
    p = group_.WriteRoot(row, p);
    piece(3);
    p = group_.WriteOhms(row, p);
    piece(4);
    piece(5);
    out.Commit(p);
}
