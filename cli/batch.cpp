#include "batch.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/impedance.h"
#include "visible_text.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Hands out the lines of a stream one by one, reading it in blocks. A last
// line without its newline is a line too. A line is a view into the block,
// or into a buffer of its own when it runs past the block's end; it stays
// valid until the next call. Of a line longer than kMaxBatchLine bytes only
// the first kMaxBatchLine are kept, and the line is marked over-long.
class LineReader {
public:
    LineReader(std::FILE* input, const std::string& name) : input_(input), name_(name) {}

    // Returns false at the end of the input. Throws StreamError when reading
    // failed.
    bool Next(std::string_view& line, bool& overlong)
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

private:
    static std::size_t LengthToNewline(const char* start, std::size_t available)
    {
        const void* newline = std::memchr(start, '\n', available);
        return newline == nullptr ? available : static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    }

    bool Refill()
    {
        filled_ = std::fread(block_, 1, sizeof block_, input_);
        position_ = 0;
        if (filled_ == 0 && std::ferror(input_))
            throw StreamError("cannot read " + name_ + ": " + std::strerror(errno));
        return filled_ > 0;
    }

    std::FILE* input_;
    const std::string& name_;
    char block_[kBlockSize];
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
    std::string long_;  // a line that runs past the block
};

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

// The output stream in blocks: a row is written straight into the block,
// which goes out whenever it is full. Throws StreamError when writing
// failed.
class BlockWriter {
public:
    explicit BlockWriter(std::FILE* output) : output_(output) {}

    // Room for one row line (kMaxRowText bytes and its newline) at the end.
    char* Room() { return block_ + used_; }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - block_); }

    // Appends text of any length.
    void Append(std::string_view text)
    {
        if (used_ + text.size() > sizeof block_) {
            Flush();
            if (text.size() > sizeof block_) {
                Write(text.data(), text.size());
                return;
            }
        }
        std::memcpy(block_ + used_, text.data(), text.size());
        used_ += text.size();
    }

    bool Full() const { return used_ >= kBlockSize; }

    void Flush()
    {
        const std::size_t used = used_;
        used_ = 0;
        Write(block_, used);
    }

    // Sends everything written so far on its way.
    void Finish()
    {
        Flush();
        if (std::fflush(output_) != 0)
            throw StreamError(std::string("cannot write stdout: ") + std::strerror(errno));
    }

private:
    void Write(const char* data, std::size_t size)
    {
        if (std::fwrite(data, 1, size, output_) != size)
            throw StreamError(std::string("cannot write stdout: ") + std::strerror(errno));
    }

    std::FILE* output_;
    char block_[kBlockSize + kMaxRowText + 1];
    std::size_t used_ = 0;
};

// Writes the output line of one input line: the row's own fast run where
// it can, else the command with its checked steps. Returns whether the row
// computed.
bool WriteRow(Command command, std::string_view text, bool overlong, TStrings& lines, std::string& slow,
              BlockWriter& writer)
{
    if (overlong) {
        writer.Append("error: the line is longer than " + std::to_string(kMaxBatchLine) + " bytes.\n");
        return false;
    }
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    const std::size_t tab = text.find('\t');
    const std::string_view inductance = text.substr(0, tab);
    const std::string_view capacitance = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
    char* const room = writer.Room();
    char* const end = command == Command::Guarded ? WriteImpedanceGuardedRow(inductance, capacitance, room)
                                                  : WriteImpedanceRow(inductance, capacitance, room);
    if (end != nullptr) {
        *end = '\n';
        writer.Commit(end + 1);
        return true;
    }
    slow.clear();
    const std::optional<std::string> failure = RunCommand(command, inductance, capacitance, lines);
    AppendResultLine(lines, failure, slow);
    writer.Append(slow);
    return !failure;
}

// Writes the lines of one input's rows. Returns whether every row computed.
bool WriteRows(const BatchOptions& options, const BatchInput& input, BlockWriter& writer)
{
    LineReader reader(input.file, input.name);
    TStringList lines;
    std::string slow;
    std::string_view line;
    bool overlong = false;
    bool allComputed = true;
    bool more = true;
    while (more) {
        {
            // One floating-point environment for a block of rows, which
            // start with no fault flag raised.
            ArithmeticEnvironment environment;
            arithmetic::ClearFaults();
            while (!writer.Full() && (more = reader.Next(line, overlong)))
                allComputed &= WriteRow(options.command, line, overlong, lines, slow, writer);
        }
        writer.Flush();
    }
    return allComputed;
}

}  // namespace

bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output)
{
    BlockWriter writer(output);
    bool allComputed = true;
    try {
        for (const BatchInput& input : inputs)
            allComputed &= WriteRows(options, input, writer);
    } catch (const std::bad_alloc&) {
        writer.Finish();
        throw;
    }
    writer.Finish();
    return allComputed;
}
