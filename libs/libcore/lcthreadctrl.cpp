/*
 * Runs a worker thread around three events: started, stop and done. Start makes the events before
 * the thread, because ThreadMain uses them at once; Stop signals, waits and hands over to Close,
 * which joins the thread before releasing the handles.
 */
#include "lcthreadctrl.h"

#include "windows.h"

namespace
{
DWORD WINAPI ThreadEntry(LPVOID pParameter)
{
    return static_cast<lcThreadCtrl*>(pParameter)->ThreadMain();
}

void CloseAndClear(void*& rHandle)
{
    if (rHandle != nullptr)
    {
        CloseHandle(rHandle);
        rHandle = nullptr;
    }
}
}

lcThreadCtrl::~lcThreadCtrl()
{
    Close();
}

bool lcThreadCtrl::Start(uint32_t uPeriod)
{
    // Manual reset keeps an event set after a wait, so IsStarted and IsDone can test it repeatedly
    // without consuming it.
    m_pStarted = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_pStarted == nullptr)
        return false;
    m_pStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_pStop == nullptr)
        return false;
    m_pDone = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (m_pDone == nullptr)
        return false;
    m_uPeriod = uPeriod;
    DWORD uId = 0;
    m_pThread = CreateThread(nullptr, 0, ThreadEntry, this, 0, &uId);
    if (m_pThread == nullptr)
        return false;
    m_uThreadId = uId;
    Sleep(0);
    m_iState = k_STATE_RUNNING;
    return true;
}

void lcThreadCtrl::Stop(uint32_t uTimeout)
{
    SignalStop();
    if (m_pDone != nullptr)
        WaitForSingleObject(m_pDone, uTimeout);
    // uTimeout limits only the wait above; Close waits for the thread without limit.
    Close();
}

uint32_t lcThreadCtrl::ThreadMain()
{
    if (OnInit())
    {
        SetEvent(m_pStarted);
        for (;;)
        {
            // This wait is both the tick timer and the stop test: with a period of 20 the first
            // tick comes after about 20 ms, and a stop request ends the wait early.
            if (WaitForSingleObject(m_pStop, m_uPeriod) == WAIT_OBJECT_0)
                break;
            if (!OnTick())
                break;
        }
    }
    // Also reached when OnInit fails, in which case the started event was never set.
    OnExit();
    SetEvent(m_pDone);  // the last touch of this object by the worker
    return 0;
}

bool lcThreadCtrl::OnInit()
{
    return true;
}

bool lcThreadCtrl::OnExit()
{
    return true;
}

bool lcThreadCtrl::IsSignalled(void* pEvent)
{
    return pEvent != nullptr && WaitForSingleObject(pEvent, 0) == WAIT_OBJECT_0;
}

bool lcThreadCtrl::IsStarted() const
{
    return IsSignalled(m_pStarted);
}

bool lcThreadCtrl::IsDone() const
{
    return IsSignalled(m_pDone);
}

void lcThreadCtrl::SignalStop()
{
    if (m_pStop != nullptr)
        SetEvent(m_pStop);
}

void lcThreadCtrl::Close()
{
    if (m_pThread != nullptr)
    {
        // The worker may still be inside its last SetEvent: let it leave before closing.
        SignalStop();
        WaitForSingleObject(m_pThread, INFINITE);
        CloseAndClear(m_pThread);
    }
    CloseAndClear(m_pStarted);
    CloseAndClear(m_pStop);
    CloseAndClear(m_pDone);
    m_iState = k_STATE_STOPPED;
}
