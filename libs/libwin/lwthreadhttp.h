#pragma once
// One request thread per URL. Nothing is sent: the tick hook declines at once, so the thread
// ends as soon as it has started.
#include "lcstring.h"       // lcStringAlloc, held by value
#include "lcthreadctrl.h"   // base class

// What a request thread answers; no thread of this system produces one.
struct sHTTPResponse
{
    lcStringAlloc m_sBody;
};

class lwThreadHTTP : public lcThreadCtrl
{
public:
    explicit lwThreadHTTP(const char* pUrl);
    ~lwThreadHTTP() override;       // waits for the thread, then deletes the response
    bool OnTick() override;         // false: the request ends at once

    const lcStringAlloc& GetUrl() const { return m_sUrl; }
    // Hands the response over (null when none); the caller owns it then.
    sHTTPResponse* TakeResponse();

private:
    lcStringAlloc m_sUrl;
    sHTTPResponse* m_pResponse = nullptr;   // owned
};
