#pragma once

#include <exception>
#include <string>
#include <utility>

// A failure that carries the message an error box or a tool shows; derived
// classes tell the kind of fault. It does not know how it is displayed.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}
    const std::string& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// The message as an error box shows it: a "." is appended when the last
// character's code is above that of ".", so "Floating point overflow" becomes
// "Floating point overflow." while "x." and "x-" stay as they are.
std::string DisplayedMessage(const std::string& message);
