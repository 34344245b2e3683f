#pragma once
// Helper threads kept for the whole process, lent to one task at a time: the calling thread runs
// the task as lane 0 and every helper that arrives while it runs joins as another lane. A task
// shares its work out by itself (a counter of what is taken), so a helper that is late, asleep or
// busy with another process leaves nothing undone: the caller takes what is left, and waits only
// for the lanes that started.
#include <cstdint>

class dxWorkerPool
{
public:
    typedef void (*Task)(void* context, int lane);
    static constexpr int k_MAX_LANES = 4;

    // Runs task(context, lane) on the calling thread (lane 0) and on helpers that join in time
    // (lanes 1 to lanes - 1, each at most once); returns once every started lane has returned.
    // Helpers are started at the first call that asks for them. A second thread calling while a
    // task runs gets no helper: its task runs on it alone.
    static void Run(Task task, void* context, int lanes);
    // How long an idle helper watches for the next task before it sleeps, in microseconds.
    static void SetSpinMicroseconds(uint32_t uMicroseconds);
};
