#pragma once

#include <functional>
#include <optional>

#include "block_rows.h"

// The cores this process may run on (its affinity mask where the system
// keeps one, else the machine's), at least 1; 1 in a build without threads
// (the Windows and WebAssembly builds).
unsigned UsableCores();

// Runs a batch on several threads, the calling one among them, and writes
// the output in the order of the input. Each thread in turn takes the next
// block number and reads that block itself (one thread reads at a time),
// computes it, and then writes it when every block before it is written;
// the thread that writes a block goes on with the blocks after it that are
// already computed, so no thread only waits to write. At most kMaxThreads
// threads run, with a block each and kSpareBlocks more, so memory stays
// bounded whatever the count asked for: a thread waits for a free block
// while every block is on its way. (The output's writing bounds the speed well before eight
// threads.) A block of more than kAloneBytes of input (one holding a long
// record) is computed and written alone, after every block before it and
// before the next is read. A block whose output grows large is written part
// by part while it is computed, each part once the blocks before it are
// written. It knows nothing of rows: the caller says how a block is read,
// computed and written.
class OrderedWorkers {
public:
    static constexpr std::size_t kMaxThreads = 8;
    static constexpr std::size_t kSpareBlocks = 2;
    static constexpr std::size_t kAloneBytes = 256 * 1024;

    // Fills the input of a block with the next records; called on one
    // thread at a time, in the blocks' order. Returns false when the input
    // ended and the block holds no record. Throws when reading failed:
    // nothing more is read.
    using Read = std::function<bool(WorkerBlock&)>;
    // Writes the block's `written` so far once every block before it is
    // written, and empties it; throws when writing failed, which stops the
    // run. After another block's failure stopped the run it only empties it.
    using WriteSoFar = std::function<void()>;
    // Computes a block: fills `written` and `allComputed`, calling
    // WriteSoFar when `written` grows large. May throw; the rows before the
    // failure must be in `written`.
    using Compute = std::function<void(WorkerBlock&, const WriteSoFar&)>;
    // A thread's Compute, made on the calling thread, one for each thread.
    using MakeCompute = std::function<Compute()>;
    // Writes one block's output; throws when writing failed.
    using Write = std::function<void(WorkerBlock&)>;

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
