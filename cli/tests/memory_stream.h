#pragma once

// stdio streams over memory, for driving the batch without files: one reads
// a given text, the other collects what is written; each fails on request
// after a number of bytes.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

#include <sys/types.h>

inline constexpr std::size_t kNeverFails = static_cast<std::size_t>(-1);

// Reading gives `text`; once `failsAfter` bytes of it were read, the next
// read fails, and so does every later one, or with `failsOnce` the reads
// after it go on with the rest of the text (a device that reports an error
// and then delivers again). Throws std::runtime_error when the stream cannot
// be opened.
class MemoryInput {
public:
    explicit MemoryInput(std::string_view text, std::size_t failsAfter = kNeverFails, bool failsOnce = false)
        : text_(text), failsAfter_(std::min(failsAfter, text.size() + 1)), failsOnce_(failsOnce)
    {
        file_ = fopencookie(this, "r", {&Read, nullptr, nullptr, nullptr});
        if (file_ == nullptr)
            throw std::runtime_error("cannot open a memory stream");
    }
    ~MemoryInput() { std::fclose(file_); }
    MemoryInput(const MemoryInput&) = delete;
    MemoryInput& operator=(const MemoryInput&) = delete;

    std::FILE* File() const { return file_; }

private:
    static ssize_t Read(void* cookie, char* buffer, std::size_t size)
    {
        auto& self = *static_cast<MemoryInput*>(cookie);
        if (self.read_ == self.failsAfter_) {
            if (self.failsOnce_)
                self.failsAfter_ = self.text_.size() + 1;
            return -1;
        }
        const std::size_t count = std::min({size, self.text_.size() - self.read_, self.failsAfter_ - self.read_});
        std::memcpy(buffer, self.text_.data() + self.read_, count);
        self.read_ += count;
        return static_cast<ssize_t>(count);
    }

    std::string_view text_;
    std::size_t failsAfter_;  // past the end of the text: never
    bool failsOnce_;
    std::size_t read_ = 0;
    std::FILE* file_ = nullptr;
};

// Collects what is written; a write that would take it past `failsAfter`
// bytes fails and writes nothing. Unbuffered, so a failing write fails when
// it is made. Throws std::runtime_error when the stream cannot be opened.
class MemoryOutput {
public:
    explicit MemoryOutput(std::size_t failsAfter = kNeverFails) : failsAfter_(failsAfter)
    {
        file_ = fopencookie(this, "w", {nullptr, &Write, nullptr, nullptr});
        if (file_ == nullptr || std::setvbuf(file_, nullptr, _IONBF, 0) != 0)
            throw std::runtime_error("cannot open a memory stream");
    }
    ~MemoryOutput() { std::fclose(file_); }
    MemoryOutput(const MemoryOutput&) = delete;
    MemoryOutput& operator=(const MemoryOutput&) = delete;

    std::FILE* File() const { return file_; }
    const std::string& Written() const { return written_; }

private:
    static ssize_t Write(void* cookie, const char* buffer, std::size_t size)
    {
        auto& self = *static_cast<MemoryOutput*>(cookie);
        if (size > self.failsAfter_ - self.written_.size())
            return 0;  // an error
        self.written_.append(buffer, size);
        return static_cast<ssize_t>(size);
    }

    std::size_t failsAfter_;
    std::string written_;
    std::FILE* file_ = nullptr;
};
