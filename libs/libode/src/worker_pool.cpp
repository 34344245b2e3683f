#include "worker_pool.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace
{
// Set in the count of joined helpers when the caller has ended its own lane: none joins after.
constexpr uint32_t k_CLOSED = 1u << 31;

std::atomic<uint32_t> g_uSpinMicroseconds{200};

void spinPause()
{
    __builtin_ia32_pause();
}

struct sPool
{
    // Bumped for every task (and at the end): what a helper watches.
    std::atomic<uint32_t> generation{0};
    // Helpers that joined the current task, with k_CLOSED once it takes no more.
    std::atomic<uint32_t> joined{k_CLOSED};
    // Helpers that joined the current task and have returned.
    std::atomic<uint32_t> finished{0};
    std::atomic<int32_t> sleepers{0};
    std::atomic<bool> busy{false};
    std::atomic<bool> stop{false};
    // The current task, written before joined is reset; read after a helper joins.
    dxWorkerPool::Task task = nullptr;
    void* context = nullptr;
    int lanes = 1;
    std::thread threads[dxWorkerPool::k_MAX_LANES - 1];
    int started = 0;

    ~sPool()
    {
        stop.store(true);
        generation.fetch_add(1);
        generation.notify_all();
        for (int i = 0; i < started; i++)
            threads[i].join();
    }

    // Spins a while on the generation, then sleeps on it; returns the generation it saw change.
    uint32_t waitForTask(uint32_t seen)
    {
        const auto spinEnd = std::chrono::steady_clock::now() +
                             std::chrono::microseconds(g_uSpinMicroseconds.load());
        for (uint32_t spins = 1;; spins++)
        {
            const uint32_t now = generation.load(std::memory_order_acquire);
            if (now != seen)
                return now;
            spinPause();
            if ((spins & 63) == 0 && std::chrono::steady_clock::now() > spinEnd)
                break;
        }
        sleepers.fetch_add(1);
        generation.wait(seen);
        sleepers.fetch_sub(1);
        return generation.load(std::memory_order_acquire);
    }

    void helper()
    {
        uint32_t seen = 0;
        for (;;)
        {
            seen = waitForTask(seen);
            if (stop.load())
                return;
            uint32_t j = joined.load(std::memory_order_relaxed);
            while (!(j & k_CLOSED))
            {
                if (joined.compare_exchange_weak(j, j + 1, std::memory_order_acquire,
                                                 std::memory_order_relaxed))
                {
                    const int lane = static_cast<int>(j) + 1;
                    if (lane < lanes)
                        task(context, lane);
                    finished.fetch_add(1, std::memory_order_release);
                    break;
                }
            }
        }
    }

    void start(int helpers)
    {
        while (started < helpers)
        {
            try
            {
                threads[started] = std::thread([this] { helper(); });
            }
            catch (const std::system_error&)
            {
                return; // fewer helpers: the caller does their share
            }
            started++;
        }
    }
};

sPool& pool()
{
    static sPool s;
    return s;
}
} // namespace

void dxWorkerPool::Run(Task task, void* context, int lanes)
{
    sPool& p = pool();
    bool expected = false;
    if (lanes <= 1 || !p.busy.compare_exchange_strong(expected, true))
    {
        task(context, 0);
        return;
    }
    lanes = lanes < k_MAX_LANES ? lanes : k_MAX_LANES;
    p.start(lanes - 1);
    p.task = task;
    p.context = context;
    p.lanes = lanes;
    p.finished.store(0, std::memory_order_relaxed);
    p.joined.store(0, std::memory_order_release);
    p.generation.fetch_add(1);
    if (p.sleepers.load() > 0)
        p.generation.notify_all();
    task(context, 0);
    const uint32_t joined = p.joined.fetch_or(k_CLOSED) & ~k_CLOSED;
    for (uint32_t spins = 1; p.finished.load(std::memory_order_acquire) < joined; spins++)
    {
        spinPause();
        if ((spins & 1023) == 0)
            std::this_thread::yield();
    }
    p.busy.store(false, std::memory_order_release);
}

void dxWorkerPool::SetSpinMicroseconds(uint32_t uMicroseconds)
{
    g_uSpinMicroseconds.store(uMicroseconds);
}
