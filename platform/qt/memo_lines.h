#pragma once

#include <QPlainTextEdit>

#include "core/strings.h"

namespace backend::qt {

// The lines of a memo are the blocks of its document, each line followed by
// a line break, so that an empty list and one empty line differ: "" is an
// empty list, "\n" one empty line, "a\nb" and "a\nb\n" both the two lines
// "a" and "b" (the user may leave the last line open). It does not own the
// memo.
class MemoLines final : public TStrings {
public:
    explicit MemoLines(QPlainTextEdit& memo) : memo_(memo) {}

    void Clear() override;
    void Add(std::string_view line) override;
    int Count() const override;
    std::string Get(int index) const override;

private:
    bool LastLineOpen() const;

    QPlainTextEdit& memo_;
};

}  // namespace backend::qt
