#pragma once
// Feeds datagrams from anyone through the checks and one endpoint's receive path, exactly as
// the socket's receive loop does, then runs the endpoint's pass. Needs the core services.
#include "lcmemorymanager.h"
#include "lnendpoint.h"
#include "lnpacket.h"
#include "lnpacketcontainer.h"

#include <winsock2.h>

#include <cstring>
#include <vector>

class cNetFuzzHarness
{
public:
    // Replies go to that loopback port; the default, discard, has nobody reading.
    explicit cNetFuzzHarness(uint16_t uPeerPort = 9)
    {
        WSADATA sData;
        WSAStartup(MAKEWORD(2, 2), &sData);
        m_uSocket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in sLocal;
        std::memset(&sLocal, 0, sizeof(sLocal));
        sLocal.sin_family = AF_INET;
        sLocal.sin_addr.s_addr = inet_addr("127.0.0.1");
        bind(m_uSocket, reinterpret_cast<sockaddr*>(&sLocal), sizeof(sLocal));
        u_long uOn = 1;
        ioctlsocket(m_uSocket, FIONBIO, &uOn);
        std::memset(&m_sPeer, 0, sizeof(m_sPeer));
        m_sPeer.sin_family = AF_INET;
        m_sPeer.sin_port = htons(uPeerPort);
        m_sPeer.sin_addr.s_addr = inet_addr("127.0.0.1");
        NewEndPoint();
    }
    ~cNetFuzzHarness()
    {
        LC_DELETE(m_pEndPoint);
        closesocket(m_uSocket);
        WSACleanup();
    }
    cNetFuzzHarness(const cNetFuzzHarness&) = delete;
    cNetFuzzHarness& operator=(const cNetFuzzHarness&) = delete;

    // One datagram, then one pass of the endpoint, 7 ms later.
    void Feed(const uint8_t* pData, size_t uSize)
    {
        m_iNow += 7;
        // Longer than a block: the receive reports it too long and nothing is read.
        if (uSize > 0 && uSize <= k_NET_BLOCK_SIZE)
            Receive(pData, uint32_t(uSize));
        Pass();
    }
    // One endpoint pass at the current time; the handed-over messages go to paDelivered
    // (payload bytes) or are freed. A failed endpoint is replaced by a fresh one.
    bool Pass(std::vector<std::vector<uint8_t>>* paDelivered = nullptr)
    {
        std::vector<lnPacket*> aMessages;
        bool bAlive = m_pEndPoint->Update(&aMessages, m_iNow);
        for (lnPacket*& rpMessage : aMessages)
        {
            if (paDelivered)
                paDelivered->emplace_back(rpMessage->GetPayload(),
                                          rpMessage->GetPayload() + rpMessage->GetPayloadSize());
            lnPacket::Destroy(rpMessage);
        }
        if (!bAlive)
        {
            LC_DELETE(m_pEndPoint);
            NewEndPoint();
        }
        return bAlive;
    }
    void SetTime(int64_t iNow) { m_iNow = iNow; }
    lnEndPoint& GetEndPoint() { return *m_pEndPoint; }
    int64_t GetTime() const { return m_iNow; }

    // The socket's receive path for one datagram of the peer.
    void Receive(const uint8_t* pData, uint32_t uSize)
    {
        lnPacketContainer* pContainer = lnPacketContainer::CreateEmpty();
        std::memcpy(pContainer->GetBytes(), pData, uSize);
        if (!pContainer->Check(uSize))
        {
            lnPacketContainer::Destroy(pContainer);
            return;
        }
        m_pEndPoint->CountReceived(m_iNow, uSize);
        if (pContainer->IsReliable())
        {
            if (!m_pEndPoint->GetReceiver().ReceiveReliableContainer(pContainer, m_iNow))
                lnPacketContainer::Destroy(pContainer);
            return;
        }
        std::vector<lnPacket*> aMessages;
        pContainer->Split(aMessages);
        for (lnPacket*& rpMessage : aMessages)
        {
            uint32_t uId = rpMessage->GetPacketID();
            bool bForReceiver = uId == ePacket_CheckRTT || uId == ePacket_CheckRTT_Answer
                                || uId == ePacket_AcknowledgeReliables || uId == ePacket_UserMessage
                                || uId == ePacket_VoiceMessage;
            if (bForReceiver && !m_pEndPoint->GetReceiver().ReceiveUnreliableMessage(rpMessage, m_iNow))
                continue;   // kept by the receiver
            lnPacket::Destroy(rpMessage);
        }
        lnPacketContainer::Destroy(pContainer);
    }

private:
    void NewEndPoint()
    {
        m_pEndPoint = LC_NEW(lnEndPoint)(m_iNow);
        m_pEndPoint->Set(m_uSocket, &m_sPeer, 1);
    }

    SOCKET m_uSocket;
    sockaddr_in m_sPeer;
    lnEndPoint* m_pEndPoint = nullptr;
    int64_t m_iNow = 100000;
};

// Datagrams a fuzzer starts from: one of each kind the receive path handles.
inline std::vector<std::vector<uint8_t>> NetFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> aSeeds;
    auto add = [&](uint32_t uFlags, std::vector<std::pair<uint32_t, std::vector<uint8_t>>> aMessages,
                   uint32_t uSequence) {
        lnPacketContainer* p = lnPacketContainer::Create(uFlags);
        for (auto& rMessage : aMessages)
            p->AddMessage(rMessage.second.data(), uint32_t(rMessage.second.size()), rMessage.first);
        if (uFlags == k_FLAGS_RELIABLE)
        {
            uint8_t aTrailer[12] = {0xEF, 0xBE, 0xAD, 0xBA, uint8_t(uSequence), uint8_t(uSequence >> 8), 0, 0};
            p->AddMessage(aTrailer, 12, ePacket_ReliableData);
        }
        aSeeds.emplace_back(p->GetBytes(), p->GetBytes() + p->GetTotalSize());
        lnPacketContainer::Destroy(p);
    };
    for (uint32_t uSequence = 1; uSequence <= 4; ++uSequence)
        add(k_FLAGS_RELIABLE, {{ePacket_UserMessage, {1, 2, 3}}, {ePacket_UserMessage, std::vector<uint8_t>(300, 9)}},
            uSequence);
    add(k_FLAGS_UNRELIABLE, {{ePacket_CheckRTT, {1, 0, 0, 0, 2, 0, 0, 0}},
                             {ePacket_CheckRTT_Answer, {2, 0, 0, 0, 0, 0x90, 0x86, 1, 0, 1, 0, 0, 0,
                                                        1, 0, 0, 0, 0x90, 0x86, 1, 0, 1, 0, 0, 0}},
                             {ePacket_AcknowledgeReliables, {1, 1, 0, 0, 0, 5, 0, 0, 0}}},
        0);
    add(k_FLAGS_UNRELIABLE, {{ePacket_UserMessage, {7, 7}}, {ePacket_VoiceMessage, std::vector<uint8_t>(40, 3)}}, 0);
    return aSeeds;
}
