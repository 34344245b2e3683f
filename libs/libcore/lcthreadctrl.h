#pragma once
// Worker-thread base: the thread runs OnInit, then OnTick once per period until it is told to
// stop or OnTick declines, then OnExit, signalling its started and done events on the way.
// The owner (main thread) creates, inspects, stops and deletes it; the worker touches only
// its own object. The object must not be deleted while its thread runs: Stop, or Close once
// done, first.
#include <cstdint>

class lcThreadCtrl
{
public:
    static constexpr int32_t k_STATE_STOPPED = 1;
    static constexpr int32_t k_STATE_RUNNING = 2;

    lcThreadCtrl() = default;
    virtual ~lcThreadCtrl();    // closes what is still open
    lcThreadCtrl(const lcThreadCtrl&) = delete;
    lcThreadCtrl& operator=(const lcThreadCtrl&) = delete;

    // Creates the three events and the thread (period in ms); false on any failure, the
    // events made so far staying open until Close or deletion.
    virtual bool Start(uint32_t uPeriod);
    // Sets the stop event, waits up to uTimeout ms for the done event, then closes everything
    // and becomes stopped. A thread that is still running is waited for before its handles
    // are closed, as it may still signal them.
    virtual void Stop(uint32_t uTimeout);
    virtual uint32_t ThreadMain();  // the worker's body
    virtual bool OnInit();          // true in the base
    virtual bool OnTick() = 0;      // false ends the thread
    virtual bool OnExit();          // true in the base

    // Zero-wait tests of the events (false when the event does not exist).
    bool IsStarted() const;
    bool IsDone() const;
    void SignalStop();
    // Closes the events and the thread handle after the thread ended, and becomes stopped.
    void Close();

    int32_t GetState() const { return m_iState; }
    uint32_t GetThreadId() const { return m_uThreadId; }

private:
    static bool IsSignalled(void* pEvent);

    uint32_t m_uPeriod = 0;         // ms between ticks: the stop event's wait time-out
    void* m_pThread = nullptr;      // handles of the Win32 stand-in, owned
    void* m_pStarted = nullptr;
    void* m_pStop = nullptr;
    void* m_pDone = nullptr;
    int32_t m_iState = k_STATE_STOPPED;
    uint32_t m_uThreadId = 0;
};
