// libFuzzer target over the batch reader and writer: a stream's output must
// be its header row (in "tsv" and "csv") and then the output of each of its
// lines run alone, in every format and with every delimiter and column
// choice, whatever x87 control word and MXCSR the caller left; the batch
// reports every row computed exactly when each line alone does, and gives
// the caller's state back, on one thread and on two workers alike. When
// reading fails part way, the batch throws StreamError, still gives the state
// back, and has written the rows of the lines that ended before the failure,
// and no row of the line it cut off.
// Input: an 11-byte header, then the text of the stream.
//   [0] bit 0: the guarded command; bits 1-3: the decimal separator
//   [1] x87 precision (bits 0-1), rounding (bits 2-3), infinity bit (bit 4)
//   [2] x87 exception flags raised (bits 0-5)
//   [3] SSE rounding (bits 0-1), flush to zero (bit 2), denormals are zero (bit 3)
//   [4] SSE exception flags raised (bits 0-5)
//   [5..6] bit 15 set: a first line pads the stream so that the text starts
//          bits 0-11 bytes before the end of the batch's first read block
//   [7] the text's first byte, unless a line end, is repeated 4096 times
//       this many (bits 0-4) more, so that a line runs past one or more
//       blocks; bit 5: a failed read is followed by reads of the rest
//   [8] bits 0-1: the output format (lines, tsv, csv, json); bits 2-3: the
//       delimiter (TAB, ',', ';', or TAB given); bit 4: the first line is a
//       header; bits 5-6: the columns (the default, 1,2, 2,1 or 3,1);
//       bit 7: reading fails
//   [9..10] where reading fails, in 65535ths of the stream's length
// Every exception stays masked (an unmasked one would trap in the caller),
// and the x87 control word's reserved bit 6 is set, as the x87 reads it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "batch.h"
#include "cli/tests/memory_stream.h"
#include "impedance/decimal_separator.h"
#include "impedance/tests/caller_state.h"
#include "support/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kHeader = 11;

struct BatchRun {
    std::string output;
    bool allComputed = true;
};

