#include "record_reader.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <sys/stat.h>

#include "stream_error.h"

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads up to `size` bytes: straight from the descriptor where there is one,
// so that a pipe hands over what it holds without waiting for more; else
// through the stream. Returns the count, 0 at the end; `error` is the errno
// value of a failure, after the bytes read before it, else 0.
std::size_t ReadSome(std::FILE* file, int descriptor, char* to, std::size_t size, int& error)
{
    error = 0;
#if !defined(_WIN32)
    if (descriptor >= 0) {
        for (;;) {
            const ssize_t count = read(descriptor, to, size);
            if (count >= 0)
                return static_cast<std::size_t>(count);
            if (errno != EINTR) {
                error = errno;
                return 0;
            }
        }
    }
#endif
    (void)descriptor;
    errno = 0;
    const std::size_t count = std::fread(to, 1, size, file);
    if (std::ferror(file))
        error = errno != 0 ? errno : EIO;  // a stream that fails without saying why
    return count;
}

// Whether a read of the descriptor would wait for its writer.
bool WouldWait(int descriptor)
{
#if !defined(_WIN32)
    pollfd poll_descriptor{descriptor, POLLIN, 0};
    return poll(&poll_descriptor, 1, 0) == 0;
#else
    (void)descriptor;
    return false;
#endif
}

}  // namespace

RecordReader::RecordReader(std::vector<BatchInput> inputs, char delimiter, bool header)
    : inputs_(std::move(inputs)), delimiter_(delimiter), header_wanted_(header)
{
}

RecordReader::~RecordReader() = default;

bool RecordReader::Read(RecordBlock& block)
{
    if (failure_)
        std::rethrow_exception(std::exchange(failure_, nullptr));
    block.records.clear();
    block.pausing = false;
    if (block.bytes.size() < carry_.size())
        block.bytes.resize(carry_.size());
    std::memcpy(block.bytes.data(), carry_.data(), carry_.size());
    block.size = carry_.size();
    recordStart_ = 0;
    scanned_ = carry_.size();
    carry_.clear();
    try {
        while (block.records.empty() || block.size < kReadBlock) {
            if (file_ == nullptr && !OpenNext())
                break;
            if (mayWait_ && !paused_ && WouldWait(descriptor_)) {
                block.pausing = paused_ = true;
                break;
            }
            // Up to the block's size, then on in reads of that size.
            const std::size_t wanted = block.size < kReadBlock ? kReadBlock - block.size : kReadBlock;
            if (block.bytes.size() < block.size + wanted)
                block.bytes.resize(block.size + wanted);
            int error = 0;
            const std::size_t count = ReadSome(file_, descriptor_, block.bytes.data() + block.size, wanted, error);
            paused_ = false;
            block.size += count;
            if (atStart_ && !DropByteOrderMark(block, count == 0 || error != 0))
                continue;
            Scan(block);
            if (error != 0)
                throw ReadFailure(input_->name, error);
            if (count == 0) {
                if (block.size > recordStart_ || overlong_)
                    EndRecord(block, EndOfLastRecord(block));
                CloseInput();
            }
        }
    } catch (...) {
        // The record that the failure cut off is dropped; the ones before it
        // are handed out, and the failure comes with the next call.
        block.size = recordStart_;
        CloseInput();
        next_ = inputs_.size();
        if (block.records.empty())
            throw;
        failure_ = std::current_exception();
        return true;
    }
    carry_.assign(block.bytes, recordStart_, block.size - recordStart_);
    block.size = recordStart_;
    return !block.records.empty() || block.pausing;
}

bool RecordReader::OpenNext()
{
    if (next_ == inputs_.size())
        return false;
    input_ = &inputs_[next_++];
    file_ = input_->file;
    if (file_ == nullptr) {
        opened_.reset(std::fopen(input_->name.c_str(), "rb"));
        if (!opened_)
            throw OpenFailure(input_->name, errno);
        file_ = opened_.get();
    }
    descriptor_ = fileno(file_);
    struct stat status;
    const bool known = descriptor_ >= 0 && fstat(descriptor_, &status) == 0;
    if (known && S_ISDIR(status.st_mode))
        throw input_->file == nullptr ? OpenFailure(input_->name, EISDIR) : ReadFailure(input_->name, EISDIR);
    mayWait_ = known && !S_ISREG(status.st_mode);
    atStart_ = true;
    headerPending_ = header_wanted_;
    endedAtCr_ = false;
    fieldStart_ = true;
    quoted_ = closingQuote_ = false;
    return true;
}

