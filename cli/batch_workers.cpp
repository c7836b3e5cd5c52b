#include "batch_workers.h"

#include <algorithm>
#include <cstdlib>

// MinGW's "-win32" C++ library has no std::thread, and WebAssembly without
// shared memory starts none: those builds run one thread.
#if (defined(_WIN32) && !defined(_GLIBCXX_HAS_GTHREADS)) ||                                                            \
    (defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__))
#define CABLE_THREADS 0
#else
#define CABLE_THREADS 1
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#endif

#if defined(__linux__)
#include <sched.h>
#endif

unsigned UsableCores()
{
#if CABLE_THREADS
#if defined(__linux__)
    cpu_set_t cores;
    if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cores));
#endif
    return std::max(1u, std::thread::hardware_concurrency());
#else
    return 1;
#endif
}

#if CABLE_THREADS

namespace {

// The blocks of one run and where each is. Reading has a lock of its own,
// so a thread that reads keeps no other from handing in or writing a block.
struct OrderedRun {
    OrderedRun(const OrderedWorkers::Read& read, const OrderedWorkers::Write& write) : read(read), write(write) {}

    const OrderedWorkers::Read& read;
    const OrderedWorkers::Write& write;
    std::mutex reading;  // held while a block is read
    std::size_t nextRead = 0;  // the number of the next block read, under `reading`
    std::mutex mutex;  // every field below
    std::condition_variable freed;
    std::condition_variable written;  // a block was written
    std::vector<WorkerBlock*> free;
    // The computed blocks not yet written, block n at n % its size: the
    // blocks on their way, from nextWrite on, are fewer than all blocks.
    std::vector<WorkerBlock*> computed;
    std::size_t nextWrite = 0;  // the number of the next block written
    bool inputEnded = false;  // a read found the end, or failed; set under both locks
    bool stopped = false;  // a failure was met in order: nothing more is written
    bool allComputed = true;
    std::exception_ptr failure;

    // A thread's part: blocks read, computed and written, until the input
    // ends or a failure stops the run. Never throws: a failure goes with its
    // block, or ends the run.
    void Work(const OrderedWorkers::Compute& compute)
    {
        for (;;) {
            WorkerBlock* const block = TakeFree();
            if (block == nullptr)
                return;
            std::size_t number = 0;
            bool hasLines = true;
            {
                const std::lock_guard readingLock(reading);
                if (ReadEnded()) {
                    GiveBack(*block);
                    return;
                }
                number = nextRead++;
                try {
                    hasLines = read(*block);
                    if (!hasLines)
                        EndInput();
                } catch (...) {
                    block->failure = std::current_exception();
                    EndInput();
                }
                if (hasLines && block->InputSize() > OrderedWorkers::kAloneBytes) {
                    // Alone: the blocks before it written, the next not read.
                    std::unique_lock lock(mutex);
                    written.wait(lock, [&] { return stopped || nextWrite == number; });
                    lock.unlock();
                    Finish(*block, number, hasLines, compute);
                    continue;
                }
            }
            Finish(*block, number, hasLines, compute);
        }
    }

    // Computes a block read and hands it in to be written in order.
    void Finish(WorkerBlock& block, std::size_t number, bool hasLines, const OrderedWorkers::Compute& compute)
    {
        if (hasLines)
            try {
                compute(block, [&] { WriteSoFar(block, number); });
            } catch (...) {
                block.failure = std::current_exception();
            }
        std::unique_lock lock(mutex);
        computed[number % computed.size()] = &block;
        if (number == nextWrite)
            WriteInOrder(lock);
    }

    // Writes what block `number` computed so far, once the blocks before it
    // are written; no other block is written meanwhile, since it is next and
    // not handed in. A failed write stops the run and is thrown.
    void WriteSoFar(WorkerBlock& block, std::size_t number)
    {
        std::unique_lock lock(mutex);
        written.wait(lock, [&] { return stopped || nextWrite == number; });
        if (!stopped) {
            lock.unlock();
            try {
                write(block);
            } catch (...) {
                lock.lock();
                failure = std::current_exception();
                Stop();
                throw;
            }
        }
        block.written.Clear();
    }

