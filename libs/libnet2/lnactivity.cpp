/*
 * Default reactions to transport events: each handler writes one trace line and changes nothing,
 * so a derived activity overrides just the events it needs and supplies Update.
 */
#include "lnactivity.h"

#include "lcglobals.h"
#include "lnpacket.h"

lnActivity::~lnActivity() = default;

void lnActivity::ServerAvailable(uint32_t uAddress, uint16_t uPort)
{
    char aText[24];
    // The lowest byte is printed first, as the address is in network order; the longest text, 15
    // characters and the terminator, fits the buffer.
    lcSnprintf(aText, sizeof(aText), "%d.%d.%d.%d", int32_t(uAddress & 0xFF),
               int32_t((uAddress >> 8) & 0xFF), int32_t((uAddress >> 16) & 0xFF),
               int32_t(uAddress >> 24));
    LC_TRACE("Server available on %s:%d", aText, int32_t(uPort));
}

void lnActivity::Started(lnSocketUDP* pSocket, int32_t iID)
{
    if (iID == 0)
        LC_TRACE("Server started");
    else
        LC_TRACE("Client started with ID %d", iID);
}

void lnActivity::NewConnection(int32_t iID)
{
    LC_TRACE("New connection with ID %d", iID);
}

void lnActivity::EndConnection(int32_t iID)
{
    LC_TRACE("End connection from ID n°%d", iID);
}

void lnActivity::ReceiveMessage(lnPacket* pMessage, lnEndPoint* pEndPoint)
{
    LC_TRACE("Receiving message (%s)", lnPacketName(pMessage->GetPacketID()));
}
