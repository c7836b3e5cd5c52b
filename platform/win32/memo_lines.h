#pragma once

#include "core/strings.h"
#include "win32_api.h"

namespace win32 {

// The lines of a multi-line EDIT, read from and written to its text, where
// each line is followed by "\r\n", so that an empty list and one blank line
// differ: "" is no lines, "\r\n" one blank line, "a\r\nb" and "a\r\nb\r\n"
// both the lines "a" and "b" (the user may leave the last line open). The
// text is the truth: lines the user types are lines here too. It does not
// own the EDIT; every call throws Exception when the system refuses to read
// or write the text.
class MemoLines final : public TStrings {
public:
    explicit MemoLines(HWND memo) : memo_(memo) {}

    void Clear() override;
    void Add(std::string_view line) override;
    int Count() const override;
    std::string Get(int index) const override;

private:
    static bool LastLineOpen(const std::string& text);

    HWND memo_;
};

}  // namespace win32
