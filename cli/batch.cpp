#include "batch.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "batch_workers.h"

namespace {

constexpr std::size_t kOutputBeforeWorkers = 64 * 1024;
// The output one thread gathers before writing it: a write call for every
// few blocks, not one for each.
constexpr std::size_t kWriteChunk = 128 * 1024;
// A block on several threads holds up to WorkerBlock::kMaxReads reads, so that
// the threads hand over blocks seldom, while its rows' output stays about
// kWorkerOutput bytes, since the memory is the blocks' (two for each
// thread): reads while its input is below kWorkerOutput times the ratio of
// input to output so far, and below kWorkerInput.
//   lines: 2.5 bytes out for each in -> 32 KiB of input; json: 7 -> one read
constexpr std::size_t kWorkerOutput = 96 * 1024;
constexpr std::size_t kWorkerInput = 32 * 1024;

// Writes the output to a stream: straight to its descriptor where it has
// one, a call for each text, since the texts are large and stdio would cut
// each in two calls; else through the stream. After a failed write it
// writes nothing more.
class StreamOutput {
public:
    explicit StreamOutput(std::FILE* output) : output_(output) {}

    // Throws StreamError when writing failed.
    void Write(std::string_view text)
    {
        if (failed_ || text.empty())
            return;
#if !defined(_WIN32)
        if (descriptor_ == kNotLookedAt) {
            // What the stream holds goes first.
            if (std::fflush(output_) != 0)
                Fail();
            descriptor_ = fileno(output_);
        }
        while (descriptor_ >= 0 && !text.empty()) {
            const ssize_t count = write(descriptor_, text.data(), text.size());
            if (count < 0 && errno != EINTR)
                Fail();
            text.remove_prefix(count > 0 ? static_cast<std::size_t>(count) : 0);
        }
#endif
        if (!text.empty() && std::fwrite(text.data(), 1, text.size(), output_) != text.size())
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

    static constexpr int kNotLookedAt = -2;

    std::FILE* output_;
    int descriptor_ = kNotLookedAt;  // -1: the stream has none
    bool failed_ = false;
};

// The writer of the rows, its fields named as FieldNamesOf names them.
std::unique_ptr<RowWriter> WriterFor(const BatchOptions& options, const RecordReader& reader,
                                     const ScannedRecords& first)
{
    return MakeRowWriter(options.output, options.CsvDelimiter(), options.command, options.separator,
                         FieldNamesOf(options, reader.Header(), first));
}

// Computes a block's rows after those kept in `pending`, and writes them
// once they make kWriteChunk bytes, or at once when the input pauses. Rows
// computed before a failure are written before it propagates. Returns
// whether every row computed; adds the size of the block's rows to
// `produced`.
bool ComputeAndWrite(RowComputer& rows, const ScannedRecords& input, OutputBuffer& pending, StreamOutput& output,
                     std::size_t& produced)
{
    const std::size_t before = pending.View().size();
    std::size_t written = 0;  // of `pending`, during this block
    const auto writePending = [&] {
        written += pending.View().size();
        output.Write(pending.View());
        pending.Clear();
    };
    bool allComputed = true;
    try {
        allComputed = rows.Write(input, pending, writePending);
    } catch (...) {
        writePending();
        throw;
    }
    produced += written + pending.View().size() - before;
    if (pending.View().size() >= kWriteChunk || input.pausing)
        writePending();
    if (input.pausing)
        output.Flush();
    return allComputed;
}

// Fills a block with reads of `reader` until it holds `input` bytes, the
// input pauses or ends, or it holds WorkerBlock::kMaxReads reads. Returns false
// when no record was left. A failed read throws, the reads before it kept.
bool ReadBlock(RecordReader& reader, std::size_t input, WorkerBlock& block)
{
    block.reads = 0;
    while (block.reads < WorkerBlock::kMaxReads) {
        if (!reader.Read(block.inputs[block.reads]))
            break;
        ++block.reads;
        if (block.Pausing() || block.InputSize() >= input)
            break;
    }
    return block.reads > 0;
}

// The batch after its first block, on the options' jobs. Returns whether
// every row computed, or nothing when no thread could start.
std::optional<bool> RunOnWorkers(const BatchOptions& options, const RowWriter& writer, RecordReader& reader,
                                 std::size_t blockInput, StreamOutput& output)
{
    const auto makeCompute = [&]() -> OrderedWorkers::Compute {
        const auto rows = std::make_shared<RowComputer>(options, writer);
        return [rows](WorkerBlock& block, const OrderedWorkers::WriteSoFar& writeSoFar) {
            block.written.Clear();
            for (std::size_t i = 0; i < block.reads; ++i)
                block.allComputed &= rows->Write(block.inputs[i], block.written, writeSoFar);
        };
    };
    return OrderedWorkers::Run(
        options.jobs, [&](WorkerBlock& block) { return ReadBlock(reader, blockInput, block); }, makeCompute,
        [&output](WorkerBlock& block) {
            output.Write(block.written.View());
            if (block.Pausing())
                output.Flush();
        });
}

}  // namespace

bool RunBatch(const BatchOptions& options, const std::vector<BatchInput>& inputs, std::FILE* output,
              const RecordReader::Warn& warn)
{
    StreamOutput out(output);
    RecordReader reader(inputs, options.delimiter, options.header, warn);
    ScannedRecords block;
    OutputBuffer pending;  // rows computed here and not yet written
    bool allComputed = true;
    try {
        // The header row comes first, even when the first read fails.
        std::exception_ptr firstFailure;
        bool more = false;
        // The output's shape waits for the first record, whatever the
        // pauses before it.
        try {
            do
                more = reader.Read(block);
            while (more && block.records.empty());
        } catch (...) {
            firstFailure = std::current_exception();
        }
        const std::unique_ptr<RowWriter> writer = WriterFor(options, reader, block);
        writer->WriteHeader(pending);
        out.Write(pending.View());
        pending.Clear();
        if (firstFailure)
            std::rethrow_exception(firstFailure);
        RowComputer rows(options, *writer);
        // The first blocks are computed here; other threads start only once
        // they wrote kOutputBeforeWorkers and more records follow, so a
        // short batch, or one of a few long records, starts no thread.
        bool tryWorkers = options.jobs > 1;
        std::size_t readHere = 0;  // the records' bytes computed here
        std::size_t writtenHere = 0;  // their rows' output, written or pending
        for (; more; more = reader.Read(block)) {
            allComputed &= ComputeAndWrite(rows, block, pending, out, writtenHere);
            readHere += block.text.size();
            if (tryWorkers && writtenHere >= kOutputBeforeWorkers && !reader.Ended()) {
                tryWorkers = false;
                out.Write(pending.View());
                pending.Clear();
                const std::size_t blockInput = std::min(kWorkerInput, kWorkerOutput * readHere / writtenHere);
                if (const std::optional<bool> onWorkers = RunOnWorkers(options, *writer, reader, blockInput, out)) {
                    allComputed &= *onWorkers;
                    break;
                }
            }
        }
    } catch (...) {
        // A failed read or an exhausted memory ends the batch, but the rows
        // finished before it are still written.
        try {
            out.Write(pending.View());
            out.Flush();
        } catch (const StreamError&) {
        }
        throw;
    }
    out.Write(pending.View());
    out.Flush();
    return allComputed;
}
