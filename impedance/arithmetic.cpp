/*
 * Turns raised fault flags into one exception, clearing them first so none outlasts the throw.
 */
#include "impedance/arithmetic.h"

#include "impedance/errors.h"

namespace arithmetic {

void ThrowFault(std::uint16_t faults)
{
    ClearFaults();
    if (faults & kInvalid)
        throw EInvalidOp();
    if (faults & kZeroDivide)
        throw EZeroDivide();
    throw EOverflow();
}

}  // namespace arithmetic
