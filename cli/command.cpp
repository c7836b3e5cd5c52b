#include "command.h"

#include "impedance/errors.h"
#include "impedance/impedance.h"

std::optional<std::string> RunCommand(Command command, std::string_view inductance, std::string_view capacitance,
                                      TStrings& lines)
{
    try {
        if (command == Command::Guarded)
            CalculateImpedanceGuarded(inductance, capacitance, lines);
        else
            CalculateImpedance(inductance, capacitance, lines);
    } catch (const Exception& failure) {
        return DisplayedMessage(failure.Message());
    }
    return std::nullopt;
}
