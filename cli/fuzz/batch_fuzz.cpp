// libFuzzer target over the batch reader and writer: a stream's output must
// be that of its first record (behind its header) and then that of each of
// its records run behind the same first record, in every format and with
// every delimiter and column choice, whatever x87 control word and MXCSR the
// caller left; the batch reports every row computed exactly when each
// record alone does, and gives the caller's state back, on one thread and on
// two to eight workers alike. The records are those of a model of the
// record rules: lines for TAB, CSV records (quoted line ends, LF, CR or CR
// LF outside quotes) for ',' and ';', blank lines skipped. A stream that
// starts with a UTF-16 byte order mark is refused. The same stream cut
// into three inputs, pipes written in pieces while the batch reads them,
// gives the rows of each input alone, each of its records run behind the
// first input's first record. When reading
// fails part way, the batch throws StreamError, still gives the state back,
// and has written the rows of the records that ended before the failure,
// and no row of the record it cut off. When writing fails, it throws
// StreamError, having written a part of that output.
// Input: an 11-byte header, then the text of the stream.
//   [0] bit 0: the guarded command; bits 1-3: the decimal separator;
//       bits 4-6: the workers, 2 to 8
//   [1] x87 precision (bits 0-1), rounding (bits 2-3), infinity bit (bit 4)
//   [2] x87 exception flags raised (bits 0-5)
//   [3] SSE rounding (bits 0-1), flush to zero (bit 2), denormals are zero (bit 3);
//       bit 4: writing fails, after bits 5-7 * 9000 bytes
//   [4] SSE exception flags raised (bits 0-5)
//   [5..6] bit 15 set: a first line pads the stream so that the text starts
//          bits 0-11 bytes before the end of the batch's first read block
//   [7] the text's first byte, unless a line end, is repeated 4096 times
//       this many (bits 0-4) more, so that a line runs past one or more
//       blocks; bit 5: a failed read is followed by reads of the rest;
//       bit 6: the text comes 64 times, for output past a block, and its
//       first byte 4096 times at most (a header of 100,000 TABs over 256
//       rows would be 500 MB of JSON for one input)
//   [8] bits 0-1: the output format (lines, tsv, csv, json); bits 2-3: the
//       delimiter (TAB, ',', ';', or TAB given); bit 4: the first record is a
//       header; bits 5-6: the columns (the default, 1,2, 2,1 or 3,1);
//       bit 7: reading fails
//   [9..10] where reading fails, in 65535ths of the stream's length; when
//       it does not, where the stream is cut into three inputs, each in
//       255ths of its length
// Every exception stays masked (an unmasked one would trap in the caller),
// and the x87 control word's reserved bit 6 is set, as the x87 reads it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include <unistd.h>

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

