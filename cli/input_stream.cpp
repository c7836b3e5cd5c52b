#include "input_stream.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include <sys/stat.h>

#include "stream_error.h"

#if !defined(_WIN32)
#include <poll.h>
#include <unistd.h>
#endif

namespace {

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

InputStream::InputStream(std::vector<BatchInput> inputs) : inputs_(std::move(inputs)), buffer_(kBufferSize, '\0') {}

InputStream::~InputStream() = default;

InputStream::Event InputStream::Next(std::string_view& bytes, std::size_t most)
{
    bytes = {};
    try {
        if (used_ == filled_) {
            if (failed_ != 0)
                throw ReadFailure(input_->name, failed_);
            if (file_ == nullptr) {
                if (next_ == inputs_.size())
                    return Event::End;
                OpenNext();
            }
            if (mayWait_ && !paused_ && WouldWait(descriptor_)) {
                paused_ = true;
                return Event::Pause;
            }
            paused_ = false;
            int error = 0;
            used_ = 0;
            filled_ = ReadSome(file_, descriptor_, buffer_.data(), buffer_.size(), error);
            if (error != 0 && filled_ == 0)
                throw ReadFailure(input_->name, error);
            failed_ = error;  // said after the bytes read before it
            if (filled_ == 0) {
                Close();
                return Event::InputEnd;
            }
        }
        bytes = std::string_view(buffer_.data() + used_, std::min(most, filled_ - used_));
        used_ += bytes.size();
        return Event::Bytes;
    } catch (...) {
        Close();
        next_ = inputs_.size();
        throw;
    }
}

void InputStream::OpenNext()
{
    input_ = &inputs_[next_++];
    name_ = input_->name;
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
    paused_ = false;
}

void InputStream::Close()
{
    opened_.reset();
    file_ = nullptr;
    input_ = nullptr;
    descriptor_ = -1;
    mayWait_ = false;
    failed_ = 0;
    used_ = filled_ = 0;
}
