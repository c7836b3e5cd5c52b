#include "batch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch_workers.h"
#include "impedance/arithmetic.h"
#include "impedance/batch_rows.h"
#include "impedance/decimal_separator.h"
#include "impedance/impedance.h"
#include "impedance/number_writing.h"
#include "table_text.h"
#include "visible_text.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// The rows written in memory at a time, in one floating-point environment.
constexpr std::size_t kMemoryStep = 16 * 1024;

// The size of a fixed copy, more than the longest text of a layout (18
// bytes).
constexpr std::size_t kPiece = 32;
// The room at a block's end for one line of a fast row: its result lines,
// or its fields, two short numbers, a root and an integer, and the
// layout's at most 80 bytes, with what the fixed copies and the number
// writer put beyond the line's end.
constexpr std::size_t kRowRoom =
    std::max(kMaxRowText + 1, 80 + 2 * kMaxGroupText + 2 * kMaxNumberLength + std::max(kPiece, kNumberTextOverrun));
// The room for a group of fast rows, which are written together.
constexpr std::size_t kGroupRoom = kGroupRows * kRowRoom;

// Hands out the lines of a stream one by one, reading it in blocks. A last
// line without its newline is a line too. A line is a view into the block,
// or into a buffer of its own when it runs past the block's end; it stays
// valid until the next call. Of a line longer than kMaxBatchLine bytes only
// the first kMaxBatchLine are kept, and the line is marked over-long. When
// reading fails, the lines that ended before the failure are handed out, the
// line it cut off is not (its row would compute a wrong text: "207\t68" of
// "207\t68.1"), and the next call throws.
class LineReader {
public:
    LineReader(std::FILE* input, const std::string& name) : input_(input), name_(name) {}

    // The next line, with a byte order mark at the start of the input
    // dropped. Returns false at the end of the input. Throws StreamError when
    // reading failed.
    bool Next(std::string_view& line, bool& overlong)
    {
        if (!NextLine(line, overlong))
            return false;
        if (first_ && line.starts_with(kByteOrderMark))
            line.remove_prefix(kByteOrderMark.size());
        first_ = false;
        return true;
    }

    // Hands over the bytes read and not yet handed out, for reading on from
    // the stream itself. After a failed read they end at a line's end and
    // `failure` is its message; else `failure` is empty. Call it after Next
    // handed out a line, which dropped the byte order mark; the reader is not
    // used after it.
    std::string_view TakeRest(std::string& failure)
    {
        failure = failure_;
        const std::string_view rest(block_ + position_, filled_ - position_);
        position_ = filled_;
        return rest;
    }

private:
    static constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

    bool NextLine(std::string_view& line, bool& overlong)
    {
        overlong = false;
        if (position_ == filled_ && !Refill())
            return false;
        const char* start = block_ + position_;
        std::size_t length = LengthToNewline(start, filled_ - position_);
        if (position_ + length < filled_) {
            line = std::string_view(start, length);
            position_ += length + 1;
            return true;
        }
        long_.assign(start, length);
        position_ = filled_;
        while (Refill()) {
            length = LengthToNewline(block_, filled_);
            if (long_.size() + length > kMaxBatchLine) {
                overlong = true;
                long_.clear();
            } else if (!overlong) {
                long_.append(block_, length);
            }
            if (length < filled_) {
                position_ = length + 1;
                break;
            }
            position_ = filled_;
        }
        line = long_;
        return true;
    }

    static std::size_t LengthToNewline(const char* start, std::size_t available)
    {
        const void* newline = std::memchr(start, '\n', available);
        return newline == nullptr ? available : static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    }

    // Reads the next block. After a failure the block ends at its last line
    // end, and the call that would read past it throws.
    bool Refill()
    {
        if (!failure_.empty())
            throw StreamError(failure_);
        filled_ = std::fread(block_, 1, sizeof block_, input_);
        position_ = 0;
        if (std::ferror(input_)) {
            const int error = errno;
            failure_ = "cannot read " + name_ + ": " + std::strerror(error);
            while (filled_ > 0 && block_[filled_ - 1] != '\n')
                --filled_;
            if (filled_ == 0)
                throw StreamError(failure_);
        }
        return filled_ > 0;
    }

