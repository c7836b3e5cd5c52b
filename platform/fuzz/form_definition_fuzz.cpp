// libFuzzer target over the form definition reader: any text either gives a
// definition or fails with an Exception whose message names a line of the
// text ("TFORM1 line 12: ..."); nothing else escapes, and the sanitizers see
// no fault on the way.
// Input: the definition text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/exception.h"
#include "platform/form_definition.h"
#include "support/fuzz/fuzz_check.h"

namespace {

// The number of lines of `text`: its line ends, and a last line without one.
int LineCount(std::string_view text)
{
    int count = 0;
    for (const char c : text)
        count += c == '\n';
    return count + (!text.empty() && text.back() != '\n');
}

// Whether `message` is "TFORM1 line N: ..." with N a line of a text of
// `lines` lines (0 for an empty text, which has none).
bool NamesALine(const std::string& message, int lines)
{
    const std::string prefix = "TFORM1 line ";
    if (message.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::size_t end = prefix.size();
    long line = 0;
    while (end < message.size() && message[end] >= '0' && message[end] <= '9' && line <= lines)
        line = line * 10 + (message[end++] - '0');
    const bool inText = lines == 0 ? line == 0 : line >= 1 && line <= lines;
    return end > prefix.size() && message.compare(end, 2, ": ") == 0 && message.size() > end + 2 && inText;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const int lines = LineCount(text);
    try {
        const FormDefinition form = ParseFormDefinition("TFORM1", text);
        for (const ControlDefinition& control : form.controls)
            Check(control.line >= 1 && control.line <= lines && !control.name.empty(),
                  "a control has a name and a line");
    } catch (const Exception& failure) {
        Check(NamesALine(failure.Message(), lines), "a failure names a line of the text");
    }
    return 0;
}
