#include "batch.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "batch_workers.h"
#include "record_fields.h"

namespace {

constexpr std::size_t kOutputBeforeWorkers = 64 * 1024;

// Writes the output to a stream. After a failed write it writes nothing
// more.
class StreamOutput {
public:
    explicit StreamOutput(std::FILE* output) : output_(output) {}

    // Throws StreamError when writing failed.
    void Write(std::string_view text)
    {
        if (failed_ || text.empty())
            return;
        if (std::fwrite(text.data(), 1, text.size(), output_) != text.size())
            Fail();
    }

    // Sends what was written on its way. Throws StreamError when that failed.
    void Flush()
    {
        if (!failed_ && std::fflush(output_) != 0)
            Fail();
    }

private:
    [[noreturn]] void Fail()
    {
        failed_ = true;
        throw WriteFailure(errno);
    }

    std::FILE* output_;
    bool failed_ = false;
};

// The format of the rows, its fields named by the first input's header or
// the first block's first record.
std::unique_ptr<RowFormat> FormatOf(const BatchOptions& options, const RecordReader& reader, const RecordBlock& first)
{
    std::vector<std::string_view> header;
    std::string unquoted;
    std::size_t faultField = 0;
    const auto split = [&](std::string_view record) {
        if (options.delimiter == '\t')
            SplitTabFields(record, header);
        else
            SplitCsvFields(record, options.delimiter, header, unquoted, faultField);
    };
    std::size_t count = 0;
    bool seen = false;
    first.ForEach([&](std::string_view record, bool) {
        if (!std::exchange(seen, true)) {
            split(record);
            count = header.size();
        }
    });
    header.clear();
    if (options.header && !reader.FirstHeader().empty())
        split(reader.FirstHeader());
    const BatchOptions::Columns columns = options.ColumnsInUse();
    return MakeRowFormat(options.output, options.CsvDelimiter(),
                         FieldNames(header, count, columns.inductance, columns.capacitance));
}

// Computes a block and writes its rows; rows computed before a failure are
// written before it propagates. Returns whether every row computed.
bool ComputeAndWrite(BlockRows& rows, RowBlock& block, StreamOutput& output)
{
    block.written.Clear();
    bool allComputed = true;
    try {
        allComputed = rows.Write(block.input, block.written);
    } catch (...) {
        output.Write(block.written.View());
        throw;
    }
    output.Write(block.written.View());
    if (block.input.pausing)
        output.Flush();
    return allComputed;
}

// The batch after its first block, on the options' jobs. Returns whether
// every row computed, or nothing when no thread could start.
std::optional<bool> RunOnWorkers(const BatchOptions& options, const RowFormat& format, RecordReader& reader,
                                 StreamOutput& output)
{
    const auto makeCompute = [&]() -> OrderedWorkers::Compute {
        const auto rows = std::make_shared<BlockRows>(options, format);
        return [rows](RowBlock& block) {
            block.written.Clear();
            block.allComputed = rows->Write(block.input, block.written);
        };
    };
    return OrderedWorkers::Run(
        options.jobs, [&reader](RowBlock& block) { return reader.Read(block.input); }, makeCompute,
        [&output](RowBlock& block) {
            output.Write(block.written.View());
            if (block.input.pausing)
                output.Flush();
        });
}

}  // namespace

bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output)
{
    StreamOutput out(output);
    RecordReader reader(inputs, options.delimiter, options.header);
    RowBlock block;
    bool allComputed = true;
    try {
        // The header row comes first, even when the first read fails.
        std::exception_ptr firstFailure;
        bool more = false;
        try {
            more = reader.Read(block.input);
        } catch (...) {
            firstFailure = std::current_exception();
        }
        const std::unique_ptr<RowFormat> format = FormatOf(options, reader, block.input);
        std::string header;
        format->AppendHeader(header);
        out.Write(header);
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        BlockRows rows(options, *format);
        // The first blocks are computed here; other threads start only once
        // they wrote kOutputBeforeWorkers and more records follow, so a
        // short batch, or one of a few long records, starts no thread.
        bool tryWorkers = options.jobs > 1;
        std::size_t writtenHere = 0;
        for (; more; more = reader.Read(block.input)) {
            allComputed &= ComputeAndWrite(rows, block, out);
            writtenHere += block.written.View().size();
            if (tryWorkers && writtenHere >= kOutputBeforeWorkers && !reader.Ended()) {
                tryWorkers = false;
                if (const std::optional<bool> onWorkers = RunOnWorkers(options, *format, reader, out)) {
                    allComputed &= *onWorkers;
                    break;
                }
            }
        }
    } catch (...) {
        // A failed read or an exhausted memory ends the batch, but the rows
        // finished before it are still written.
        try {
            out.Flush();
        } catch (const StreamError&) {
        }
        throw;
    }
    out.Flush();
    return allComputed;
}