void RecordReader::CloseInput()
{
    opened_.reset();
    file_ = nullptr;
    input_ = nullptr;
    descriptor_ = -1;
    mayWait_ = false;
}

// Drops a byte order mark at the input's start, which is the record start.
// Returns false while too few bytes were read to tell.
bool RecordReader::DropByteOrderMark(RecordBlock& block, bool atEnd)
{
    const std::string_view start(block.bytes.data() + recordStart_, block.size - recordStart_);
    if (start.size() < kByteOrderMark.size() && kByteOrderMark.starts_with(start) && !atEnd)
        return false;
    if (start.starts_with(kByteOrderMark)) {
        std::memmove(block.bytes.data() + recordStart_, block.bytes.data() + recordStart_ + kByteOrderMark.size(),
                     start.size() - kByteOrderMark.size());
        block.size -= kByteOrderMark.size();
    }
    atStart_ = false;
    return true;
}

void RecordReader::Scan(RecordBlock& block)
{
    scanned_ = delimiter_ == '\t' ? ScanLines(block) : ScanCsv(block);
    if (block.size - recordStart_ > kMaxRecord) {
        overlong_ = true;
        block.size = recordStart_;
        scanned_ = recordStart_;
    }
}

// Ends the records whose line end lies in the bytes not yet scanned;
// returns where the scan stopped. The line being read (an input's header,
// or one that grew over reads) ends at the first LF; the whole lines after
// it, up to the last LF, are handed out as one run, which holds no long
// line (each lies within one read).
std::size_t RecordReader::ScanLines(RecordBlock& block)
{
    const char* const data = block.bytes.data();
    const std::size_t size = block.size;
    const void* const first = std::memchr(data + scanned_, '\n', size - scanned_);
    if (first == nullptr)
        return size;
    const std::size_t newline = static_cast<std::size_t>(static_cast<const char*>(first) - data);
    EndRecord(block, LineBefore(data + recordStart_, data + newline).size() + recordStart_);
    recordStart_ = newline + 1;
    std::size_t last = size;
    while (last > recordStart_ && data[last - 1] != '\n')
        --last;
    if (last > recordStart_) {
        block.records.push_back({recordStart_, last - recordStart_, Record::Kind::Lines});
        recordStart_ = last;
    }
    return size;
}

std::size_t RecordReader::ScanCsv(RecordBlock& block)
{
    const char* const data = block.bytes.data();
    std::size_t at = scanned_;
    for (; at < block.size; ++at) {
        const char c = data[at];
        if (endedAtCr_) {
            endedAtCr_ = false;
            if (c == '\n') {
                recordStart_ = at + 1;
                continue;
            }
        }
        if (quoted_) {
            if (c == '"') {
                quoted_ = false;
                closingQuote_ = true;
            }
            continue;
        }
        if (std::exchange(closingQuote_, false) && c == '"') {
            quoted_ = true;  // '""' within quotes
            continue;
        }
        if (c == '"' && fieldStart_) {
            quoted_ = true;
            fieldStart_ = false;
            continue;
        }
        fieldStart_ = c == delimiter_;
        if (c == '\n' || c == '\r') {
            endedAtCr_ = c == '\r';
            fieldStart_ = true;
            EndRecord(block, at);
            recordStart_ = at + 1;
        }
    }
    return at;
}

// Where the record at the input's end ends: a TAB line's last CR is
// dropped, as before an LF.
std::size_t RecordReader::EndOfLastRecord(const RecordBlock& block) const
{
    const bool cr = delimiter_ == '\t' && block.size > recordStart_ && block.bytes[block.size - 1] == '\r';
    return cr ? block.size - 1 : block.size;
}

// The record from recordStart_ to `end` is read whole.
void RecordReader::EndRecord(RecordBlock& block, std::size_t end)
{
    const bool overlong = overlong_ || end - recordStart_ > kMaxRecord;
    const Record record{recordStart_, overlong ? 0 : end - recordStart_,
                        overlong ? Record::Kind::Overlong : Record::Kind::One};
    overlong_ = false;
    if (record.size == 0 && !overlong && delimiter_ != '\t')
        return;  // a blank CSV line
    if (std::exchange(headerPending_, false)) {
        if (next_ == 1)
            header_.assign(block.bytes, record.start, record.size);
        return;
    }
    block.records.push_back(record);
}