    std::FILE* input_;
    const std::string& name_;
    char block_[kBlockSize];
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
    bool first_ = true;
    std::string long_;  // a line that runs past the block
    std::string failure_;  // the message of a failed read
};

// Writes `size` bytes to `output`. Throws StreamError when writing failed.
void WriteOut(std::FILE* output, const char* data, std::size_t size)
{
    if (std::fwrite(data, 1, size, output) != size)
        throw StreamError(std::string("cannot write stdout: ") + std::strerror(errno));
}

// The output in blocks: a row is written straight into the block. A writer
// to a stream writes the block out whenever it is full; throws StreamError
// when writing failed, and writes nothing more after that. A writer in memory
// keeps every line, extending its block, until TakeLines.
class BlockWriter {
public:
    // Writes to `output`; with none, keeps the lines in memory.
    explicit BlockWriter(std::FILE* output)
        : output_(output),
          block_(output == nullptr ? 0 : kBlockSize + kGroupRoom, '\0'),
          limit_(block_.empty() ? 0 : kBlockSize)
    {
    }

    // Room for a group of fast rows' lines (kGroupRoom bytes) at the end,
    // while the block is not Full.
    char* Room() { return block_.data() + used_; }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - block_.data()); }

    // Appends text of any length.
    void Append(std::string_view text)
    {
        if (used_ + text.size() > block_.size()) {
            if (output_ == nullptr) {
                block_.resize(used_ + text.size() + kGroupRoom);
            } else {
                Flush();
                if (text.size() > block_.size()) {
                    Write(text.data(), text.size());
                    return;
                }
            }
        }
        std::memcpy(block_.data() + used_, text.data(), text.size());
        used_ += text.size();
    }

    bool Full() const { return used_ >= limit_; }

    // Writes the block out, or in memory makes room for another block.
    void Flush()
    {
        if (output_ == nullptr) {
            // A block that comes back from the writer keeps its size, so
            // memory is not filled again. It grows in small steps: a
            // worker's block holds the output of a few thousand rows.
            limit_ = used_ + kMemoryStep;
            if (block_.size() < limit_ + kGroupRoom)
                block_.resize(limit_ + kGroupRoom);
            return;
        }
        const std::size_t used = used_;
        used_ = 0;
        Write(block_.data(), used);
    }

    // Sends everything written so far on its way, unless writing failed.
    void Finish()
    {
        if (failed_)
            return;
        Flush();
        if (std::fflush(output_) != 0)
            throw StreamError(std::string("cannot write stdout: ") + std::strerror(errno));
    }

    // In memory: hands the lines over, the first `size` bytes of `lines`,
    // and goes on empty in the memory `lines` held before. Never throws.
    void TakeLines(std::string& lines, std::size_t& size) noexcept
    {
        lines.swap(block_);
        size = used_;
        used_ = 0;
        limit_ = 0;
    }

private:
    void Write(const char* data, std::size_t size)
    {
        try {
            WriteOut(output_, data, size);
        } catch (const StreamError&) {
            failed_ = true;
            throw;
        }
    }

    std::FILE* output_;
    bool failed_ = false;
    std::string block_;  // kGroupRoom bytes past limit_
    std::size_t limit_;  // Full from here
    std::size_t used_ = 0;
};

// The two texts of a row.
struct RowTexts {
    std::string_view inductance;
    std::string_view capacitance;
};

// The position of the first TAB in `line`, or npos. A line of a few short
// numbers has its TAB among its first eight bytes, which are tested at once
// as one word, without a call.
//   "207\t68.1" -> 3   "1\t2" -> 1   "12345678\t9" -> 8
std::size_t FindTab(std::string_view line)
{
    constexpr std::size_t kWord = sizeof(std::uint64_t);
    if constexpr (std::endian::native == std::endian::little) {
        if (line.size() >= kWord) {
            std::uint64_t word;
            std::memcpy(&word, line.data(), kWord);
            // A TAB byte is zero here; the lowest byte marked is the first
            // zero byte (a false mark lies only above a true one).
            const std::uint64_t tabs = word ^ 0x0909090909090909;
            const std::uint64_t marks = (tabs - 0x0101010101010101) & ~tabs & 0x8080808080808080;
            if (marks != 0)
                return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
            return line.find('\t', kWord);
        }
    }
    return line.find('\t');
}

