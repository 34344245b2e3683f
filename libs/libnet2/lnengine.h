#pragma once
// Free functions over Winsock used by the transport; no state of their own.
#include <cstdint>

class lcStringAlloc;
class lnPacketContainer;
struct sockaddr_in;
typedef uintptr_t SOCKET;

constexpr uint32_t k_ENGINE_WOULD_BLOCK = 0x80000000u;   // result of a receive or send that would block

namespace lnEngine
{
// Dotted text first, then a host-name look-up; false when neither gives an address.
// uAddress is in network order.
bool ResolveIP(const char* pText, uint32_t* pAddress);
// The same for a narrow string (a wide one is asserted and refused).
bool ResolveIP(const lcStringAlloc& rText, uint32_t* pAddress);
// A UDP socket bound to the port on any local address, broadcasting allowed; the bound
// address (with the real port when 0 was asked) goes to pLocal. INVALID_SOCKET on failure.
SOCKET CreateSocket(sockaddr_in* pLocal, uint16_t uPort);
// The whole container to the destination (to 255.255.255.255 on the destination's port when
// the container's broadcast flag is set). Length sent (also when the send would block), 0 on
// a short send, else the negative 0x80070000 | error.
int32_t SendTo(SOCKET uSocket, const lnPacketContainer& rContainer, const sockaddr_in& rTo);
// At most 1264 bytes: the byte count, k_ENGINE_WOULD_BLOCK (also for a datagram that is
// dropped here: too long, or a reset from a departed peer), or -1.
int32_t ReceiveFrom(SOCKET uSocket, lnPacketContainer* pBlock, sockaddr_in* pFrom);
// Milliseconds of the transport's own clock, from the performance counter.
int64_t GetTimeMs();
}