// The size of the batch's read block: how far it has read a stream of lines
// of one TAB when writing its first block of output fails (such a line gives
// far more than two bytes of output, so one read block is never used up).
std::size_t ReadBlock()
{
    static const std::size_t block = [] {
        std::FILE* in = std::tmpfile();
        Check(in != nullptr, "a temporary file opens");
        std::string tabLines;
        for (std::size_t i = 0; i < std::size_t{1} << 21; ++i)
            tabLines += "\t\n";
        Check(std::fwrite(tabLines.data(), 1, tabLines.size(), in) == tabLines.size(),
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
        // The batch reads the file's descriptor, past the stream's buffer.
        const long read = static_cast<long>(lseek(fileno(in), 0, SEEK_CUR));
        std::fclose(in);
        Check(read > 1 && static_cast<std::size_t>(read) < tabLines.size(), "the batch reads in blocks");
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
    // One to four bytes; ";" is also a delimiter, so a CSV field with it is
    // quoted.
    static const char* const kSeparators[] = {".", ",", "\xD9\xAB", ";", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "x", "'"};
    BatchOptions options;
    options.separator = kSeparators[(header[0] >> 1) & 7];
    options.command = header[0] & 1 ? Calculation::Guarded : Calculation::Strict;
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
    const bool manyTimes = (header[7] & 0x40) != 0;
    if (!text.empty() && text[0] != '\n')
        stream.append(std::size_t{4096} * std::min(header[7] & 0x1F, manyTimes ? 1 : 0x1F), text[0]);
    for (int i = 0; i < (manyTimes ? 64 : 1); ++i)
        stream.append(text);
    return stream;
}

// A record of the stream and whether a line end ended it: the stream's last
// record may run to its end instead, even past a line end inside quotes.
struct Record {
    std::string_view text;
    bool ended = true;
};

// The records of `stream` by the record rules, each with its line end; a
// blank line (after a byte order mark at the start, too) is none. A last
// record without its line end is one too.
std::vector<Record> Records(std::string_view stream, char delimiter)
{
    const bool csv = delimiter != '\t';
    std::vector<Record> records;
    std::size_t start = 0;
    // A record of nothing but its line end, or of a last CR in TAB rows.
    const auto blank = [&](std::string_view record) {
        if (record.data() == stream.data() && record.starts_with("\xEF\xBB\xBF"))
            record.remove_prefix(3);
        return record.empty() || record == "\n" || record == "\r" || record == "\r\n";
    };
    bool quoted = false, fieldStart = true, closed = false;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const char c = stream[i];
        if (csv && c == '"' && (quoted || fieldStart || closed)) {
            closed = quoted;  // a '"' right after a closing one opens again
            quoted = !quoted;
            fieldStart = false;
            continue;
        }
        closed = false;
        if (csv ? quoted || (c != '\n' && c != '\r') : c != '\n') {
            fieldStart = c == delimiter;
            continue;
        }
        if (c == '\r' && i + 1 < stream.size() && stream[i + 1] == '\n')
            ++i;
        const std::string_view record = stream.substr(start, i + 1 - start);
        if (!blank(record))
            records.push_back({record});
        start = i + 1;
        fieldStart = true;
    }
    if (start < stream.size() && !blank(stream.substr(start)))
        records.push_back({stream.substr(start), false});
    return records;
}

// The output the batch must give for the records of `stream` that end
// before `complete` bytes (all of them at kNeverFails): that of the stream
// up to the end of its first record (behind its header), then what each
// later record adds to that when it follows it alone (a record that comes
// again is not run again), and whether each of those computed.
BatchRun EachRecordAlone(const BatchOptions& options, std::string_view stream, std::size_t complete)
{
    std::vector<Record> records = Records(stream, options.delimiter);
    // A record ends at its first line end byte: that of CR LF is the CR in
    // CSV; one without a line end ends with the stream, which a failed read
    // never reaches.
    std::size_t whole = 0;
    for (; whole < records.size() && complete != kNeverFails; ++whole) {
        const std::string_view record = records[whole].text;
        const bool crLf = records[whole].ended && options.delimiter != '\t' && record.ends_with("\r\n");
        const std::size_t end = static_cast<std::size_t>(record.data() - stream.data()) + record.size() - crLf;
        if (end > complete || (end == complete && !records[whole].ended))
            break;
    }
    if (complete != kNeverFails)
        records.resize(whole);
    const std::size_t first = options.header ? 1 : 0;
    const auto upTo = [&](const Record& record) {
        return stream.substr(0, static_cast<std::size_t>(record.text.data() - stream.data()) + record.text.size());
    };
    if (records.size() <= first)
        return BatchOutput(options, records.empty() ? std::string_view("") : upTo(records.back()));
    const std::string prefix(upTo(records[first]));
    BatchRun expected = BatchOutput(options, prefix);
    const std::string behind = expected.output;
    std::unordered_map<std::string_view, BatchRun> alone;
    for (std::size_t i = first + 1; i < records.size(); ++i) {
        auto [known, isNew] = alone.try_emplace(records[i].text);
        if (isNew) {
            BatchRun run = BatchOutput(options, prefix + std::string(records[i].text));
            Check(run.output.starts_with(behind), "a record adds its row to the output");
            known->second = {run.output.substr(behind.size()), run.allComputed};
        }
        expected.output += known->second.output;
        expected.allComputed &= known->second.allComputed;
    }
    return expected;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool StartsAsUtf16(std::string_view text) { return text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"); }

// The output the batch must give for `parts` as inputs: the records of each
// alone (its byte order mark dropped, its header left out), each run behind
// the first input's header and the first record. Nothing when that first
// record, or the header, ends with its input in CSV, where a line end
// after it could fall within an open quote.
std::optional<BatchRun> EachInputAlone(const BatchOptions& options, const std::vector<std::string>& parts)
{
    std::vector<std::string> texts;
    std::vector<Record> records;
    std::optional<Record> header;
    for (std::size_t i = 0; i < parts.size(); ++i)
        texts.push_back(parts[i].starts_with(kByteOrderMark) ? parts[i].substr(kByteOrderMark.size()) : parts[i]);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::vector<Record> own = Records(texts[i], options.delimiter);
        if (options.header && !own.empty()) {
            if (i == 0)
                header = own.front();
            own.erase(own.begin());
        }
        records.insert(records.end(), own.begin(), own.end());
    }
    // A record as the start of a stream, its line end added where it has none.
    const auto start = [&](const Record& record) -> std::optional<std::string> {
        if (!record.ended && options.delimiter != '\t')
            return std::nullopt;
        return std::string(record.text) + (record.ended ? "" : "\n");
    };
    // Without the first input's header the fields have their default names,
    // as without --header.
    BatchOptions alone = options;
    alone.header = header.has_value();
    // A byte order mark first, which is dropped, so that a record that
    // starts with one (not at its input's start) keeps it.
    std::string prefix(kByteOrderMark);
    if (header) {
        const std::optional<std::string> text = start(*header);
        if (!text)
            return std::nullopt;
        prefix += *text;
    }
    if (records.empty())
        return BatchOutput(alone, prefix);
    const std::optional<std::string> first = start(records.front());
    if (!first)
        return std::nullopt;
    prefix += *first;
    BatchRun expected = BatchOutput(alone, prefix);
    const std::string behind = expected.output;
    for (std::size_t i = 1; i < records.size(); ++i) {
        const BatchRun run = BatchOutput(alone, prefix + std::string(records[i].text));
        Check(run.output.starts_with(behind), "a record adds its row to the output");
        expected.output += run.output.substr(behind.size());
        expected.allComputed &= run.allComputed;
    }
    return expected;
}

// Inputs that are pipes, each written by a thread of its own in pieces of
// `piece` bytes, yielding between them, so that the batch finds them
// paused at any byte; the writers end with the object.
class PipeInputs {
public:
    PipeInputs(const std::vector<std::string>& parts, std::size_t piece)
    {
        for (const std::string& part : parts) {
            int ends[2];
            Check(pipe(ends) == 0, "a pipe opens");
            std::FILE* file = fdopen(ends[0], "rb");
            Check(file != nullptr, "a pipe's reading end opens as a stream");
            inputs_.push_back({file, "pipe " + std::to_string(inputs_.size() + 1)});
            writers_.emplace_back([part, piece, fd = ends[1]] {
                for (std::size_t at = 0; at < part.size(); at += piece) {
                    const std::size_t size = std::min(piece, part.size() - at);
                    for (std::size_t done = 0; done < size;) {
                        const ssize_t count = write(fd, part.data() + at + done, size - done);
                        Check(count > 0, "a pipe takes what is written");
                        done += static_cast<std::size_t>(count);
                    }
                    std::this_thread::yield();
                }
                close(fd);
            });
        }
    }
    ~PipeInputs()
    {
        for (std::thread& writer : writers_)
            writer.join();
        for (const BatchInput& input : inputs_)
            std::fclose(input.file);
    }
    PipeInputs(const PipeInputs&) = delete;
    PipeInputs& operator=(const PipeInputs&) = delete;

    const std::vector<BatchInput>& Inputs() const { return inputs_; }

private:
    std::vector<BatchInput> inputs_;
    std::vector<std::thread> writers_;
};

// The stream cut into three inputs at the fractions `cuts` gives, read
// through pipes on one thread and on `jobs`: each input's rows as alone.
void CheckSeveralInputs(const BatchOptions& options, std::string_view stream, const std::uint8_t* cuts, unsigned jobs)
{
    const std::size_t first = stream.size() * cuts[0] / 255;
    const std::size_t second = std::max(first, stream.size() * cuts[1] / 255);
    const std::vector<std::string> parts = {std::string(stream.substr(0, first)),
                                            std::string(stream.substr(first, second - first)),
                                            std::string(stream.substr(second))};
    for (const std::string& part : parts)
        if (StartsAsUtf16(part))
            return;
    const std::optional<BatchRun> expected = EachInputAlone(options, parts);
    if (!expected)
        return;
    for (const unsigned count : {1u, jobs}) {
        BatchOptions runOptions = options;
        runOptions.jobs = count;
        PipeInputs inputs(parts, 1 + cuts[0] % 97 * 37);
        MemoryOutput out;
        bool allComputed = false;
        try {
            allComputed = RunBatch(runOptions, inputs.Inputs(), out.File());
        } catch (const StreamError&) {
            Check(false, "a batch over pipes that do not fail throws no StreamError");
        }
        Check(out.Written() == expected->output, "several inputs give the rows of each input alone");
        Check(allComputed == expected->allComputed, "several inputs compute exactly when each record alone does");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < kHeader)
        return 0;
    const BatchOptions options = OptionsOf(data);
    const std::string stream =
        Stream(data, std::string_view(reinterpret_cast<const char*>(data) + kHeader, size - kHeader));
    // Reading fails once this many bytes were read, when it fails.
    const std::size_t failsAfter = data[8] & 0x80
        ? static_cast<std::size_t>(static_cast<unsigned long long>(stream.size()) * (data[9] << 8 | data[10]) / 0xFFFF)
        : kNeverFails;
    const std::size_t writeFailsAfter = data[3] & 0x10 ? std::size_t{9000} * (data[3] >> 5) : kNeverFails;

    // A UTF-16 stream is refused before any row.
    if (StartsAsUtf16(stream)) {
        MemoryInput in(stream);
        MemoryOutput out;
        bool threw = false;
        try {
            RunBatch(options, {{in.File(), "stdin"}}, out.File());
        } catch (const StreamError&) {
            threw = true;
        }
        Check(threw, "a UTF-16 stream is refused");
        return 0;
    }
    const BatchRun expected = EachRecordAlone(options, stream, failsAfter);

    const FpuState normal = CaptureFpuState();
    const FpuState caller = CallerState(data);
    // On one thread, and on workers, which start with the caller's state as
    // their own.
    for (const unsigned jobs : {1u, 2u + std::min(6u, (data[0] >> 4) & 7u)}) {
        BatchOptions runOptions = options;
        runOptions.jobs = jobs;
        MemoryInput in(stream, failsAfter, (data[7] & 0x20) != 0);
        MemoryOutput out(writeFailsAfter);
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

        Check(after == AsCaptured(caller), "the caller's x87 and SSE state is given back");
        if (writeFailsAfter != kNeverFails && expected.output.size() > writeFailsAfter) {
            Check(threw, "the batch throws StreamError when writing fails");
            Check(expected.output.starts_with(out.Written()), "what was written before a failed write is output");
            continue;
        }
        Check(threw == (failsAfter != kNeverFails), "the batch throws StreamError exactly when reading fails");
        Check(out.Written() == expected.output, "the output is that of each record alone, up to a failed read");
        Check(threw || allComputed == expected.allComputed, "every row computed exactly when each record alone did");
    }
    if (failsAfter == kNeverFails && writeFailsAfter == kNeverFails)
        CheckSeveralInputs(options, stream, data + 9, 2u + std::min(6u, (data[0] >> 4) & 7u));
    return 0;
}