// Splits a line (its CR dropped) into the row's two texts by the delimiter
// and columns of `options`; `inductance` and `capacitance` hold a text that
// unquoting changed.
RowTexts SplitRow(std::string_view line, const BatchOptions& options, std::string& inductance, std::string& capacitance)
{
    if (options.delimiter == '\t' && !options.columns) {
        const std::size_t tab = FindTab(line);
        return {line.substr(0, tab), tab == std::string_view::npos ? std::string_view() : line.substr(tab + 1)};
    }
    const BatchOptions::Columns columns = options.columns.value_or(BatchOptions::Columns{0, 1});
    if (options.delimiter == '\t')
        return {TabField(line, columns.inductance), TabField(line, columns.capacitance)};
    return {CsvField(line, options.delimiter, columns.inductance, inductance),
            CsvField(line, options.delimiter, columns.capacitance, capacitance)};
}

// The fields of a row's outcome; the views point into the result lines or
// the failure.
struct RowResult {
    std::string_view root;
    std::string_view ohms;
    std::string_view error;
    bool computed = false;
};

// The last word of a result line, the number in it:
//   "Square Root: 55.1329989851134" -> "55.1329989851134"   "50" -> "50"
std::string_view LastWord(std::string_view line) { return line.substr(line.rfind(' ') + 1); }

// The outcome of a command from its result lines (none, one or two) and its
// failure. The first line holds the root, the second "... N Ohm"; a single
// line without a failure is the guarded command's "Error: Division by zero".
RowResult ResultOf(std::string_view first, std::string_view second, int count, const std::string* failure)
{
    RowResult result;
    if (failure != nullptr)
        result.error = *failure;
    if (count == 1 && failure == nullptr) {
        result.error = first.substr(first.find(": ") + 2);
        return result;
    }
    if (count >= 1)
        result.root = LastWord(first);
    if (count >= 2) {
        constexpr std::string_view kUnit = " Ohm";
        result.ohms = LastWord(second.substr(0, second.size() - (second.ends_with(kUnit) ? kUnit.size() : 0)));
    }
    result.computed = failure == nullptr && count == 2;
    return result;
}

// The texts around the five fields of a row in "tsv", "csv" or "json": one
// before each field, and one after the last, with the newline.
struct RowLayout {
    std::string before[5];
    std::string end;
};

char CsvDelimiter(const BatchOptions& options) { return options.delimiterGiven ? options.delimiter : ','; }

RowLayout LayoutOf(const BatchOptions& options)
{
    if (options.output == OutputFormat::Json)
        return {{"{\"inductance\":\"", "\",\"capacitance\":\"", "\",\"root\":\"", "\",\"ohms\":\"", "\",\"error\":\""},
                "\"}\n"};
    const std::string delimiter(1, options.output == OutputFormat::Tsv ? '\t' : CsvDelimiter(options));
    return {{"", delimiter, delimiter, delimiter, delimiter}, "\n"};
}

// The header row of "tsv" and "csv", with its newline.
std::string HeaderRow(const BatchOptions& options)
{
    const char* const kNames[] = {"inductance", "capacitance", "root", "ohms", "error"};
    const RowLayout layout = LayoutOf(options);
    std::string header;
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        header += layout.before[i] + kNames[i];
    return header + layout.end;
}

// Appends one field's text as the format writes it. A message is first made
// visible (visible_text.h), which "tsv" writes every field as.
void AppendField(const BatchOptions& options, std::string_view text, std::string& out)
{
    switch (options.output) {
    case OutputFormat::Tsv:
        AppendVisible(text, out);
        break;
    case OutputFormat::Csv:
        AppendCsvField(text, CsvDelimiter(options), out);
        break;
    case OutputFormat::Json:
        AppendJsonText(text, out);
        break;
    case OutputFormat::Lines:
        out += text;
        break;
    }
}

