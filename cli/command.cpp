#include "command.h"

#include "core/strings.h"
#include "impedance/command_steps.h"
#include "impedance/errors.h"
#include "impedance/impedance.h"

namespace {

// The lines a command appends, kept as they come.
class OutcomeLines final : public TStrings {
public:
    explicit OutcomeLines(std::vector<std::string>& lines) : lines_(lines) {}
    void Clear() override { lines_.clear(); }
    void Add(std::string_view line) override { lines_.emplace_back(line); }
    int Count() const override { return static_cast<int>(lines_.size()); }
    std::string Get(int index) const override { return lines_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::string>& lines_;
};

}  // namespace

CommandOutcome RunCommand(Command command, std::string_view inductance, std::string_view capacitance,
                          std::string_view separator)
{
    CommandOutcome outcome;
    OutcomeLines lines(outcome.lines);
    const ResultLabels& labels = command == Command::Guarded ? kGuardedLabels : kStrictLabels;
    try {
        if (command == Command::Guarded)
            CalculateImpedanceGuardedWithSeparator(inductance, capacitance, separator, lines);
        else
            CalculateImpedanceWithSeparator(inductance, capacitance, separator, lines);
    } catch (const Exception& failure) {
        outcome.failure = DisplayedMessage(failure.Message());
        outcome.thrown = true;
    }
    // The lines are the labels of command_steps.h around the numbers; the
    // guarded command's only line without a failure is its division by zero.
    if (!outcome.thrown && outcome.lines.size() == 1) {
        const std::string& line = outcome.lines[0];  // "Error: Division by zero"
        outcome.failure = line.substr(line.find(": ") + 2);
        return outcome;
    }
    if (!outcome.lines.empty())
        outcome.root = outcome.lines[0].substr(labels.root.size());
    if (outcome.lines.size() > 1) {
        const std::string& rounded = outcome.lines[1];
        outcome.ohms = rounded.substr(labels.rounded.size(), rounded.size() - labels.rounded.size() - kUnit.size());
    }
    return outcome;
}
