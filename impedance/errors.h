#pragma once

#include <exception>
#include <string>
#include <utility>

// The failures of the impedance commands. Each carries the message that the
// central error box shows; the class tells the kind of fault. None of them
// knows how it is displayed.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A text that is not a number: "'68,1' is not a valid floating point value".
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// An arithmetic fault of the floating-point unit.
class EMathError : public Exception {
public:
    using Exception::Exception;
};

// "Floating point division by zero"
class EZeroDivide : public EMathError {
public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

// "Invalid floating point operation"
class EInvalidOp : public EMathError {
public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

// "Floating point overflow"
class EOverflow : public EMathError {
public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// The message as an error box shows it: a "." is appended when the last
// character's code is above that of ".", so "Floating point overflow" becomes
// "Floating point overflow." while "x." and "x-" stay as they are.
std::string DisplayedMessage(const std::string& message);
