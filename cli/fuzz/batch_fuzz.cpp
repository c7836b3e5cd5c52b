// libFuzzer target over the batch reader and writer: a stream's output must
// be the output of each of its lines run alone, whatever x87 control word and
// MXCSR the caller left, and the batch must give that state back.
// Input: an 8-byte header, then the text of the stream.
//   [0] bit 0: the guarded command; bits 1-3: the decimal separator
//   [1] x87 precision (bits 0-1), rounding (bits 2-3), infinity bit (bit 4)
//   [2] x87 exception flags raised (bits 0-5)
//   [3] SSE rounding (bits 0-1), flush to zero (bit 2), denormals are zero (bit 3)
//   [4] SSE exception flags raised (bits 0-5)
//   [5..6] bit 15 set: a first line pads the stream so that the text starts
//          bits 0-11 bytes before the end of the batch's first read block
//   [7] the text's first byte, unless a line end, is repeated 4096 times
//       this many (0-31) more, so that a line runs past one or more blocks
// Every exception stays masked (an unmasked one would trap in the caller),
// and the x87 control word's reserved bit 6 is set, as the x87 reads it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "batch.h"
#include "cli/tests/memory_stream.h"
#include "impedance/decimal_separator.h"
#include "impedance/tests/caller_state.h"
#include "support/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kHeader = 8;

// The output of the batch on `input`; aborts when the batch reports a failed
// read or write (memory streams do not fail).
std::string BatchOutput(Command command, std::string_view input)
{
    MemoryInput in(input);
    MemoryOutput out;
    Check(RunBatch(command, in.File(), out.File()), "a batch over memory streams succeeds");
    return out.Written();
}

// The size of the batch's read block: how far it has read a stream of empty
// lines when writing its first block of output fails (an empty line gives
// far more than one byte of output, so one read block is never used up).
std::size_t ReadBlock()
{
    static const std::size_t block = [] {
        std::FILE* in = std::tmpfile();
        Check(in != nullptr, "a temporary file opens");
        const std::string emptyLines(std::size_t{1} << 22, '\n');
        Check(std::fwrite(emptyLines.data(), 1, emptyLines.size(), in) == emptyLines.size(),
              "the temporary file takes the lines");
        std::rewind(in);
        MemoryOutput out(0);
        Check(!RunBatch(Command::Strict, in, out.File()), "a batch whose output fails reports it");
        const long read = std::ftell(in);
        std::fclose(in);
        Check(read > 1 && static_cast<std::size_t>(read) < emptyLines.size(), "the batch reads in blocks");
        return static_cast<std::size_t>(read);
    }();
    return block;
}

FpuState CallerState(const std::uint8_t* header)
{
    static const std::uint16_t kPrecision[] = {0x0000, 0x0200, 0x0300, 0x0300};  // 24, 53, 64, 64 bits
    FpuState state;
    state.control = static_cast<std::uint16_t>(0x007F | kPrecision[header[1] & 3] | (header[1] & 0x0C) << 8 |
                                               (header[1] & 0x10) << 8);
    state.flags = header[2] & 0x3F;
    state.mxcsr =
        0x1F80u | (header[3] & 3u) << 13 | (header[3] & 4u) << 13 | (header[3] & 8u) << 3 | (header[4] & 0x3Fu);
    return state;
}

// The stream the header and text describe.
std::string Stream(const std::uint8_t* header, std::string_view text)
{
    std::string stream;
    const unsigned placement = static_cast<unsigned>(header[5]) << 8 | header[6];
    if (placement & 0x8000) {
        // An empty inductance and a run of letters: a row settled at once.
        const std::size_t padding = ReadBlock() - (placement & 0x0FFF) % (ReadBlock() - 1);
        stream.append("\t").append(padding - 2, 'x').append("\n");
    }
    if (!text.empty() && text[0] != '\n')
        stream.append(std::size_t{4096} * (header[7] & 0x1F), text[0]);
    stream.append(text);
    return stream;
}

// The stream's output line by line: each line run as a batch of its own
// (a line that comes again is not run again).
std::string EachLineAlone(Command command, std::string_view stream)
{
    std::unordered_map<std::string_view, std::string> alone;
    std::string output;
    while (!stream.empty()) {
        const std::size_t newline = stream.find('\n');
        const std::size_t length = newline == std::string_view::npos ? stream.size() : newline + 1;
        const std::string_view line = stream.substr(0, length);
        auto [known, isNew] = alone.try_emplace(line);
        if (isNew) {
            known->second = BatchOutput(command, line);
            Check(!known->second.empty() && known->second.find('\n') == known->second.size() - 1,
                  "one output line for one input line");
        }
        output += known->second;
        stream.remove_prefix(length);
    }
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader)
        return 0;
    // One to four bytes, backslash (an escaped byte) included.
    static const char* const kSeparators[] = {".", ",", "\xD9\xAB", "\\", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x", "'"};
    SetDecimalSeparator(kSeparators[(data[0] >> 1) & 7]);
    const Command command = data[0] & 1 ? Command::Guarded : Command::Strict;
    const std::string stream =
        Stream(data, std::string_view(reinterpret_cast<const char*>(data) + kHeader, size - kHeader));

    const std::string expected = EachLineAlone(command, stream);

    const FpuState normal = CaptureFpuState();
    const FpuState caller = CallerState(data);
    MemoryInput in(stream);
    MemoryOutput out;
    InstallFpuState(caller);
    const bool ran = RunBatch(command, in.File(), out.File());
    const FpuState after = CaptureFpuState();
    InstallFpuState(normal);

    Check(ran, "the batch succeeds");
    Check(after == AsCaptured(caller), "the caller's x87 and SSE state is given back");
    Check(out.Written() == expected, "the output is that of each line alone");
    return 0;
}