// Appends the line of a row in the format "tsv", "csv" or "json".
void AppendFieldsRow(const BatchOptions& options, const RowLayout& layout, const RowTexts& texts,
                     const RowResult& result, std::string& out)
{
    std::string error;
    AppendVisible(result.error, error);
    const std::string_view fields[] = {texts.inductance, texts.capacitance, result.root, result.ohms};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        out += layout.before[i];
        AppendField(options, fields[i], out);
    }
    out += layout.before[4];
    if (options.output == OutputFormat::Tsv)
        out += error;
    else
        AppendField(options, error, out);
    out += layout.end;
}

// Appends today's line of a row: the result lines joined by TAB, then
// "error: " and the failure.
void AppendResultLine(const TStrings& lines, const std::optional<std::string>& failure, std::string& out)
{
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            out += '\t';
        AppendVisible(lines.Get(i), out);
    }
    if (failure) {
        if (lines.Count() > 0)
            out += '\t';
        out += "error: ";
        AppendVisible(*failure, out);
    }
    out += '\n';
}

// Writes rows to a BlockWriter in the batch's format, reusing its buffers.
// Rows of short numbers wait in a group (batch_rows.h) and are written
// together when it is full, before any other row, and at Flush.
class RowWriter {
public:
    RowWriter(const BatchOptions& options, BlockWriter& writer)
        : options_(options),
          writer_(writer),
          layout_(LayoutOf(options)),
          pieces_(PiecesOf(layout_)),
          numbersAsTheyStand_(NumbersAsTheyStand()),
          group_(options.command == Command::Guarded ? Calculation::Guarded : Calculation::Strict)
    {
    }

    // Writes the output line of one input line, or keeps the row for its
    // group, whose rows are then written first. Returns whether the rows
    // written now computed.
    bool Write(std::string_view line, bool overlong)
    {
        if (overlong) {
            const bool computed = Flush();
            return WriteUnread() && computed;
        }
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const RowTexts texts = SplitRow(line, options_, inductance_, capacitance_);
        if (group_.Add(texts.inductance, texts.capacitance))
            return !group_.Full() || Flush();
        const bool computed = Flush();
        return WriteByCommand(texts) && computed;
    }

    // Writes the rows kept for their group. Returns whether they computed.
    // Call it before the ArithmeticEnvironment of the rows written ends.
    bool Flush()
    {
        bool computed = true;
        if (!group_.Compute()) {
            for (std::size_t i = 0; i < group_.Size(); ++i) {
                if (group_.ComputeRow(i))
                    WriteComputed(i);
                else
                    computed &= WriteByCommand({group_.Inductance(i), group_.Capacitance(i)});
            }
        } else if (options_.output == OutputFormat::Lines) {
            writer_.Commit(group_.WriteLines(writer_.Room()));
        } else {
            for (std::size_t i = 0; i < group_.Size(); ++i)
                WriteComputed(i);
        }
        group_.Clear();
        return computed;
    }

private:
    // Writes the line of a computed row of the group.
    void WriteComputed(std::size_t row)
    {
        if (options_.output == OutputFormat::Lines) {
            char* const end = group_.WriteLine(row, writer_.Room());
            *end = '\n';
            writer_.Commit(end + 1);
            return;
        }
        const RowTexts texts{group_.Inductance(row), group_.Capacitance(row)};
        if (numbersAsTheyStand_) {
            WriteFastFields(texts, row);
            return;
        }
        char root[kMaxNumberText];
        char ohms[kMaxNumberText];
        RowResult result;
        result.root = std::string_view(root, static_cast<std::size_t>(group_.WriteRoot(row, root) - root));
        result.ohms = std::string_view(ohms, static_cast<std::size_t>(group_.WriteOhms(row, ohms) - ohms));
        result.computed = true;
        slow_.clear();
        AppendFieldsRow(options_, layout_, texts, result, slow_);
        writer_.Append(slow_);
    }

