#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// Reading an input or writing the output failed; what() says which and why:
// "cannot read stdin: Is a directory", "cannot write stdout: No space left
// on device".
class StreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A batch input that cannot be opened: "cannot read 'cables.csv': No such
// file or directory". Wrong usage rather than a failed row.
class InputError : public StreamError {
public:
    using StreamError::StreamError;
};

// The failures, from the errno value that says why (a stream that fails
// without one says EIO).
inline StreamError ReadFailure(const std::string& name, int error)
{
    return StreamError("cannot read " + name + ": " + std::strerror(error != 0 ? error : EIO));
}
inline StreamError WriteFailure(int error)
{
    return StreamError(std::string("cannot write stdout: ") + std::strerror(error));
}
inline InputError OpenFailure(const std::string& path, int error)
{
    return InputError("cannot read '" + path + "': " + std::strerror(error));
}
