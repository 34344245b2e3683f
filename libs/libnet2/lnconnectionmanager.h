#pragma once
// Owns the transport's sockets and pumps them: one network pass per call, never waiting.
// Main thread only. The clock can be replaced, so that tests drive time themselves.
#include <cstdint>
#include <vector>

class lnSocketUDP;

// Milliseconds of the transport's clock; pContext is what was given with it.
typedef int64_t (*lnClockFunction)(void* pContext);

class lnConnectionManager
{
public:
    lnConnectionManager() = default;
    virtual ~lnConnectionManager();   // destroys every socket of the list
    lnConnectionManager(const lnConnectionManager&) = delete;
    lnConnectionManager& operator=(const lnConnectionManager&) = delete;

    // One network pass: each socket's pass; a failed socket leaves the list.
    void Update();
    void AddSocket(lnSocketUDP* pSocket);   // owned from now on
    // Takes the socket out of the sets and the list without destroying it.
    void RemoveSocket(uint32_t uPosition);
    uint32_t GetNbSockets() const { return uint32_t(m_aSockets.size()); }
    lnSocketUDP* GetSocket(uint32_t uPosition) const { return m_aSockets[uPosition]; }

    // Null restores the transport's own clock.
    void SetClock(lnClockFunction pClock, void* pContext);
    int64_t GetTime() const;

protected:
    std::vector<lnSocketUDP*> m_aSockets;   // owned
    std::vector<uintptr_t> m_aReadSet;      // handles to poll, at most 64

private:
    lnClockFunction m_pClock = nullptr;
    void* m_pClockContext = nullptr;

    bool IsPolled(uintptr_t uHandle) const;   // in the read set
};