    // Writes a row's line from the command with its checked steps. Returns
    // whether the row computed.
    bool WriteByCommand(const RowTexts& texts)
    {
        slow_.clear();
        const std::optional<std::string> failure =
            RunCommand(options_.command, texts.inductance, texts.capacitance, lines_);
        first_ = lines_.Count() > 0 ? lines_.Get(0) : "";
        second_ = lines_.Count() > 1 ? lines_.Get(1) : "";
        const RowResult result = ResultOf(first_, second_, lines_.Count(), failure ? &*failure : nullptr);
        if (options_.output == OutputFormat::Lines)
            AppendResultLine(lines_, failure, slow_);
        else
            AppendFieldsRow(options_, layout_, texts, result, slow_);
        writer_.Append(slow_);
        return result.computed;
    }

    // Whether the texts of a fast row, which hold nothing but spaces,
    // digits, signs, "E", "e" and the separator, go out as they stand in this
    // format.
    bool NumbersAsTheyStand() const
    {
        std::string written;
        const std::string number = " +-0123456789Ee" + DecimalSeparator();
        AppendField(options_, number, written);
        return written == number;
    }

    // Writes the fields of a computed row of the group straight into the
    // block: its texts are short numbers, at most kMaxGroupText bytes
    // each, so the line fits the room at the block's end. The layout's texts
    // are copied kPiece bytes at a time, a copy of fixed size, and the
    // numbers written in place; the block has room for what lies beyond.
    void WriteFastFields(const RowTexts& texts, std::size_t row)
    {
        char* p = writer_.Room();
        const auto piece = [&p](const char* text, std::size_t size) {
            std::memcpy(p, text, kPiece);
            p += size;
        };
        const auto put = [&p](std::string_view text) {
            std::memcpy(p, text.data(), text.size());
            p += text.size();
        };
        piece(pieces_[0].data(), layout_.before[0].size());
        put(texts.inductance);
        piece(pieces_[1].data(), layout_.before[1].size());
        put(texts.capacitance);
        piece(pieces_[2].data(), layout_.before[2].size());
        p = group_.WriteRoot(row, p);
        piece(pieces_[3].data(), layout_.before[3].size());
        p = group_.WriteOhms(row, p);
        piece(pieces_[4].data(), layout_.before[4].size());
        piece(pieces_[5].data(), layout_.end.size());
        writer_.Commit(p);
    }

    // The layout's texts, each in kPiece bytes.
    static std::array<std::array<char, kPiece>, 6> PiecesOf(const RowLayout& layout)
    {
        std::array<std::array<char, kPiece>, 6> pieces{};
        for (std::size_t i = 0; i < 6; ++i) {
            const std::string& text = i < 5 ? layout.before[i] : layout.end;
            std::memcpy(pieces[i].data(), text.data(), std::min(text.size(), kPiece));
        }
        return pieces;
    }

    bool WriteUnread()
    {
        const std::string message = "the line is longer than " + std::to_string(kMaxBatchLine) + " bytes.";
        slow_.clear();
        if (options_.output == OutputFormat::Lines)
            slow_ = "error: " + message + "\n";
        else
            AppendFieldsRow(options_, layout_, {}, RowResult{{}, {}, message}, slow_);
        writer_.Append(slow_);
        return false;
    }

    const BatchOptions& options_;
    BlockWriter& writer_;
    const RowLayout layout_;
    const std::array<std::array<char, kPiece>, 6> pieces_;
    const bool numbersAsTheyStand_;
    RowGroup group_;  // rows of short numbers waiting to be written together
    TStringList lines_;
    std::string inductance_, capacitance_;  // texts that unquoting changed
    std::string first_, second_;  // result lines of the command
    std::string slow_;  // a row's line that is not a fast one
};