// The batch on `input`; aborts when the batch throws (memory streams that do
// not fail never make it throw).
BatchRun BatchOutput(const BatchOptions& options, std::string_view input)
{
    MemoryInput in(input);
    MemoryOutput out;
    BatchRun run;
    try {
        run.allComputed = RunBatch(options, {{in.File(), "stdin"}}, out.File());
    } catch (const StreamError&) {
        Check(false, "a batch over memory streams that do not fail throws no StreamError");
    }
    run.output = out.Written();
    return run;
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
        bool threw = false;
        try {
            RunBatch({}, {{in, "a temporary file"}}, out.File());
        } catch (const StreamError&) {
            threw = true;
        }
        Check(threw, "a batch whose output fails throws StreamError");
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

BatchOptions OptionsOf(const std::uint8_t* header)
{
    static const OutputFormat kFormats[] = {OutputFormat::Lines, OutputFormat::Tsv, OutputFormat::Csv,
                                            OutputFormat::Json};
    static const char kDelimiters[] = {'\t', ',', ';', '\t'};
    static const std::optional<BatchOptions::Columns> kColumns[] = {
        std::nullopt, BatchOptions::Columns{0, 1}, BatchOptions::Columns{1, 0}, BatchOptions::Columns{2, 0}};
    BatchOptions options;
    options.command = header[0] & 1 ? Command::Guarded : Command::Strict;
    options.output = kFormats[header[8] & 3];
    options.delimiter = kDelimiters[(header[8] >> 2) & 3];
    options.delimiterGiven = ((header[8] >> 2) & 3) != 0;
    options.header = (header[8] & 0x10) != 0;
    options.columns = kColumns[(header[8] >> 5) & 3];
    return options;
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

// The output the batch must give for the lines of `stream` that end before
// `complete` bytes (all of them at kNeverFails): the header row, then each
// line's row as a batch of that line alone would write it (a line that
// comes again is not run again), and whether each of those computed. A
// line after the first runs behind a skipped empty header line, so that it
// is not the start of an input, whose byte order mark is dropped.
BatchRun EachLineAlone(const BatchOptions& options, std::string_view stream, std::size_t complete)
{
    BatchOptions aloneOptions = options;
    aloneOptions.header = false;
    const std::string headerRow = BatchOutput(aloneOptions, "").output;
    BatchOptions behindHeader = options;
    behindHeader.header = true;
    // A line's row without the header row.
    const auto rowOf = [&headerRow](const BatchOptions& runOptions, std::string_view input) {
        BatchRun run = BatchOutput(runOptions, input);
        Check(run.output.starts_with(headerRow), "a batch starts with its header row");
        run.output.erase(0, headerRow.size());
        Check(!run.output.empty() && run.output.find('\n') == run.output.size() - 1,
              "one output line for one input line");
        return run;
    };

    std::unordered_map<std::string_view, BatchRun> alone;
    BatchRun expected{headerRow};
    for (bool first = true; !stream.empty(); first = false) {
        const std::size_t newline = stream.find('\n');
        const std::size_t length = newline == std::string_view::npos ? stream.size() : newline + 1;
        if (complete != kNeverFails && (newline == std::string_view::npos || newline >= complete))
            break;
        complete -= complete == kNeverFails ? 0 : length;
        const std::string_view line = stream.substr(0, length);
        stream.remove_prefix(length);
        if (first && options.header)
            continue;
        BatchRun firstRow;
        if (first)
            firstRow = rowOf(aloneOptions, line);
        auto [known, isNew] = first ? std::pair(alone.end(), false) : alone.try_emplace(line);
        if (isNew)
            known->second = rowOf(behindHeader, "\n" + std::string(line));
        const BatchRun& row = first ? firstRow : known->second;
        expected.output += row.output;
        expected.allComputed &= row.allComputed;
    }
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader)
        return 0;
    // One to four bytes; ";" is also a delimiter, so a CSV field with it is
    // quoted.
    static const char* const kSeparators[] = {".", ",", "\xD9\xAB", ";", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x", "'"};
    SetDecimalSeparator(kSeparators[(data[0] >> 1) & 7]);
    const BatchOptions options = OptionsOf(data);
    const std::string stream =
        Stream(data, std::string_view(reinterpret_cast<const char*>(data) + kHeader, size - kHeader));
    // Reading fails once this many bytes were read, when it fails.
    const std::size_t failsAfter = data[8] & 0x80
        ? static_cast<std::size_t>(static_cast<unsigned long long>(stream.size()) * (data[9] << 8 | data[10]) / 0xFFFF)
        : kNeverFails;

    const BatchRun expected = EachLineAlone(options, stream, failsAfter);

    const FpuState normal = CaptureFpuState();
    const FpuState caller = CallerState(data);
    // On one thread, and on two workers, which start with the caller's
    // state as their own.
    for (const unsigned jobs : {1u, 2u}) {
        BatchOptions runOptions = options;
        runOptions.jobs = jobs;
        MemoryInput in(stream, failsAfter, (data[7] & 0x20) != 0);
        MemoryOutput out;
        bool threw = false;
        bool allComputed = false;
        InstallFpuState(caller);
        try {
            allComputed = RunBatch(runOptions, {{in.File(), "stdin"}}, out.File());
        } catch (const StreamError&) {
            threw = true;
        }
        const FpuState after = CaptureFpuState();
        InstallFpuState(normal);

        Check(threw == (failsAfter != kNeverFails), "the batch throws StreamError exactly when reading fails");
        Check(after == AsCaptured(caller), "the caller's x87 and SSE state is given back");
        Check(out.Written() == expected.output, "the output is that of each line alone, up to a failed read");
        Check(threw || allComputed == expected.allComputed, "every row computed exactly when each line alone did");
    }
    return 0;
}
