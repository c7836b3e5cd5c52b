#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One input of a batch: an open stream (stdin, or one a caller made), or
// none, and then the file `name`, opened when the batch reaches it and
// closed after it. `name` is what messages call it ("stdin", or a path).
struct BatchInput {
    std::FILE* file;
    std::string name;
};

// The bytes of a batch's inputs, one input after another, each opened only
// when the one before it ended. A pipe or terminal that has nothing to read
// at once is said once before the read that waits for it, so that the
// caller can write what it has. It knows nothing of records.
class InputStream {
public:
    explicit InputStream(std::vector<BatchInput> inputs);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    enum class Event {
        Bytes,  // `bytes` holds the next bytes of the input being read
        Pause,  // it has nothing to read at once: the next call waits
        InputEnd,  // it ended, and is closed
        End,  // no input is left (and every call after says so)
    };

    // The next event, of at most `most` bytes (1 or more); `bytes` is valid
    // until the next call. Throws
    // StreamError when reading failed (after the bytes that read got),
    // InputError when an input cannot be opened; after that, nothing more
    // is read (End).
    Event Next(std::string_view& bytes, std::size_t most = kReadSize);

    // What messages call the input opened last ("stdin", or a path); empty
    // before the first.
    const std::string& Name() const { return name_; }

    // The bytes handed out at most at once.
    static constexpr std::size_t kReadSize = 16 * 1024;

private:
    void OpenNext();
    void Close();

    std::vector<BatchInput> inputs_;
    std::size_t next_ = 0;  // the next input to open
    struct CloseFile {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, CloseFile> opened_;  // the input opened here
    const BatchInput* input_ = nullptr;  // the input being read, none between inputs
    std::FILE* file_ = nullptr;
    int descriptor_ = -1;  // read directly where the stream has one
    bool mayWait_ = false;  // a pipe or terminal, not a regular file
    bool paused_ = false;  // a Pause was said: the next read waits
    int failed_ = 0;  // the errno value of a read that failed after its bytes
    std::string name_;
    // What a read got, handed out in pieces of up to kReadSize: reads of
    // kBufferSize take a quarter of the system calls.
    static constexpr std::size_t kBufferSize = 4 * kReadSize;
    std::string buffer_;
    std::size_t used_ = 0, filled_ = 0;  // the bytes of buffer_ handed out, and read
};