    // A free block, waiting for one while all are on their way; none once
    // the input ended or a failure stopped the run.
    WorkerBlock* TakeFree()
    {
        std::unique_lock lock(mutex);
        freed.wait(lock, [&] { return stopped || inputEnded || !free.empty(); });
        if (stopped || inputEnded)
            return nullptr;
        WorkerBlock* const block = free.back();
        free.pop_back();
        return block;
    }

    void GiveBack(WorkerBlock& block)
    {
        const std::lock_guard lock(mutex);
        free.push_back(&block);
    }

    // Under `reading`: whether nothing more is read.
    bool ReadEnded()
    {
        const std::lock_guard lock(mutex);
        return inputEnded || stopped;
    }

    // Under `reading`: nothing more is read, and the threads waiting for a
    // free block end.
    void EndInput()
    {
        const std::lock_guard lock(mutex);
        inputEnded = true;
        freed.notify_all();
    }

    // Writes the computed blocks from nextWrite on, in order, while the
    // next is computed; `lock` is released while a block is written.
    void WriteInOrder(std::unique_lock<std::mutex>& lock)
    {
        while (!stopped && computed[nextWrite % computed.size()] != nullptr) {
            WorkerBlock& block = *std::exchange(computed[nextWrite % computed.size()], nullptr);
            lock.unlock();
            std::exception_ptr writeFailure;
            try {
                write(block);
            } catch (...) {
                writeFailure = std::current_exception();
            }
            lock.lock();
            allComputed &= block.allComputed;
            if (writeFailure || block.failure) {
                failure = writeFailure ? writeFailure : block.failure;
                Stop();
            }
            Recycle(block);
            ++nextWrite;
            freed.notify_one();
            written.notify_all();
        }
    }

    // Under `mutex`: a failure was met in order; nothing more is written, and
    // the threads waiting for a block or for their turn go on.
    void Stop()
    {
        stopped = true;
        freed.notify_all();
        written.notify_all();
    }

    // Makes a written block free again; one that held a long record gives
    // its memory back.
    void Recycle(WorkerBlock& block)
    {
        constexpr std::size_t kKeptBytes = 4 * OrderedWorkers::kAloneBytes;
        for (ScannedRecords& input : block.inputs) {
            if (input.text.capacity() > kKeptBytes)
                std::string().swap(input.text);
            input.Clear();
        }
        block.reads = 0;
        block.written.Trim(kKeptBytes);
        block.allComputed = true;
        block.failure = nullptr;
        free.push_back(&block);
    }
};

}  // namespace

std::optional<bool> OrderedWorkers::Run(unsigned threads, const Read& read, const MakeCompute& makeCompute,
                                        const Write& write)
{
    std::vector<Compute> computes;
    const std::size_t count = std::clamp<std::size_t>(threads, 1, kMaxThreads);
    for (std::size_t i = 0; i < count; ++i)
        computes.push_back(makeCompute());
    OrderedRun run(read, write);
    // A block for each thread to compute, and kSpareBlocks computed ones
    // waiting for the blocks before them: the writing, one block at a time,
    // is what bounds the speed, so more would only hold memory.
    std::vector<WorkerBlock> blocks(computes.size() + kSpareBlocks);
    for (WorkerBlock& block : blocks)
        run.free.push_back(&block);
    run.computed.assign(blocks.size(), nullptr);
    std::vector<std::thread> started;
    started.reserve(computes.size());
    // A system out of threads (or of memory for their stacks) runs fewer.
    try {
        for (std::size_t i = 1; i < computes.size(); ++i)
            started.emplace_back([&run, &compute = computes[i]] { run.Work(compute); });
    } catch (const std::system_error&) {
    }
    if (started.empty())
        return std::nullopt;
    run.Work(computes[0]);
    for (std::thread& thread : started)
        thread.join();
    if (run.failure)
        std::rethrow_exception(run.failure);
    return run.allComputed;
}

#else

// No thread starts: the caller computes itself.
std::optional<bool> OrderedWorkers::Run(unsigned, const Read&, const MakeCompute&, const Write&)
{
    return std::nullopt;
}

#endif
