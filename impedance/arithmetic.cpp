#include "impedance/x87.h"

#include "impedance/errors.h"

namespace x87 {

void ThrowFault(std::uint16_t status)
{
    asm volatile("fnclex");
    if (status & kInvalid)
        throw EInvalidOp();
    if (status & kZeroDivide)
        throw EZeroDivide();
    throw EOverflow();
}

}  // namespace x87
