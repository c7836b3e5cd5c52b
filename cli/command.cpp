/*
 * Picks a result's failure text: a recorded failure comes before a zero capacitance.
 */
#include "command.h"

#include "core/exception.h"

std::string FailureText(const ImpedanceResult& result)
{
    if (result.failure)
        return DisplayedMessage(result.failureMessage);
    if (result.zeroCapacitance)
        return std::string(kZeroCapacitanceMessage);
    return {};
}
