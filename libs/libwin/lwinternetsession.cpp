#include "lwinternetsession.h"

#include "lcmemorymanager.h"
#include "lctime.h"
#include "lwthreadhttp.h"
#include "windows.h"

lcArray<lwThreadHTTP*>* g_pHTTPThreads = nullptr;

namespace
{
lwThreadHTTP* LastThread()
{
    if (g_pHTTPThreads == nullptr || g_pHTTPThreads->GetSize() == 0)
        return nullptr;
    return g_pHTTPThreads->Last();
}
}

bool lwInternetSession::StartRequest(const char* pUrl)
{
    if (g_pHTTPThreads == nullptr)
        return false;
    lwThreadHTTP* pThread = LC_NEW(lwThreadHTTP)(pUrl);
    if (pThread == nullptr)
        return false;
    if (!pThread->Start(0))
    {
        LC_DELETE(pThread);
        return false;
    }
    g_pHTTPThreads->Add(pThread);
    return true;
}

bool lwInternetSession::Request(sHTTPRequestSink& rSink, const char* pUrl, double dTimeout)
{
    bool bSuccess = false;
    for (int32_t iAttempt = 0; iAttempt < 2 && !bSuccess; ++iAttempt)
    {
        if (iAttempt > 0)
            Sleep(static_cast<DWORD>(dTimeout * 1000.0));
        rSink.m_pResult = nullptr;
        if (!StartRequest(pUrl))
            continue;
        bSuccess = WaitForLastThread(dTimeout);
        FinishLastThread(rSink);
    }
    return bSuccess;
}

// Waits while the thread just started runs, has started and is not done.
bool lwInternetSession::WaitForLastThread(double dTimeout)
{
    double dDeadline = GetTimeSeconds() + dTimeout;
    while (GetTimeSeconds() < dDeadline)
    {
        lwThreadHTTP* pThread = LastThread();
        if (pThread == nullptr || pThread->GetState() != lcThreadCtrl::k_STATE_RUNNING ||
            pThread->IsDone() || !pThread->IsStarted())
            return true;
        Sleep(0);
    }
    return false;
}

// The thread was asked to stop and its tick declines at once, so it is waited for, closed and
// deleted here. No part of the system sets the sink's pointer: a response is never handed over.
void lwInternetSession::FinishLastThread(sHTTPRequestSink& rSink)
{
    lwThreadHTTP* pThread = LastThread();
    if (pThread == nullptr)
        return;
    pThread->Close();
    sHTTPResponse* pResponse = pThread->TakeResponse();
    if (rSink.m_pResult != nullptr && pResponse != nullptr)
        rSink.m_pResult = pResponse;
    else
        LC_DELETE(pResponse);
    LC_DELETE(pThread);
    g_pHTTPThreads->Last() = nullptr;   // the count stays until the loop finds every entry empty
}
