/*
 * Implements a request thread that keeps its URL, declines its tick, and closes before its own
 * members are destroyed.
 */
#include "lwthreadhttp.h"

#include "lcmemorymanager.h"

lwThreadHTTP::lwThreadHTTP(const char* pUrl)
{
    m_sUrl.AssignText(pUrl != nullptr ? pUrl : "");
}

lwThreadHTTP::~lwThreadHTTP()
{
    Close();
    LC_DELETE(m_pResponse);
}

bool lwThreadHTTP::OnTick()
{
    return false;
}

sHTTPResponse* lwThreadHTTP::TakeResponse()
{
    sHTTPResponse* pResponse = m_pResponse;
    m_pResponse = nullptr;
    return pResponse;
}
