#pragma once
// Starts request threads and keeps them in the process-wide list g_pHTTPThreads (created by
// lwBase, which reaps finished threads once per idle pass). Main thread only.
#include <cstdint>

#include "lcarray.h"    // lcArray, the thread list

class lwThreadHTTP;
struct sHTTPResponse;

// The process-wide list of request threads; entries may be null. Owned by lwBase.
extern lcArray<lwThreadHTTP*>* g_pHTTPThreads;

// Receives a response when its result pointer is set; the request clears it first.
struct sHTTPRequestSink
{
    sHTTPResponse* m_pResult = nullptr;
};

class lwInternetSession
{
public:
    // Starts a thread for the URL and appends it to the list; false (object deleted) when the
    // thread cannot be started or there is no list.
    static bool StartRequest(const char* pUrl);
    // At most two attempts, the second after a pause of the time-out; an attempt succeeds when
    // the thread's wait ended before the time-out (seconds). The thread is then stopped, waited
    // for and deleted, and its entry emptied (the list's count stays).
    static bool Request(sHTTPRequestSink& rSink, const char* pUrl, double dTimeout);

private:
    static bool WaitForLastThread(double dTimeout);
    static void FinishLastThread(sHTTPRequestSink& rSink);
};