// Writes the rows of `lines` (a LineReader, or the BlockLines of a worker)
// to `writer` block by block; with `oneBlock`, only until one block of
// output is full. Returns whether every row written computed; `more` says
// whether lines are left.
template <typename Lines>
bool WriteLines(Lines& lines, RowWriter& rows, BlockWriter& writer, bool oneBlock, bool& more)
{
    std::string_view line;
    bool overlong = false;
    bool allComputed = true;
    more = true;
    while (more) {
        {
            // One floating-point environment for a block of rows, which
            // start with no fault flag raised.
            ArithmeticEnvironment environment;
            try {
                while (!writer.Full() && (more = lines.Next(line, overlong)))
                    allComputed &= rows.Write(line, overlong);
            } catch (...) {
                // The rows read before a failed read or an exhausted memory.
                rows.Flush();
                throw;
            }
            allComputed &= rows.Flush();
        }
        writer.Flush();
        if (oneBlock)
            break;
    }
    return allComputed;
}

// Skips the first line of an input when the options say it is a header.
// Returns false when nothing follows it.
bool SkipHeader(const BatchOptions& options, LineReader& reader)
{
    std::string_view line;
    bool overlong = false;
    return !options.header || reader.Next(line, overlong);
}

// The lines of a RowBlock one by one, as a LineReader hands them out.
class BlockLines {
public:
    explicit BlockLines(const RowBlock& block) : block_(block) {}

    bool Next(std::string_view& line, bool& overlong)
    {
        if (position_ == block_.inputSize)
            return false;
        overlong = next_ < block_.overlong.size() && block_.overlong[next_] == position_;
        next_ += overlong ? 1 : 0;
        const char* const start = block_.input.data() + position_;
        const auto* const newline = static_cast<const char*>(std::memchr(start, '\n', block_.inputSize - position_));
        line = std::string_view(start, static_cast<std::size_t>(newline - start));
        position_ += line.size() + 1;
        return true;
    }

private:
    const RowBlock& block_;
    std::size_t position_ = 0;
    std::size_t next_ = 0;  // the next of block_.overlong
};

// The input of a block for a thread: the whole lines of this many bytes,
// read in one go (a 1,000,000-row batch takes about four hundred blocks). A
// small block's lines and output stay in the core's cache until they are
// written: blocks of 300 KiB took a quarter more processor time.
constexpr std::size_t kReadBlock = 32 * 1024;
// Only a line that grows past a read can be over-long.
static_assert(kReadBlock <= kMaxBatchLine);

// Reads the rest of a batch's lines into blocks, from where a LineReader
// stopped on and then the inputs after it, straight from the streams in
// large reads: a block holds the very lines that LineReaders would hand out,
// over-long lines marked as such, each input's byte order mark and header
// dropped. A partial line at a block's end is carried over to the next. Of a
// line that reading failed in, nothing is kept, and the next Read throws
// the failure.
class BlockReader {
public:
    // Goes on from `reader`, which reads `input`, then reads `rest`.
    BlockReader(const BatchOptions& options, LineReader& reader, const BatchInput& input,
                std::span<const BatchInput> rest)
        : options_(options), reader_(&reader), input_(&input), inputs_(rest)
    {
    }

    // Fills the block with the next lines: the whole lines of what is
    // carried over and kReadBlock bytes more, or the first line when it is
    // longer, or those left. Returns false when no line is left. Throws
    // StreamError when reading failed, std::bad_alloc when memory ran out:
    // the block then holds the whole lines read before.
    bool Read(RowBlock& block)
    {
        block.inputSize = 0;
        Append(block, carry_);
        carry_.clear();
        std::size_t lineStart = 0;  // the bytes before it are whole lines
        try {
            if (reader_ != nullptr)
                TakeRest(*reader_, block, lineStart);
            // A full block ends at its last whole line; a line longer than
            // the block is read on to its end.
            while ((block.inputSize < kReadBlock || lineStart == 0) && failure_.empty()) {
                if (file_ != nullptr)
                    ReadOn(block, lineStart);
                else if (!OpenNext(block, lineStart))
                    break;
            }
        } catch (...) {
            block.inputSize = lineStart;
            throw;
        }
        carry_.assign(block.input, lineStart, block.inputSize - lineStart);
        block.inputSize = lineStart;
        if (!failure_.empty() && lineStart == 0)
            throw StreamError(failure_);
        return lineStart > 0;
    }

private:
    static void Append(RowBlock& block, std::string_view bytes)
    {
        if (block.input.size() < block.inputSize + bytes.size())
            block.input.resize(block.inputSize + bytes.size());
        std::memcpy(block.input.data() + block.inputSize, bytes.data(), bytes.size());
        block.inputSize += bytes.size();
    }

