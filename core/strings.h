#pragma once

#include <string>
#include <string_view>
#include <vector>

// An ordered list of text lines: where the impedance commands write their
// results and where the memo of the window keeps its text. Clear empties it,
// Add appends one line at the end (an empty text adds a blank line).
// It does not split or join lines: each Add is exactly one line.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual void Clear() = 0;
    virtual void Add(std::string_view line) = 0;
    virtual int Count() const = 0;
    // Takes 0 <= index < Count().
    virtual std::string Get(int index) const = 0;
};

// TStrings kept in memory, for callers without a window (the command-line
// tool, tests). It has no notion of display or selection.
class TStringList final : public TStrings {
public:
    void Clear() override { lines_.clear(); }
    void Add(std::string_view line) override { lines_.emplace_back(line); }
    int Count() const override { return static_cast<int>(lines_.size()); }
    std::string Get(int index) const override { return lines_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<std::string> lines_;
};
