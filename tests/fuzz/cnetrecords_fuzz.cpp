// Fuzz target of the game records that come from the network: every input is one record from a
// peer, read by the network activity as the transport hands it over. Byte 0 says how it came
// (bit 0: an order to a client, else a request to the server; bit 1: in a reliable datagram);
// the rest is the record. A request the activity takes goes to the host's server from a
// remote workstation that holds player 1; an order goes to the order inbox of the same game
// joined as a network client of another server. No record may end the process or raise an
// assertion: the server trusts no client, and a client trusts no server.
#include "cengines.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "clooper.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "coreservices.h"
#include "cserversim.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lnpacket.h"
#include "netloopback.h"
#include "corderinbox.h"
#include "sorder.h"
#include "srequestbase.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace
{
constexpr int32_t k_REMOTE = 5;
constexpr uint32_t k_INPUTS_PER_HOST = 512; // then a fresh host: the world cannot grow unbounded

struct sClock
{
    static double Read(void* pContext)
    {
        double& rNow = *static_cast<double*>(pContext);
        rNow += 1e-3;
        return rNow;
    }
};

// A host of a main loop over engines without a render device, with the sample data, in the
// front end, with its own player 0 and the remote workstation's player 1.
class cHost
{
public:
    cHost()
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->SetClock(sClock::Read, &m_dNow);
        m_pEngines->StartServices();
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        // The cubes have no car parts: cars are made without their models.
        for (sCarData& rCar : m_pEngines->GetDataBank()->m_asCarData)
        {
            for (sCarMesh::sColoured& rEntry : rCar.m_sMesh.m_asEntries)
            {
                rEntry.m_sName.Clear();
            }
        }
        m_pEngines->ReadClock();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        HostOnFreePort(*m_pEngines->GetNet()); // a network server, which registers workstations
        m_tOtherServer.Init();
        cServerSim* pServer = m_pLooper->GetServerSim();
        const int32_t iLocal = m_pEngines->nGetMyWorkstationID();
        pServer->ReceiveRequest(NewRequest(sRequestGameStatus(iLocal, 1)), iLocal);
        for (int32_t iSlot = 0; iSlot < 2; ++iSlot)
        {
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = iSlot == 0 ? iLocal : k_REMOTE;
            sJoin.m_iSlot = iSlot;
            pServer->ReceiveRequest(NewRequest(sJoin), sJoin.m_iWorkstation);
        }
    }
    ~cHost()
    {
        const int32_t iLocal = m_pEngines->nGetMyWorkstationID();
        m_pLooper->GetServerSim()->ReceiveRequest(NewRequest(sRequestGameStatus(iLocal, 0)), iLocal);
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        m_tOtherServer.Close();
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    cHost(const cHost&) = delete;
    cHost& operator=(const cHost&) = delete;

    bool IsServing() const { return m_pEngines->GetNet()->GetStatus() == E_NET_STATUS_SERVER; }

    // An order comes to a network client of a server of its own; a request to this host's
    // server. The other server is made anew for each join: it takes a few joins a second.
    void Serve(bool bAsClient)
    {
        cNet* pNet = m_pEngines->GetNet();
        if (bAsClient ? pNet->IsNetworkClient() : IsServing())
        {
            return;
        }
        if (bAsClient)
        {
            m_tOtherServer.SetStatus(E_NET_STATUS_SOLO);
            if (HostOnFreePort(m_tOtherServer))
            {
                JoinOnLoopback(*pNet, m_tOtherServer);
            }
        }
        else
        {
            HostOnFreePort(*pNet);
        }
    }

    // The record through the activity's checks, then to the server or the order inbox.
    void Feed(const uint8_t* pData, uint32_t uSize, bool bOrder, bool bReliable)
    {
        Serve(bOrder);
        // As the main loop: orders only while joined, requests only while serving (after a
        // failed join or host, the record has no reader).
        if (bOrder ? !m_pEngines->GetNet()->IsNetworkClient() : !IsServing())
        {
            return;
        }
        lnPacket* pMessage = lnPacket::Create();
        if (pMessage == nullptr || !pMessage->Set(ePacket_UserMessage, bReliable, pData, uSize))
        {
            lnPacket::Destroy(pMessage);
            return;
        }
        m_tActivity.m_Status = bOrder ? cNetActivity::eClient : cNetActivity::eServer;
        m_tActivity.ReceiveMessage(pMessage, nullptr);
        lnPacket::Destroy(pMessage);
        lcArray<sRequestBase*>& rRequests = m_tActivity.GetReceivedRequests();
        for (uint32_t i = 0; i < rRequests.GetSize(); ++i)
        {
            m_pLooper->GetServerSim()->ReceiveRequest(rRequests[i], k_REMOTE);
        }
        rRequests.RemoveAll();
        m_tActivity.GetReceivedRequestSenders().RemoveAll();
        lcArray<sOrder*>& rOrders = m_tActivity.GetReceivedOrders();
        for (uint32_t i = 0; i < rOrders.GetSize(); ++i)
        {
            m_pLooper->GetOrderInbox()->ReceiveOrder(rOrders[i]);
        }
        rOrders.RemoveAll();
    }

private:
    double m_dNow = 100.0;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cNetActivity m_tActivity;
    cNet m_tOtherServer; // the server of the client that takes the orders
};

// The process's folder with the sample data, its core services and the current host.
struct sState
{
    sState()
    {
        CopySampleData();
        m_tCore.ClearReports();
    }
    ~sState() { LC_DELETE(m_pHost); }
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cHost* m_pHost = nullptr;
    uint32_t m_uInputs = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sState s_sState; // kept for the whole run
    if (uSize < 1 || uSize + k_PACKET_HEADER_SIZE > k_NET_BLOCK_SIZE)
    {
        return 0;
    }
    if (s_sState.m_uInputs++ % k_INPUTS_PER_HOST == 0)
    {
        LC_DELETE(s_sState.m_pHost);
        s_sState.m_pHost = LC_NEW(cHost)();
        s_sState.m_tCore.ClearReports();
    }
    const bool bOrder = (pData[0] & 1) != 0;
    s_sState.m_pHost->Feed(pData + 1, static_cast<uint32_t>(uSize - 1), bOrder, (pData[0] & 2) != 0);
    if (s_sState.m_tCore.CountReports(E_ERRORCHANNEL_ASSERT) != 0)
    {
        std::fprintf(stderr, "%s\n", s_sState.m_tCore.DescribeReports().c_str());
        std::abort(); // a record from a peer reached an assertion
    }
    s_sState.m_tCore.ClearReports();
    return 0;
}
