#pragma once

#include "core/exception.h"

// The failures of the impedance commands; each carries its message.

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
