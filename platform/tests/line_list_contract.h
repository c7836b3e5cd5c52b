#pragma once

#include <string>
#include <vector>

#include "core/strings.h"

// The contract of TStrings (core/strings.h) as cases that every
// implementation must pass: the plain list, and the lines of each
// backend's memo. Free of any test framework, so that a Windows program
// runs the same cases as the unit tests.
namespace line_list_contract {

struct Case {
    const char* name;
    std::vector<const char*> added;  // after Clear, in this order; nullptr: Clear again
    std::vector<std::string> expected;
};

inline const std::vector<Case>& Cases()
{
    static const std::vector<Case> cases = {
        {"AddAppendsInOrder", {"a", "b", "c"}, {"a", "b", "c"}},
        {"AnEmptyTextAddsABlankLineToAnEmptyList", {""}, {""}},
        {"BlankLinesBetweenAndAtTheEnd", {"a", "", "b", ""}, {"a", "", "b", ""}},
        {"TwoBlankLines", {"", ""}, {"", ""}},
        {"ClearEmpties", {"a", "b", nullptr}, {}},
        {"AddAfterClearStartsAfresh", {"a", "", nullptr, "b"}, {"b"}},
        {"SpacesAndTabsStay", {" a\t", "  "}, {" a\t", "  "}},
    };
    return cases;
}

// Runs `c` on `lines` and returns what differs from the contract, or ""
// when nothing does.
inline std::string Check(TStrings& lines, const Case& c)
{
    lines.Clear();
    for (const char* text : c.added) {
        if (text == nullptr)
            lines.Clear();
        else
            lines.Add(text);
    }
    std::vector<std::string> seen;
    for (int i = 0; i < lines.Count(); ++i)
        seen.push_back(lines.Get(i));
    if (seen == c.expected)
        return "";
    std::string message = std::string(c.name) + ": " + std::to_string(seen.size()) + " lines [";
    for (const std::string& line : seen)
        message += "\"" + line + "\" ";
    return message + "], expected " + std::to_string(c.expected.size());
}

}  // namespace line_list_contract