    // Moves `lineStart` past the last line end in the block from `from` on.
    static void PassLines(const RowBlock& block, std::size_t from, std::size_t& lineStart)
    {
        const std::string_view bytes(block.input.data() + from, block.inputSize - from);
        const std::size_t newline = bytes.rfind('\n');
        if (newline != std::string_view::npos)
            lineStart = from + newline + 1;
    }

    // Takes over what `reader` read and did not hand out; from here on, the
    // stream is read directly.
    void TakeRest(LineReader& reader, RowBlock& block, std::size_t& lineStart)
    {
        const std::size_t from = block.inputSize;
        Append(block, reader.TakeRest(failure_));
        PassLines(block, from, lineStart);
        reader_ = nullptr;
        file_ = input_->file;
    }

    // Opens the next input, drops its header and hands its first line to the
    // block, through a LineReader, which drops the byte order mark. Returns
    // false when no input is left.
    bool OpenNext(RowBlock& block, std::size_t& lineStart)
    {
        if (inputs_.empty())
            return false;
        input_ = &inputs_.front();
        inputs_ = inputs_.subspan(1);
        opened_ = std::make_unique<LineReader>(input_->file, input_->name);
        std::string_view line;
        bool overlong = false;
        if (!SkipHeader(options_, *opened_) || !opened_->Next(line, overlong))
            return true;
        if (overlong)
            block.overlong.push_back(block.inputSize);
        else
            Append(block, line);
        Append(block, "\n");
        lineStart = block.inputSize;
        TakeRest(*opened_, block, lineStart);
        return true;
    }

    // Reads on from the stream into the block.
    void ReadOn(RowBlock& block, std::size_t& lineStart)
    {
        // Reads of the same size, which a stream can hand over without a
        // copy; one more byte for the newline of a last line without one.
        const std::size_t from = block.inputSize;
        if (block.input.size() < from + kReadBlock + 1)
            block.input.resize(from + kReadBlock + 1);
        block.inputSize += std::fread(block.input.data() + from, 1, kReadBlock, file_);
        Took(block, lineStart, from, block.inputSize - from < kReadBlock);
    }

    // Takes in the bytes of the block from `from` on, just read; `stoppedShort`:
    // the read stopped short, at the input's end or at a failure.
    void Took(RowBlock& block, std::size_t& lineStart, std::size_t from, bool stoppedShort)
    {
        std::size_t& size = block.inputSize;
        char* const data = block.input.data();
        if (std::ferror(file_))
            failure_ = "cannot read " + input_->name + ": " + std::strerror(errno);
        if (const void* const newline = std::memchr(data + from, '\n', size - from)) {
            // The line that ends here may have grown past the longest line.
            if (static_cast<std::size_t>(static_cast<const char*>(newline) - (data + lineStart)) > kMaxBatchLine)
                block.overlong.push_back(lineStart);
            PassLines(block, from, lineStart);
        }
        if (!failure_.empty()) {
            size = lineStart;  // the line the failure cut off
        } else if (stoppedShort) {
            // The input's end ends its last line.
            if (size > lineStart) {
                if (size - lineStart > kMaxBatchLine)
                    block.overlong.push_back(lineStart);
                data[size++] = '\n';
                lineStart = size;
            }
            file_ = nullptr;
            opened_.reset();
        } else if (size - lineStart > kMaxBatchLine) {
            SkipLongLine(block, lineStart);
        }
    }

