#include "batch.h"

#include <cstring>
#include <string>
#include <string_view>

#include "impedance/arithmetic.h"
#include "impedance/impedance.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Hands out the lines of a stream one by one, reading it in blocks. A last
// line without its newline is a line too. A line is a view into the block,
// or into a buffer of its own when it runs past the block's end; it stays
// valid until the next call.
class LineReader {
public:
    explicit LineReader(std::FILE* input) : input_(input) {}

    // Returns false at the end of the input or on a read error (Failed()).
    bool Next(std::string_view& line)
    {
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
            long_.append(block_, length);
            if (length < filled_) {
                position_ = length + 1;
                break;
            }
            position_ = filled_;
        }
        line = long_;
        return true;
    }

    bool Failed() const { return std::ferror(input_) != 0; }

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
        return filled_ > 0;
    }

    std::FILE* input_;
    char block_[kBlockSize];
    std::size_t filled_ = 0;
    std::size_t position_ = 0;
    std::string long_;  // a line that runs past the block
};

// Appends a field with the bytes that would break a tab-separated line
// written as escapes: TAB "\t", CR "\r", LF "\n", NUL "\0", "\" "\\".
//   "'207\t68.1' is not..." -> "'207\\t68.1' is not..."
void AppendField(std::string_view field, std::string& out)
{
    for (const char c : field) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\0':
            out += "\\0";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
}

void AppendResultLine(const TStrings& lines, const std::optional<std::string>& failure, std::string& out)
{
    for (int i = 0; i < lines.Count(); ++i) {
        if (i > 0)
            out += '\t';
        AppendField(lines.Get(i), out);
    }
    if (failure) {
        if (lines.Count() > 0)
            out += '\t';
        out += "error: ";
        AppendField(*failure, out);
    }
    out += '\n';
}

// The output stream in blocks: a row is written straight into the block,
// which goes out whenever it is full.
class BlockWriter {
public:
    explicit BlockWriter(std::FILE* output) : output_(output) {}

    // Room for one row line (kMaxRowText bytes and its newline) at the end.
    char* Room() { return block_ + used_; }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - block_); }

    // Appends text of any length. Returns false when writing failed.
    bool Append(std::string_view text)
    {
        if (used_ + text.size() > sizeof block_) {
            if (!Flush())
                return false;
            if (text.size() > sizeof block_)
                return std::fwrite(text.data(), 1, text.size(), output_) == text.size();
        }
        std::memcpy(block_ + used_, text.data(), text.size());
        used_ += text.size();
        return true;
    }

    bool Full() const { return used_ >= kBlockSize; }

    bool Flush()
    {
        const bool written = std::fwrite(block_, 1, used_, output_) == used_;
        used_ = 0;
        return written;
    }

private:
    std::FILE* output_;
    char block_[kBlockSize + kMaxRowText + 1];
    std::size_t used_ = 0;
};

// Writes the output line of one input line: the row's own fast run where
// it can, else the command with its checked steps. Returns false when
// writing failed.
bool WriteRow(Command command, std::string_view text, TStrings& lines, std::string& slow, BlockWriter& writer)
{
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
    AppendResultLine(lines, RunCommand(command, inductance, capacitance, lines), slow);
    return writer.Append(slow);
}

}  // namespace

bool RunBatch(Command command, std::FILE* input, std::FILE* output)
{
    LineReader reader(input);
    BlockWriter writer(output);
    TStringList lines;
    std::string slow;
    std::string_view line;
    bool more = true;
    while (more) {
        {
            // One floating-point environment for a block of rows, which
            // start with no fault flag raised.
            ArithmeticEnvironment environment;
            arithmetic::ClearFaults();
            while (!writer.Full() && (more = reader.Next(line)))
                if (!WriteRow(command, line, lines, slow, writer))
                    return false;
        }
        if (!writer.Flush())
            return false;
    }
    return !reader.Failed() && std::fflush(output) == 0;
}
