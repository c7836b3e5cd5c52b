#include "batch.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

// Hands out the lines of a stream one by one, reading it in blocks. A last
// line without its newline is a line too.
class LineReader {
public:
    explicit LineReader(std::FILE* input) : input_(input) {}

    // Returns false at the end of the input or on a read error (Failed()).
    bool Next(std::string& line)
    {
        line.clear();
        for (;;) {
            if (position_ == filled_ && !Refill())
                return !line.empty();
            const char* start = block_ + position_;
            const std::size_t available = filled_ - position_;
            const void* newline = std::memchr(start, '\n', available);
            if (newline != nullptr) {
                const std::size_t length = static_cast<const char*>(newline) - start;
                line.append(start, length);
                position_ += length + 1;
                return true;
            }
            line.append(start, available);
            position_ = filled_;
        }
    }

    bool Failed() const { return std::ferror(input_) != 0; }

private:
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

bool Flush(std::string& out, std::FILE* output)
{
    const bool written = std::fwrite(out.data(), 1, out.size(), output) == out.size();
    out.clear();
    return written;
}

}  // namespace

bool RunBatch(Command command, std::FILE* input, std::FILE* output)
{
    LineReader reader(input);
    TStringList lines;
    std::string line;
    std::string out;
    out.reserve(kBlockSize * 2);

    while (reader.Next(line)) {
        std::string_view text = line;
        if (!text.empty() && text.back() == '\r')
            text.remove_suffix(1);
        const std::size_t tab = text.find('\t');
        const std::string_view inductance = text.substr(0, tab);
        const std::string_view capacitance = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);

        AppendResultLine(lines, RunCommand(command, inductance, capacitance, lines), out);
        if (out.size() >= kBlockSize && !Flush(out, output))
            return false;
    }
    return !reader.Failed() && Flush(out, output) && std::fflush(output) == 0;
}
