#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The cores this process may run on (its affinity mask where the system
// keeps one, else the machine's), at least 1; 1 in a build without threads
// (the Windows and WebAssembly builds).
unsigned UsableCores();

// A block of batch rows on its way from the reader through a worker to the
// writer: the lines read, and the output lines of their rows.
struct RowBlock {
    std::string lines;  // whole lines, each with its '\n'
    // Where in `lines` an over-long line stands, as an empty line.
    std::vector<std::size_t> overlong;
    std::string written;  // the first writtenSize bytes
    std::size_t writtenSize = 0;
    bool allComputed = true;
    // What stopped the rows part way; `written` holds the rows before it.
    std::exception_ptr failure;
};

// Computes blocks of rows on worker threads and writes their output in the
// order the blocks were handed in, on one writer thread. It holds a fixed
// number of blocks, so memory stays bounded: Free waits while every block is
// on its way. It does not read: the caller fills the blocks on its own
// thread. It knows nothing of rows: the caller says how a block is computed
// and how output is written.
class OrderedWorkers {
public:
    // Computes one block on a worker: fills `written`, `writtenSize` and
    // `allComputed`.
    // May throw; the rows before the failure must be in `written`.
    using Compute = std::function<void(RowBlock&)>;
    // Called once on each worker, on its own thread: that worker's Compute.
    using MakeCompute = std::function<Compute()>;
    // Writes one block's output; throws when writing failed.
    using Write = std::function<void(std::string_view)>;

    // Starts the writer and up to `workers` workers. A thread that cannot be
    // started is left out; when no worker runs, Running() is false and the
    // caller computes on its own thread.
    OrderedWorkers(unsigned workers, MakeCompute makeCompute, Write write);
    // Stops and joins the threads; blocks not yet written are dropped.
    ~OrderedWorkers();
    OrderedWorkers(const OrderedWorkers&) = delete;
    OrderedWorkers& operator=(const OrderedWorkers&) = delete;

    bool Running() const;

    // An empty block to fill, waiting for one while all are on their way.
    // Returns nullptr once a failure stopped the batch: read no more.
    RowBlock* Free();
    // Hands a block from Free, filled, to the workers.
    void Submit(RowBlock* block);
    // Waits until every block handed in is written, then stops the threads.
    // Returns whether every row computed. Throws the first failure in the
    // blocks' order: a block's (after writing the rows before it), or a
    // write's (nothing after it is written).
    bool Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};