    // Reads past the rest of the over-long line at `lineStart`, which stays
    // in the block as an empty line, marked over-long; the line that a
    // failure cuts off is dropped.
    void SkipLongLine(RowBlock& block, std::size_t& lineStart)
    {
        char* const line = block.input.data() + lineStart;
        std::size_t count = kReadBlock;
        const char* newline = nullptr;
        while (newline == nullptr && count == kReadBlock && !std::ferror(file_)) {
            count = std::fread(line, 1, kReadBlock, file_);
            newline = static_cast<const char*>(std::memchr(line, '\n', count));
        }
        if (newline != nullptr || !std::ferror(file_)) {
            block.overlong.push_back(lineStart);
            const std::size_t rest = newline == nullptr ? 0 : count - static_cast<std::size_t>(newline - line);
            if (newline != nullptr)
                std::memmove(line, newline, rest);
            line[0] = '\n';
            block.inputSize = lineStart + std::max<std::size_t>(rest, 1);
        } else {
            block.inputSize = lineStart;
        }
        Took(block, lineStart, lineStart, count < kReadBlock);
    }

    const BatchOptions& options_;
    LineReader* reader_;  // the reader to take over, until its rest is taken
    const BatchInput* input_;  // the input read
    std::span<const BatchInput> inputs_;  // the inputs after it
    std::unique_ptr<LineReader> opened_;  // the reader of an input opened here
    std::FILE* file_ = nullptr;  // the stream read on, none between inputs
    std::string carry_;  // the partial line at the last block's end
    std::string failure_;  // the message of a failed read
};

// The rest of the batch, from `reader` (which reads `input`) on, and then
// `rest`, on the options' jobs, the output written to `writer` in order.
// Returns whether every row computed, or nothing when no thread could start.
std::optional<bool> WriteRowsOnWorkers(const BatchOptions& options, LineReader& reader, const BatchInput& input,
                                       std::span<const BatchInput> rest, BlockWriter& writer)
{
    BlockReader blocks(options, reader, input, rest);
    const auto makeCompute = [&options]() -> OrderedWorkers::Compute {
        struct Worker {
            explicit Worker(const BatchOptions& options) : rows(options, writer) {}
            BlockWriter writer{nullptr};
            RowWriter rows;
        };
        const auto worker = std::make_shared<Worker>(options);
        return [worker](RowBlock& block) {
            // The rows go into the block's own memory, which keeps its size
            // from the block's last use.
            worker->writer.TakeLines(block.written, block.writtenSize);
            BlockLines lines(block);
            try {
                bool more = true;
                block.allComputed = WriteLines(lines, worker->rows, worker->writer, false, more);
            } catch (...) {
                worker->writer.TakeLines(block.written, block.writtenSize);
                throw;
            }
            worker->writer.TakeLines(block.written, block.writtenSize);
        };
    };
    return OrderedWorkers::Run(
        options.jobs, [&blocks](RowBlock& block) { return blocks.Read(block); }, makeCompute,
        [&writer](std::string_view lines) { writer.Append(lines); });
}

}  // namespace

bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output)
{
    BlockWriter writer(output);
    bool allComputed = true;
    try {
        if (options.output == OutputFormat::Tsv || options.output == OutputFormat::Csv)
            writer.Append(HeaderRow(options));
        // The first block of output is computed here; other threads start only
        // when more rows follow it, so a short batch starts no thread.
        bool tryWorkers = options.jobs > 1;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            LineReader reader(inputs[i].file, inputs[i].name);
            RowWriter rows(options, writer);
            bool more = SkipHeader(options, reader);
            if (more)
                allComputed &= WriteLines(reader, rows, writer, tryWorkers, more);
            if (more && tryWorkers) {
                const std::span<const BatchInput> rest = std::span(inputs).subspan(i + 1);
                if (const std::optional<bool> onWorkers =
                        WriteRowsOnWorkers(options, reader, inputs[i], rest, writer)) {
                    allComputed &= *onWorkers;
                    break;
                }
                tryWorkers = false;
            }
            if (more)
                allComputed &= WriteLines(reader, rows, writer, false, more);
        }
    } catch (...) {
        // A failed read or an exhausted memory ends the batch, but the rows
        // finished before it are still written.
        writer.Finish();
        throw;
    }
    writer.Finish();
    return allComputed;
}
