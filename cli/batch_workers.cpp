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
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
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

struct OrderedWorkers::State {
    enum class Stage { Queued, Computing, Done };
    struct Entry {
        RowBlock* block;
        Stage stage;
    };

    MakeCompute makeCompute;
    Write write;
    std::vector<std::unique_ptr<RowBlock>> blocks;
    std::vector<RowBlock*> free;
    std::deque<Entry> order;  // the blocks handed in and not yet written
    std::mutex mutex;
    std::condition_variable freed, queued, done;
    bool ending = false;  // no more blocks come
    bool stopped = false;  // a failure, or the destructor: the threads end
    bool allComputed = true;
    std::exception_ptr failure;
    std::thread writer;
    std::vector<std::thread> workers;

    void Stop()
    {
        stopped = true;
        freed.notify_all();
        queued.notify_all();
        done.notify_all();
    }

    void Work()
    {
        Compute compute;
        std::exception_ptr startFailure;
        try {
            compute = makeCompute();
        } catch (...) {
            startFailure = std::current_exception();
        }
        std::unique_lock lock(mutex);
        for (;;) {
            auto next = order.end();
            queued.wait(lock, [&] {
                next = std::find_if(order.begin(), order.end(),
                                    [](const Entry& entry) { return entry.stage == Stage::Queued; });
                return stopped || next != order.end() || ending;
            });
            if (stopped || next == order.end())
                return;
            Entry& entry = *next;
            entry.stage = Stage::Computing;
            lock.unlock();
            if (startFailure)
                entry.block->failure = startFailure;
            else
                try {
                    compute(*entry.block);
                } catch (...) {
                    entry.block->failure = std::current_exception();
                }
            lock.lock();
            entry.stage = Stage::Done;
            done.notify_all();
        }
    }

    void WriteInOrder()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            done.wait(lock, [&] {
                return stopped || (order.empty() && ending) || (!order.empty() && order.front().stage == Stage::Done);
            });
            if (stopped || order.empty())
                return;
            RowBlock& block = *order.front().block;
            lock.unlock();
            std::exception_ptr writeFailure;
            try {
                write(std::string_view(block.written).substr(0, block.writtenSize));
            } catch (...) {
                writeFailure = std::current_exception();
            }
            lock.lock();
            allComputed &= block.allComputed;
            if (writeFailure || block.failure) {
                failure = writeFailure ? writeFailure : block.failure;
                Stop();
                return;
            }
            order.pop_front();
            // A block that held a long line gives its memory back.
            constexpr std::size_t kKeptBytes = 1024 * 1024;
            block.lines.clear();
            if (block.lines.capacity() > kKeptBytes)
                std::string().swap(block.lines);
            if (block.written.size() > kKeptBytes)
                std::string().swap(block.written);
            block.overlong.clear();
            block.writtenSize = 0;
            block.allComputed = true;
            free.push_back(&block);
            freed.notify_one();
        }
    }

    // Ends the threads, each after its current block when `stop`, else
    // after every block handed in.
    void Join(bool stop)
    {
        {
            std::lock_guard lock(mutex);
            ending = true;
            if (stop)
                Stop();
            queued.notify_all();
            done.notify_all();
        }
        for (std::thread& worker : workers)
            worker.join();
        workers.clear();
        if (writer.joinable())
            writer.join();
    }
};

OrderedWorkers::OrderedWorkers(unsigned workers, MakeCompute makeCompute, Write write)
    : state_(std::make_unique<State>())
{
    State& state = *state_;
    state.makeCompute = std::move(makeCompute);
    state.write = std::move(write);
    // Two blocks for each worker (one computing, one waiting) and two for
    // the reader and the writer.
    for (unsigned i = 0; i < 2 * workers + 2; ++i) {
        state.blocks.push_back(std::make_unique<RowBlock>());
        state.free.push_back(state.blocks.back().get());
    }
    // A system out of threads (or of memory for their stacks) runs fewer.
    try {
        state.writer = std::thread([&state] { state.WriteInOrder(); });
        for (unsigned i = 0; i < workers; ++i)
            state.workers.emplace_back([&state] { state.Work(); });
    } catch (const std::system_error&) {
    }
    if (state.workers.empty())
        state.Join(true);
}

OrderedWorkers::~OrderedWorkers() { state_->Join(true); }

bool OrderedWorkers::Running() const { return !state_->workers.empty(); }

RowBlock* OrderedWorkers::Free()
{
    State& state = *state_;
    std::unique_lock lock(state.mutex);
    state.freed.wait(lock, [&] { return state.stopped || !state.free.empty(); });
    if (state.stopped)
        return nullptr;
    RowBlock* const block = state.free.back();
    state.free.pop_back();
    return block;
}

void OrderedWorkers::Submit(RowBlock* block)
{
    State& state = *state_;
    std::lock_guard lock(state.mutex);
    state.order.push_back({block, State::Stage::Queued});
    state.queued.notify_one();
}

bool OrderedWorkers::Finish()
{
    State& state = *state_;
    state.Join(false);
    if (state.failure)
        std::rethrow_exception(state.failure);
    return state.allComputed;
}

#else

// No thread starts: Running() is false, and the caller computes itself.
struct OrderedWorkers::State {};

OrderedWorkers::OrderedWorkers(unsigned, MakeCompute, Write) {}
OrderedWorkers::~OrderedWorkers() = default;
bool OrderedWorkers::Running() const { return false; }
RowBlock* OrderedWorkers::Free() { return nullptr; }
void OrderedWorkers::Submit(RowBlock*) {}
bool OrderedWorkers::Finish() { return true; }

#endif
