#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The cores this process may run on (its affinity mask where the system
// keeps one, else the machine's), at least 1; 1 in a build without threads
// (the Windows and WebAssembly builds).
unsigned UsableCores();

// A block of batch rows: the lines read, which the rows are computed from in
// place, and the output lines of their rows, which are written from where
// they were computed.
struct RowBlock {
    std::string input;  // the first inputSize bytes: whole lines, each with its '\n'
    std::size_t inputSize = 0;
    // Where in `input` an over-long line stands, as an empty line.
    std::vector<std::size_t> overlong;
    std::string written;  // the first writtenSize bytes
    std::size_t writtenSize = 0;
    bool allComputed = true;
    // What stopped the rows part way: a failed read after the block's
    // lines, or a failure while computing them, after the rows in `written`.
    std::exception_ptr failure;
};

// Runs a batch on several threads, the calling one among them, and writes
// the output in the order of the input. Each thread in turn takes the next
// block number and reads that block itself (one thread reads at a time),
// computes it, and then writes it when every block before it is written;
// the thread that writes a block goes on with the blocks after it that are
// already computed, so no thread only waits to write. A fixed number of
// blocks exists, so memory stays bounded: a thread waits for a free block
// while every block is on its way. It knows nothing of rows: the caller says
// how a block is read, computed and written.
class OrderedWorkers {
public:
    // Fills `input`, `inputSize` and `overlong` of a block with the next
    // lines; called on one thread at a time, in the blocks' order. Returns
    // false when the input ended and the block holds no line. Throws when
    // reading failed: the block holds the lines before the failure, which
    // are computed and written, and nothing more is read.
    using Read = std::function<bool(RowBlock&)>;
    // Computes a block: fills `written`, `writtenSize` and `allComputed`.
    // May throw; the rows before the failure must be in `written`.
    using Compute = std::function<void(RowBlock&)>;
    // A thread's Compute, made on the calling thread, one for each thread.
    using MakeCompute = std::function<Compute()>;
    // Writes one block's output; throws when writing failed.
    using Write = std::function<void(std::string_view)>;

    // Runs the batch on `threads` threads, counting the calling one, until
    // the input ends or a failure stops it. Returns whether every row
    // computed, or nothing when no other thread could start (a build
    // without threads, or a system out of them): then nothing was read and
    // the caller computes on its own thread. Throws the first failure in the
    // blocks' order: a block's (after writing the rows before it), or a
    // write's (nothing after it is written); throws what MakeCompute throws
    // before anything is read.
    static std::optional<bool> Run(unsigned threads, const Read& read, const MakeCompute& makeCompute,
                                   const Write& write);
};
