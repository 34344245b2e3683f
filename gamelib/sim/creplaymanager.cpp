/*
 * Records the orders of a race into a memory stream and plays them back, and keeps per-car ghost
 * runs in a file. An entry is a 4-byte stamp, a 4-byte size and the order's raw bytes. A demo has
 * three chunks: orders before the game start, the race itself, and orders after it; the race chunk
 * waits for its stamps. SwitchMode ends a mode by draining, saving or stopping it, OnGameStartStop
 * and OnGameReset mark the race's edges, and Step delivers what is due. Stamps count from
 * m_uStartLoop, which recording and playback share. Init comes first, and Close must run before
 * destruction.
 */
#include "creplaymanager.h"

#include <cmath>
#include <cstring>

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cenginesound.h"
#include "corderinbox.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "lcchunkmanager.h"
#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "lcstreamfile.h"
#include "lcstreammem.h"
#include "sorder.h"

namespace
{
constexpr const char* k_DEMO_FOLDER = "./Save/User/Demos/";
constexpr const char* k_DEMO_KEY = "Filename";
// A first reservation and no limit: the ghost streams are opened growable.
constexpr uint32_t k_GHOST_RESERVE = 24;
// A ghost of eight cars over a long race stays far below; a bigger file is not one of ours.
constexpr uint32_t k_GHOST_FILE_LIMIT = 64u * 1024u * 1024u;

// WriteDemoOrder drops these types before the game start and after its stop; in the main chunk
// they are recorded like others.
bool IsLeftOutOfEdges(uint32_t uType)
{
    return uType == 8 || uType == 73 || uType == 75;
}

// RecordOrder and CheckGhostRun both ask here, so the recorder cannot write a type that the file
// check would refuse. A type added here changes both sides at once.
bool IsGhostOrder(uint32_t uType)
{
    return uType == sOrderSetMatrix::k_TYPE || uType == sOrderCarState::k_TYPE;
}

// Orders a car gets during a race that a ghost has no use for.
bool IsGhostIgnored(uint32_t uType)
{
    // The answer decides just whether RecordOrder traces a message; listed or not, these orders
    // stay out of the ghost.
    switch (uType)
    {
    case 70: case 73: case 78: case 79: case 80: case 81: case 82: case 88: case 97: case 98:
    case 100: case 106: case 124:
        return true;
    default:
        return false;
    }
}

// The memory stream a chunk manager of ours was bound to.
struct sMemContainer
{
    // Users of this pair delete the chunk manager alone and drop this pointer with it, so it must
    // not be used once the manager is gone.
    lcStreamMem* m_pMemory = nullptr;
    lcChunkManager* m_pChunks = nullptr;
};

sMemContainer NewMemContainer(uint32_t uReserve, bool bGrow)
{
    sMemContainer s;
    s.m_pMemory = LC_NEW(lcStreamMem)();
    s.m_pMemory->Open(uReserve, 0, bGrow);
    // Serialize works in both directions and the stream's mode picks which: writing here, reading
    // in NewReadContainer.
    s.m_pMemory->m_eMode = lcStream::E_IO_MODE_WRITE;
    s.m_pChunks = LC_NEW(lcChunkManager)();
    s.m_pChunks->SFLB_Init(s.m_pMemory, true);
    return s;
}

// One car's recording, read back from a copy of its bytes; null when it is damaged.
lcChunkManager* NewReadContainer(const uint8_t* pBytes, uint32_t uBytes)
{
    lcStreamMem* pMemory = LC_NEW(lcStreamMem)();
    pMemory->Open(uBytes, 0, false);
    pMemory->Write(pBytes, uBytes);
    // The copy left the position at the end, so it goes back to the start before the chunk manager
    // reads the container.
    pMemory->Seek(0, 0);
    pMemory->m_eMode = lcStream::E_IO_MODE_READ;
    lcChunkManager* pChunks = LC_NEW(lcChunkManager)();
    if (!pChunks->SFLB_Init(pMemory, true))
    {
        LC_DELETE(pChunks);
        return nullptr;
    }
    return pChunks;
}

// Reads one sized order into a new order block; null at the end or on a damaged entry.
sOrder* ReadSizedOrder(lcChunkManager* pChunks)
{
    uint32_t uSize = 0;
    // A size below the order header would leave GetType reading unfilled bytes, and one above the
    // buffer would overrun aBytes. The limit itself is refused too.
    if (!pChunks->Serialize(&uSize, 4) || uSize < sizeof(sOrder) || uSize >= sOrder::k_MAX_SIZE)
    {
        return nullptr;
    }
    // The bytes are looked at through an sOrder pointer, hence the alignment.
    alignas(8) uint8_t aBytes[sOrder::k_MAX_SIZE];
    if (!pChunks->Serialize(aBytes, uSize))
    {
        return nullptr;
    }
    const sOrder* pRead = reinterpret_cast<const sOrder*>(aBytes);
    // The order's type sits inside the bytes, so they are staged on the stack first; the block can
    // be requested once type and size are known.
    sOrder* pOrder = NewOrder(pRead->GetType(), uSize);
    if (pOrder != nullptr)
    {
        std::memcpy(static_cast<void*>(pOrder), aBytes, uSize);
    }
    return pOrder;
}

// The entries of one car's recording: stamp, size, a matrix or car state order of its size.
bool CheckGhostRun(const uint8_t* pBytes, uint32_t uBytes, const char*& rpReason)
{
    lcStreamMem tMemory;
    // The stream works on the caller's bytes without a copy. Reading mode leaves them unchanged,
    // which is what makes the const_cast acceptable.
    tMemory.OpenBorrowed(const_cast<uint8_t*>(pBytes), uBytes);
    tMemory.m_eMode = lcStream::E_IO_MODE_READ;
    lcChunkManager tChunks;
    // False because the stream lives on this stack frame; the containers built on the heap pass
    // true.
    if (!tChunks.SFLB_Init(&tMemory, false))
    {
        rpReason = "a car's run is not a chunk container";
        return false;
    }
    uint32_t uStamp = 0;
    // The run ends where no further stamp can be read, so a run without entries passes.
    while (tChunks.Serialize(&uStamp, 4))
    {
        uint32_t uSize = 0;
        if (!tChunks.Serialize(&uSize, 4))
        {
            rpReason = "an entry ends after its stamp";
            return false;
        }
        alignas(8) uint8_t aBytes[sOrder::k_MAX_SIZE];
        if (uSize < sizeof(sOrder) || uSize >= sOrder::k_MAX_SIZE ||
            !tChunks.Serialize(aBytes, uSize))
        {
            rpReason = "an entry's size runs past its chunk";
            return false;
        }
        const sOrder* pOrder = reinterpret_cast<const sOrder*>(aBytes);
        // Three sizes have to agree: the one stored before the order, the one in its own header
        // and the catalogue's for its type. PlayGhosts can then deliver the entry without checking
        // it again.
        if (!IsGhostOrder(pOrder->GetType()) || pOrder->GetSize() != uSize ||
            GetOrderCatalogueEntry(pOrder->GetType()).m_uSize != uSize)
        {
            rpReason = "an entry is not a matrix or car state order of its size";
            return false;
        }
    }
    return true;
}
} // namespace

cReplayManager::cReplayManager() = default;

cReplayManager::~cReplayManager()
{
    // The arrays' storage is freed below, but not the recordings they point to. Close deletes
    // those, so it has to come first.
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_asGhostRecordInfos.FreeStorage();
    m_asGhostReplayInfos.FreeStorage();
    m_szReplayFile.AssignText("");
    m_szDemoListFile.AssignText("");
}

void cReplayManager::Init(cEngines* pEngines, cServerSim* pServerSim, cClientSim* pClientSim,
                          cOrderInbox* pOrderInbox)
{
    // A second Init closes the first session, which frees its streams before the pointers and
    // state are replaced.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pServerSim = pServerSim;
    m_pClientSim = pClientSim;
    m_pOrderInbox = pOrderInbox;
    m_eReplayMode = E_REPLAY_NONE;
    m_szReplayFile.AssignText("");
    m_eDemoCurrentChunk = E_REPLAYCHUNK_NONE;
    m_bUntimed = false;
    m_uStartLoop = 0;
    m_pPendingOrder = nullptr;
    m_uPendingStamp = 0;
    m_bKeepPlaying = false;
    m_bGhostActive = false;
    m_bInit = true;
}

void cReplayManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    DestroyDemoStream();
    CloseDemoList();
    // Deletes the streams the array elements point to, so it must run before the array's storage
    // is freed.
    DropGhostRecordings();
    m_asGhostRecordInfos.FreeStorage();
    // The ghost cars went with the world; only their recordings are left to free.
    for (uint32_t i = 0; i < m_asGhostReplayInfos.GetSize(); ++i)
    {
        LC_DELETE(m_asGhostReplayInfos[i].pRecordingStream);
    }
    m_asGhostReplayInfos.FreeStorage();
}

uint32_t cReplayManager::GetLoop() const
{
    // This loop counter is the clock behind the demo and ghost stamps. m_pEngines must be set, as
    // it is not checked here.
    return static_cast<uint32_t>(m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop);
}

float cReplayManager::GetRunResult() const
{
    // The largest float stands for no result; IsNewBestGhostTime compares against the same
    // literal, so the two must change together.
    return m_pClientSim != nullptr ? m_pClientSim->GetLastSoloValue() : 3.4028235e38f;
}

void cReplayManager::DeliverLocal(sOrder* pOrder)
{
    // Takes over the order: it goes to the inbox, or is freed when there is none. Callers must not
    // touch it afterwards.
    if (pOrder == nullptr)
    {
        return;
    }
    if (m_pOrderInbox == nullptr)
    {
        FreeOrder(pOrder);
        return;
    }
    m_pOrderInbox->ReceiveOrder(pOrder);
}

// ---------------------------------------------------------------------------------------------
// Modes

void cReplayManager::SetMode(int32_t eMode)
{
    if (eMode == E_REPLAY_NONE)
    {
        // A stop from outside also cancels the repeat. NextDemoChunk stops through SwitchMode
        // instead, which leaves the flag alone and lets playback start again.
        m_bKeepPlaying = false;
    }
    if (eMode != E_REPLAY_DEMOLIST)
    {
        SwitchMode(eMode);
        if (m_eReplayMode != E_REPLAY_DEMOLIST)
        {
            CloseDemoList();
        }
        return;
    }
    CloseDemoList();
    // On entry the replay file names the list itself. SelectDemo overwrites that name with a
    // demo's path, so it is saved first.
    m_szDemoListFile = m_szReplayFile;
    m_pDemoList = g_pIniManager != nullptr && m_szDemoListFile.GetLength() > 0
                      ? g_pIniManager->Open(m_szDemoListFile)
                      : nullptr;
    if (m_pDemoList == nullptr)
    {
        LC_TRACE("can't open demo list %s", m_szDemoListFile.GetText());
        return;
    }
    // A demo must be chosen before the switch, because OpenDemoStream refuses an empty file name.
    SelectDemo(0);
    SwitchMode(E_REPLAY_DEMOLIST);
}

void cReplayManager::SelectDemo(uint32_t uIndex)
{
    m_iDemoIndex = static_cast<int32_t>(uIndex);
    // Emptied first, so a missing list or section leaves no earlier demo's name behind.
    m_szReplayFile.AssignText("");
    if (m_pDemoList == nullptr || !m_pDemoList->SelectSection(uIndex))
    {
        return;
    }
    m_szReplayFile.AssignText(k_DEMO_FOLDER);
    if (m_pDemoList->FindKey(k_DEMO_KEY))
    {
        // One section describes one demo: a value of race1 gives ./Save/User/Demos/race1.
        m_szReplayFile.Append(m_pDemoList->GetCurrentValue());
    }
}

void cReplayManager::CloseDemoList()
{
    if (m_pDemoList != nullptr && g_pIniManager != nullptr)
    {
        // The list came from the ini manager's Open, so it is released there and not deleted here.
        g_pIniManager->Release(m_pDemoList);
    }
    m_pDemoList = nullptr;
}

// Recording and demo playback first pass through E_REPLAY_NONE, so the outgoing mode gets its
// cleanup. The ghost modes just set the mode here; their work starts with OnGameStartStop.
void cReplayManager::SwitchMode(int32_t eMode)
{
    switch (eMode)
    {
    case E_REPLAY_NONE:
        switch (m_eReplayMode)
        {
        case E_REPLAY_GHOST_RECORD:
            // A plain ghost recording is saved without comparing its result to an earlier one.
            SaveGhost(true);
            break;
        case E_REPLAY_PLAY:
        case E_REPLAY_DEMOLIST:
            DeliverRemainingMuted();
            break;
        case E_REPLAY_GHOST_PLAY:
            StopGhostPlayback();
            break;
        case E_REPLAY_GHOST_RECORD_PLAY:
        {
            // Decided before SaveGhost, which on success replaces the best time this result is
            // measured against.
            const bool bBest = IsNewBestGhostTime();
            StopGhostPlayback();
            SaveGhost(bBest);
            break;
        }
        default:
            break;
        }
        // Changed after the cleanup, because DeliverRemainingMuted steps the replay and Step plays
        // nothing once the mode is none.
        m_eReplayMode = E_REPLAY_NONE;
        SetLiveGame(true);
        break;
    case E_REPLAY_RECORD:
        if (m_eReplayMode != E_REPLAY_NONE)
        {
            SetMode(E_REPLAY_NONE);
        }
        m_uTimeOffset = 0;
        if (!OpenDemoStream(false))
        {
            return;
        }
        // Until the game starts, orders are stamped 0 and so are due at once on playback.
        m_bUntimed = true;
        m_eDemoCurrentChunk = E_REPLAYCHUNK_START;
        m_eReplayMode = E_REPLAY_RECORD;
        break;
    case E_REPLAY_PLAY:
    case E_REPLAY_DEMOLIST:
        SetLiveGame(false);
        if (m_eReplayMode != E_REPLAY_NONE)
        {
            // A demo list goes on through its own stop: keep its list.
            const bool bKeep = m_bKeepPlaying;
            SwitchMode(E_REPLAY_NONE);
            m_bKeepPlaying = bKeep;
            // Stopping the previous mode ended with SetLiveGame(true), so the playback state is
            // set again.
            SetLiveGame(false);
        }
        m_bKeepPlaying = true;
        if (!OpenDemoStream(true))
        {
            // A failed open leaves the mode at none, so the flag and the live state are put back
            // to match.
            m_bKeepPlaying = false;
            SetLiveGame(true);
            return;
        }
        m_bUntimed = false;
        m_eDemoCurrentChunk = E_REPLAYCHUNK_START;
        m_eReplayMode = eMode;
        // Step expects an entry to be waiting. The start chunk's stamps are 0, so the single step
        // after this delivers that whole chunk and moves on to the main one.
        ReadDemoEntry();
        Step();
        if (m_pClientSim != nullptr)
        {
            m_pClientSim->SetPause(true);
        }
        break;
    case E_REPLAY_GHOST_RECORD:
    case E_REPLAY_GHOST_PLAY:
    case E_REPLAY_GHOST_RECORD_PLAY:
        m_eReplayMode = eMode;
        break;
    default:
        LC_ERROR("unmanaged replay mode");
        break;
    }
}

// The client and the world learn together whether the game is live or a replay plays back.
void cReplayManager::SetLiveGame(bool bLive)
{
    if (m_pClientSim != nullptr)
    {
        m_pClientSim->SetLiveGame(bLive);
    }
    cWorldAccess* pAccess = m_pOrderInbox != nullptr ? m_pOrderInbox->GetWorldAccess() : nullptr;
    cWorld* pWorld = pAccess != nullptr ? pAccess->GetWorld() : nullptr;
    if (pWorld != nullptr && pWorld->GetWorldControllers() != nullptr)
    {
        pWorld->GetWorldControllers()->SetPlayingBack(!bLive);
    }
}

// Every order left in the replay is delivered at once, so the world ends as the recording did.
void cReplayManager::DeliverRemainingMuted()
{
    cEngineSound* pSound = m_pEngines != nullptr ? m_pEngines->GetSound() : nullptr;
    if (pSound != nullptr)
    {
        pSound->Mute(true);
    }
    // Without waiting for stamps, one Step empties one chunk.
    m_bUntimed = true;
    // A stop during the main chunk takes two steps: the rest of main, then the end chunk. With no
    // current chunk the start lies past the end and the loop does not run at all.
    const int32_t iStart = m_eDemoCurrentChunk < 0 ? E_REPLAYCHUNK_END + 1 : m_eDemoCurrentChunk;
    const int32_t eMode = m_eReplayMode;
    // The last chunk's end switches the mode off; a playback restart waits for the caller.
    const bool bKeep = m_bKeepPlaying;
    m_bKeepPlaying = false;
    for (int32_t i = iStart; i <= E_REPLAYCHUNK_END && m_eReplayMode == eMode; ++i)
    {
        Step();
    }
    m_bKeepPlaying = bKeep;
    // The loop can be left while an entry still waits; it belongs to this object and is freed
    // here.
    FreeOrder(m_pPendingOrder);
    m_pPendingOrder = nullptr;
    m_eDemoCurrentChunk = E_REPLAYCHUNK_NONE;
    if (pSound != nullptr)
    {
        pSound->Mute(false);
    }
}

// ---------------------------------------------------------------------------------------------
// The replay in memory

bool cReplayManager::OpenDemoStream(bool bPlay)
{
    LC_ASSERT(m_szReplayFile.GetLength() > 0, "m_szReplayFile.GetLength() > 0");
    LC_ASSERT(m_eReplayMode == E_REPLAY_NONE, "m_eReplayMode == E_REPLAY_NONE");
    if (m_szReplayFile.GetLength() == 0)
    {
        return false;
    }
    if (bPlay)
    {
        // Playback rereads the stream the last recording left in memory, and fails if there is
        // none.
        if (m_pDemoStream == nullptr)
        {
            return false;
        }
        // The table is appended by the first playback only; later ones read the same offsets.
        m_pDemoStream->Close(false);
        // Comes after Close, since the first Close still has to write the table into the stream.
        m_pDemoMemory->m_eMode = lcStream::E_IO_MODE_READ;
        m_pDemoStream->SeekChunk(0); // false: chunk 0 has no chunk header
        return true;
    }
    // A new recording discards the previous one, along with an order still pending from it.
    DestroyDemoStream();
    const sMemContainer s = NewMemContainer(k_REPLAY_RESERVE, true);
    m_pDemoStream = s.m_pChunks;
    m_pDemoMemory = s.m_pMemory;
    return true;
}

void cReplayManager::DestroyDemoStream()
{
    if (m_pDemoStream != nullptr)
    {
        m_pDemoStream->Close(true);
        LC_DELETE(m_pDemoStream);
    }
    m_pDemoStream = nullptr;
    // Deleting the chunk manager is the whole cleanup; the memory pointer is just forgotten with
    // it.
    m_pDemoMemory = nullptr;
    FreeOrder(m_pPendingOrder);
    m_pPendingOrder = nullptr;
    m_uPendingStamp = 0;
}

// A demo takes orders whatever car they address, while a ghost takes matrix and car state orders
// of the listed cars, and those just between the game's start and stop.
void cReplayManager::RecordOrder(const sOrder* pOrder)
{
    if (m_eReplayMode == E_REPLAY_RECORD)
    {
        WriteDemoOrder(pOrder);
        return;
    }
    if ((m_eReplayMode != E_REPLAY_GHOST_RECORD && m_eReplayMode != E_REPLAY_GHOST_RECORD_PLAY) ||
        !m_bGhostActive)
    {
        return;
    }
    for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
    {
        sGhostInfos& rInfos = m_asGhostRecordInfos[i];
        if (rInfos.uResidentID != pOrder->GetResidentID() || rInfos.pRecordingStream == nullptr)
        {
            continue;
        }
        const uint32_t uType = pOrder->GetType();
        if (IsGhostOrder(uType))
        {
            // Ghost stamps count whole loops, unlike the demo's half loops: with a start at loop
            // 500, an order at loop 530 is stamped 30.
            uint32_t uStamp = GetLoop() - m_uStartLoop;
            uint32_t uSize = pOrder->GetSize();
            rInfos.pRecordingStream->Serialize(&uStamp, 4);
            rInfos.pRecordingStream->Serialize(&uSize, 4);
            // Serialize takes a mutable pointer because it can also read; this stream is in write
            // mode, so the order is left unchanged.
            rInfos.pRecordingStream->Serialize(const_cast<sOrder*>(pOrder), uSize);
        }
        else if (!IsGhostIgnored(uType))
        {
            LC_TRACE("unmanaged order type for cars %d", static_cast<int32_t>(uType));
        }
    }
}

void cReplayManager::WriteDemoOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_pDemoStream != nullptr, "m_pDemoStream");
    if (m_pDemoStream == nullptr)
    {
        return;
    }
    // Before the game start and after its stop, the types listed in IsLeftOutOfEdges are dropped
    // without a trace.
    if (m_eDemoCurrentChunk != E_REPLAYCHUNK_MAIN && IsLeftOutOfEdges(pOrder->GetType()))
    {
        return;
    }
    // m_bPostStep holds the half passed to the latest Step, which has to be called while recording
    // too or the stamps would name the wrong half.
    uint32_t uStamp = m_bUntimed ? 0 : RaceTime(m_bPostStep);
    uint32_t uSize = pOrder->GetSize();
    const bool bResult = m_pDemoStream->Serialize(&uStamp, 4) &&
                         m_pDemoStream->Serialize(&uSize, 4) &&
                         m_pDemoStream->Serialize(const_cast<sOrder*>(pOrder), uSize);
    LC_ASSERT(bResult, "error on writing replay");
    // Checked after the write and in the main chunk alone, so a recording that already reached its
    // end chunk is not thrown away.
    if (static_cast<uint32_t>(m_pDemoMemory->Tell()) > k_REPLAY_LIMIT &&
        m_eDemoCurrentChunk == E_REPLAYCHUNK_MAIN)
    {
        LC_TRACE("replay past %u bytes: discarded", k_REPLAY_LIMIT);
        // The stream is destroyed while the mode is still recording; leaving that mode saves
        // nothing, so the switch to none has no more work on it.
        DestroyDemoStream();
        m_bKeepPlaying = false;
        SwitchMode(E_REPLAY_NONE);
    }
}

void cReplayManager::OnGameStartStop(bool bStart)
{
    switch (m_eReplayMode)
    {
    case E_REPLAY_RECORD:
        if (m_eDemoCurrentChunk == E_REPLAYCHUNK_START)
        {
            LC_ASSERT(bStart, "bStart");
            // Closes the chunk of orders sent before the race. Stamps count from the loop read
            // below.
            m_pDemoStream->NextChunk();
            m_bUntimed = false;
            m_eDemoCurrentChunk = E_REPLAYCHUNK_MAIN;
            m_uStartLoop = GetLoop();
            // Playback will overwrite m_uStartLoop with its own start, so Restamp needs the
            // recorded one kept apart.
            m_uRecordedStartLoop = m_uStartLoop;
        }
        else if (m_eDemoCurrentChunk == E_REPLAYCHUNK_MAIN)
        {
            LC_ASSERT(!bStart, "!bStart");
            m_pDemoStream->NextChunk();
            m_bUntimed = true;
            m_eDemoCurrentChunk = E_REPLAYCHUNK_END;
        }
        // Returns instead of breaking, so that the ghost flag and the start loop set below stay
        // untouched by a demo recording.
        return;
    case E_REPLAY_GHOST_RECORD:
        bStart ? StartGhostRecording() : SwitchMode(E_REPLAY_NONE);
        break;
    case E_REPLAY_GHOST_PLAY:
        bStart ? LoadGhosts() : SwitchMode(E_REPLAY_NONE);
        break;
    case E_REPLAY_GHOST_RECORD_PLAY:
        if (bStart)
        {
            LoadGhosts();
            StartGhostRecording();
        }
        else
        {
            SwitchMode(E_REPLAY_NONE);
        }
        break;
    default:
        return;
    }
    // At a stop the switch to none has already saved or stopped the ghosts, and RecordOrder and
    // PlayGhosts now ignore them.
    m_bGhostActive = bStart;
    m_uStartLoop = GetLoop();
}

void cReplayManager::OnGameReset()
{
    switch (m_eReplayMode)
    {
    case E_REPLAY_RECORD:
        LC_ASSERT(m_eDemoCurrentChunk == E_REPLAYCHUNK_MAIN,
                  "m_eDemoCurrentChunk == E_REPLAYCHUNK_MAIN");
        // The half loops run before the reset. With a start at loop 100 and a reset at 160 this is
        // 120, so playback's first timed step reaches 120 or 121 and delivers the stretch before
        // the reset at once.
        m_uTimeOffset = RaceTime(true);
        break;
    case E_REPLAY_GHOST_RECORD:
        RewindGhostRecording();
        break;
    case E_REPLAY_GHOST_PLAY:
        RewindGhostPlayback();
        break;
    case E_REPLAY_GHOST_RECORD_PLAY:
        if (IsNewBestGhostTime())
        {
            // Leaving the mode saves the run and empties the record list, so the car IDs are
            // copied first and put back afterwards.
            lcArray<uint32_t> auIDs;
            for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
            {
                auIDs.Add(m_asGhostRecordInfos[i].uResidentID);
            }
            SwitchMode(E_REPLAY_NONE);
            for (uint32_t i = 0; i < auIDs.GetSize(); ++i)
            {
                sGhostInfos sInfos;
                sInfos.uResidentID = auIDs[i];
                m_asGhostRecordInfos.Add(sInfos);
            }
            auIDs.FreeStorage();
            SwitchMode(E_REPLAY_GHOST_RECORD_PLAY);
            // Reads back the file the switch to none just saved, so the new best run becomes the
            // ghost to race against.
            LoadGhosts();
            StartGhostRecording();
        }
        else
        {
            // The run was no improvement: it is recorded over, and the same ghosts start again
            // from their first entry.
            RewindGhostRecording();
            RewindGhostPlayback();
        }
        break;
    default:
        break;
    }
}

// Twice a loop: a race moment names the loop since the start and the half of the step, so that
// orders sent before the server step and after it come back in the same halves.
uint32_t cReplayManager::RaceTime(bool bPostStep) const
{
    // Three loops after the start this gives 7 before the server step and 6 after it, so under one
    // loop number the post-step half sorts first. Recording and playback use the same formula.
    return 2 * (GetLoop() - m_uStartLoop) + (bPostStep ? 0 : 1);
}

bool cReplayManager::Step(bool bPostStep)
{
    // Kept even in the recording mode, where Step does nothing else: WriteDemoOrder stamps orders
    // with it.
    m_bPostStep = bPostStep;
    switch (m_eReplayMode)
    {
    case E_REPLAY_NONE:
    case E_REPLAY_RECORD:
    case E_REPLAY_GHOST_RECORD:
        return true;
    case E_REPLAY_GHOST_PLAY:
    case E_REPLAY_GHOST_RECORD_PLAY:
        PlayGhosts();
        return true;
    case E_REPLAY_PLAY:
    case E_REPLAY_DEMOLIST:
        break;
    default:
        LC_ERROR("unmanaged replay mode");
        return true;
    }
    // The offset skips the time before a reset, so the race resumes where the reset stood.
    const uint32_t uTarget = RaceTime(bPostStep) + m_uTimeOffset;
    const int32_t eMode = m_eReplayMode;
    // A delivered order or the end of a chunk can change the mode or the stream, so both are
    // tested again on each round.
    while (m_eReplayMode == eMode && m_pDemoStream != nullptr)
    {
        // An entry that is not yet due stays pending for a later step.
        if (m_uPendingStamp > uTarget && !m_bUntimed)
        {
            return false;
        }
        if (m_pPendingOrder != nullptr)
        {
            sOrder* pOrder = m_pPendingOrder;
            // Cleared before delivery, since DeliverLocal takes ownership and ReadDemoEntry frees
            // whatever is still pending.
            m_pPendingOrder = nullptr;
            // No extra client pre-step per order: the main loop runs it once per step, as it
            // did while recording; another one between steps moves the cars' parts off their
            // bodies and the replay drifts from the race it recorded.
            Restamp(pOrder);
            DeliverLocal(pOrder);
        }
        if (!ReadDemoEntry())
        {
            // The step ends with the chunk, even if the next chunk's first entry is already due.
            // DeliverRemainingMuted relies on this one chunk per step.
            NextDemoChunk();
            return false;
        }
    }
    return false;
}

// An order of the race that carried its own loop (a state a client uploaded, stamped with the
// client's loop) plays at the loop that stands where that loop stood in the recorded race: the
// states it holds stay as fresh against the playing loop as they were against the racing one.
void cReplayManager::Restamp(sOrder* pOrder) const
{
    // Outside the timed race, or with a loop of 0, the order keeps its own value.
    if (m_eDemoCurrentChunk != E_REPLAYCHUNK_MAIN || m_bUntimed || pOrder->GetLoop() == 0)
    {
        return;
    }
    // Recorded from loop 100 with a reset at 160, the offset is 120. Played from loop 1000, the
    // shift is 1000 - 100 - 60 = 840, so an order of loop 170 becomes 1010, ten loops after the
    // start as it was ten after the reset. The offset is halved because it counts half loops.
    const uint32_t uShift = m_uStartLoop - m_uRecordedStartLoop - m_uTimeOffset / 2;
    // The loop fills the upper 28 bits of the word; the low four bits are kept as they were.
    pOrder->m_uWord1 = ((pOrder->GetLoop() + uShift) << 4) | (pOrder->m_uWord1 & 0xFu);
}

// False at the end of the chunk, with nothing pending.
bool cReplayManager::ReadDemoEntry()
{
    FreeOrder(m_pPendingOrder);
    m_pPendingOrder = nullptr;
    m_uPendingStamp = 0;
    // An entry that yields no order is passed over and the next one tried. The loop ends when no
    // stamp can be read.
    while (m_pDemoStream != nullptr && m_pDemoStream->Serialize(&m_uPendingStamp, 4))
    {
        m_pPendingOrder = ReadSizedOrder(m_pDemoStream);
        if (m_pPendingOrder != nullptr)
        {
            return true;
        }
    }
    m_uPendingStamp = 0;
    return false;
}

void cReplayManager::NextDemoChunk()
{
    switch (m_eDemoCurrentChunk)
    {
    case E_REPLAYCHUNK_START:
        m_pDemoStream->SeekChunk(E_REPLAYCHUNK_MAIN);
        m_eDemoCurrentChunk = E_REPLAYCHUNK_MAIN;
        // Fills the pending entry at once, since Step looks at the pending stamp before it reads
        // anything.
        ReadDemoEntry();
        if (m_pEngines != nullptr)
        {
            m_pEngines->Update();
        }
        // Read after the engines' update, so a loop passed in there does not count as race time.
        m_uStartLoop = GetLoop();
        break;
    case E_REPLAYCHUNK_MAIN:
        // The end chunk has no race time of its own, so the next step plays it in one go.
        m_bUntimed = true;
        m_pDemoStream->SeekChunk(E_REPLAYCHUNK_END);
        m_eDemoCurrentChunk = E_REPLAYCHUNK_END;
        ReadDemoEntry();
        break;
    case E_REPLAYCHUNK_END:
    {
        // SwitchMode sets the mode to none, yet the restart below needs to know which one was
        // playing.
        const int32_t eMode = m_eReplayMode;
        // Has to precede SwitchMode, which calls DeliverRemainingMuted again for a playback mode:
        // with no current chunk, that call finds nothing to deliver.
        m_eDemoCurrentChunk = E_REPLAYCHUNK_NONE;
        SwitchMode(E_REPLAY_NONE);
        if (eMode == E_REPLAY_DEMOLIST && m_pDemoList != nullptr)
        {
            const uint32_t uNext = static_cast<uint32_t>(m_iDemoIndex) + 1;
            // Wraps around: in a list of three demos, index 2 is followed by 0.
            SelectDemo(uNext < m_pDemoList->GetSectionCount() ? uNext : 0);
        }
        // A single replay repeats as well as a list. The flag is off when the stop came from
        // outside.
        if (m_bKeepPlaying)
        {
            SwitchMode(eMode);
        }
        break;
    }
    default:
        LC_ERROR("not an available replay chunk");
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Ghosts

void cReplayManager::AddGhostRecordInfo(uint32_t uCarID)
{
    // Stores just the car's ID; its stream is made by StartGhostRecording. A car added after that
    // has no stream, and RecordOrder passes it over.
    if (m_eReplayMode != E_REPLAY_GHOST_RECORD && m_eReplayMode != E_REPLAY_GHOST_RECORD_PLAY)
    {
        return;
    }
    for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
    {
        if (m_asGhostRecordInfos[i].uResidentID == uCarID)
        {
            return; // the start and the stop of one game name the same cars
        }
    }
    sGhostInfos sInfos;
    sInfos.uResidentID = uCarID;
    m_asGhostRecordInfos.Add(sInfos);
}

void cReplayManager::StartGhostRecording()
{
    for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
    {
        sGhostInfos& rInfos = m_asGhostRecordInfos[i];
        LC_ASSERT(rInfos.pRecordingStream == nullptr,
                  "m_asGhostRecordInfos[i].pRecordingStream == NULL");
        LC_DELETE(rInfos.pRecordingStream);
        const sMemContainer s = NewMemContainer(k_GHOST_RESERVE, true);
        rInfos.pRecordingStream = s.m_pChunks;
        rInfos.pMemory = s.m_pMemory;
    }
}

void cReplayManager::DropGhostRecordings()
{
    for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
    {
        // The IDs stay in the list and just the streams go, so the callers decide when to empty
        // it.
        LC_DELETE(m_asGhostRecordInfos[i].pRecordingStream);
        m_asGhostRecordInfos[i].pRecordingStream = nullptr;
        m_asGhostRecordInfos[i].pMemory = nullptr;
    }
}

// The file is made whole in memory, then written beside the old one and moved over it.
void cReplayManager::SaveGhost(bool bSave)
{
    if (bSave)
    {
        LC_TRACE("saving ghost");
        lcStreamMem tFile;
        tFile.m_eMode = lcStream::E_IO_MODE_WRITE;
        lcChunkManager tChunks;
        tChunks.SFLB_Init(&tFile, false);
        const double dBest = static_cast<double>(GetRunResult());
        double dWrite = dBest;
        // The file holds one chunk with the best time, one per car with length and run, and an
        // empty last one opened by the final NextChunk. Two cars make four chunks, which is why
        // CheckGhostFile subtracts 2.
        bool bWritten = tChunks.Serialize(&dWrite, 8) && tChunks.NextChunk();
        for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
        {
            lcChunkManager* pRun = m_asGhostRecordInfos[i].pRecordingStream;
            lcStreamMem* pMemory = m_asGhostRecordInfos[i].pMemory;
            if (pRun == nullptr || pMemory == nullptr)
            {
                continue;
            }
            // Adds the run's own table, so that the bytes copied into the file form a complete
            // container NewReadContainer can open.
            pRun->Close(false);
            // The run's bytes end where its table ended (a rewound run leaves bytes behind).
            uint32_t uLength = static_cast<uint32_t>(pMemory->Tell());
            bWritten = bWritten && tChunks.Serialize(&uLength, 4) &&
                       tChunks.Serialize(pMemory->GetBuffer(), uLength) && tChunks.NextChunk();
        }
        tChunks.Close(false);
        if (bWritten && WriteGhostFile(tFile.GetBuffer(), static_cast<uint32_t>(tFile.Tell())))
        {
            // Updated after a successful write, so a failed one leaves the old best time in force.
            m_dBestGhostTime = dBest;
        }
        else
        {
            LC_TRACE("can't handle file");
        }
    }
    // Runs for an unsaved ghost too: SaveGhost(false) is how a slower run is thrown away.
    DropGhostRecordings();
    m_asGhostRecordInfos.FreeStorage();
}

bool cReplayManager::WriteGhostFile(const void* pBytes, uint32_t uBytes)
{
    lcFileSystem* pSystem =
        g_pFileManager != nullptr ? g_pFileManager->GetWriteFileSystem() : nullptr;
    // Without a write file system, the first registered one is used.
    if (pSystem == nullptr && g_pFileManager != nullptr)
    {
        pSystem = g_pFileManager->GetFileSystem(0);
    }
    if (pSystem == nullptr || m_szReplayFile.GetLength() == 0)
    {
        return false;
    }
    return pSystem->ReplaceFile(m_szReplayFile, pBytes, uBytes) == lcFileSystem::E_REPLACE_DONE;
}

bool cReplayManager::CheckGhostFile(const void* pBytes, uint32_t uBytes, uint32_t& ruCars,
                                    double& rdBestTime, const char*& rpReason)
{
    // The outputs are filled at the very end, so a refused file reports no cars and no best time.
    ruCars = 0;
    rdBestTime = k_NO_GHOST_TIME;
    rpReason = "";
    lcStreamMem tMemory;
    tMemory.OpenBorrowed(const_cast<void*>(pBytes), uBytes);
    tMemory.m_eMode = lcStream::E_IO_MODE_READ;
    lcChunkManager tChunks;
    if (pBytes == nullptr || !tChunks.SFLB_Init(&tMemory, false))
    {
        rpReason = "not a chunk container";
        return false;
    }
    const uint32_t uChunks = tChunks.GetOffsetCount() - 1; // the table is no chunk
    double dBest = 0.0;
    // The best time and the empty last chunk make two, so a file without cars is still accepted.
    if (uChunks < 2)
    {
        rpReason = "fewer than 2 chunks";
        return false;
    }
    // A NaN would lose every comparison in IsNewBestGhostTime, and no later run could replace such
    // a ghost.
    if (!tChunks.Serialize(&dBest, 8) || !std::isfinite(dBest) || !tChunks.NextChunk())
    {
        rpReason = "no best time";
        return false;
    }
    const uint8_t* pFile = static_cast<const uint8_t*>(pBytes);
    // Written as an addition because the counts are unsigned. The first and last chunks are not
    // cars.
    for (uint32_t i = 0; i + 2 < uChunks; ++i)
    {
        uint32_t uSize = 0;
        // The run starts right behind its 4-byte size, which is read below.
        const uint32_t uHere = static_cast<uint32_t>(tMemory.Tell()) + 4;
        const uint32_t uEnd = tChunks.GetOffset(static_cast<uint32_t>(tChunks.GetChunkIndex()) + 1);
        // The start is compared with the end first, so the subtraction cannot wrap. From 24 to an
        // end at 100, a run may take at most 76 bytes.
        if (!tChunks.Serialize(&uSize, 4) || uSize == 0 || uSize == k_NO_STAMP || uHere > uEnd ||
            uSize > uEnd - uHere)
        {
            rpReason = "a car's size runs past its chunk";
            return false;
        }
        if (!CheckGhostRun(pFile + uHere, uSize, rpReason))
        {
            return false;
        }
        // CheckGhostRun read through a stream of its own, so this one still stands at the run's
        // start and has to be moved past it.
        tMemory.Seek(static_cast<int32_t>(uHere + uSize), 0);
        if (!tChunks.NextChunk())
        {
            rpReason = "a car's chunk holds more than its run";
            return false;
        }
    }
    ruCars = uChunks - 2;
    rdBestTime = dBest;
    return true;
}

void cReplayManager::LoadGhosts()
{
    LC_TRACE("loading ghost");
    // Reset first, so that after a missing or refused file the next valid result counts as a new
    // best.
    m_dBestGhostTime = k_NO_GHOST_TIME;
    if (g_pFileManager == nullptr || m_szReplayFile.GetLength() == 0 ||
        g_pFileManager->FindFileSystem(m_szReplayFile) == nullptr)
    {
        return;
    }
    lcStreamFile tFile;
    if (!tFile.Open(m_szReplayFile, lcStream::E_IO_MODE_READ))
    {
        LC_TRACE("file exist, but can't open it");
        return;
    }
    const uint32_t uBytes = tFile.Size();
    // Tested before the buffer is allocated. The limit also keeps the offsets below within the
    // signed range that Seek takes.
    if (uBytes == 0 || uBytes > k_GHOST_FILE_LIMIT)
    {
        LC_TRACE("can't handle file %s: %u bytes", m_szReplayFile.GetText(), uBytes);
        return;
    }
    lcStreamMem tBytes;
    tBytes.Open(uBytes, 0, false);
    const bool bRead = tFile.Read(tBytes.GetBuffer(), uBytes) == uBytes;
    tFile.Close();
    uint32_t uCars = 0;
    double dBest = k_NO_GHOST_TIME;
    // Used when the read falls short, because the check that would set a reason is then skipped.
    const char* pReason = "short read";
    if (!bRead || !CheckGhostFile(tBytes.GetBuffer(), uBytes, uCars, dBest, pReason))
    {
        LC_TRACE("can't handle file %s: %s", m_szReplayFile.GetText(), pReason);
        return;
    }
    m_dBestGhostTime = dBest;
    // Checked whole above: each car's run is where the check found it.
    lcChunkManager tChunks;
    tBytes.m_eMode = lcStream::E_IO_MODE_READ;
    tChunks.SFLB_Init(&tBytes, false);
    tChunks.Serialize(&dBest, 8);
    tChunks.NextChunk();
    for (uint32_t i = 0; i < uCars; ++i)
    {
        uint32_t uSize = 0;
        tChunks.Serialize(&uSize, 4);
        const uint32_t uHere = static_cast<uint32_t>(tBytes.Tell());
        tBytes.Seek(static_cast<int32_t>(uHere + uSize), 0);
        tChunks.NextChunk();
        sGhostInfos sInfos;
        // The container copies the run, so it outlives the file buffer, which is gone when this
        // method returns.
        sInfos.pRecordingStream = NewReadContainer(tBytes.GetBuffer() + uHere, uSize);
        if (sInfos.pRecordingStream == nullptr ||
            !sInfos.pRecordingStream->Serialize(&sInfos.uNextStamp, 4))
        {
            // Marks a car with nothing left to play; the recording itself is still freed later.
            sInfos.uNextStamp = k_NO_STAMP;
        }
        // A 0 means the car has no ID, and PlayGhosts and StopGhostPlayback pass over it.
        sInfos.uResidentID = m_pClientSim != nullptr ? m_pClientSim->GetIdManager().GetID() : 0;
        m_asGhostReplayInfos.Add(sInfos);
        sOrderGhostCarCreate* pCreate = NewOrderOf<sOrderGhostCarCreate>();
        if (pCreate != nullptr)
        {
            pCreate->m_uID = sInfos.uResidentID;
            pCreate->m_uCar = k_GHOST_CAR;
            DeliverLocal(pCreate);
        }
    }
    // Needed for the reload in OnGameReset, which does not pass through OnGameStartStop.
    m_uStartLoop = GetLoop();
}

void cReplayManager::PlayGhosts()
{
    if (!m_bGhostActive)
    {
        return;
    }
    const uint32_t uElapsed = GetLoop() - m_uStartLoop;
    for (uint32_t i = 0; i < m_asGhostReplayInfos.GetSize(); ++i)
    {
        sGhostInfos& rInfos = m_asGhostReplayInfos[i];
        if (rInfos.uResidentID == 0 || rInfos.pRecordingStream == nullptr)
        {
            continue;
        }
        // Catches up on entries that fell due together: with stamps 5, 5 and 9, a step at 6
        // delivers the first two and leaves 9 waiting.
        while (uElapsed >= rInfos.uNextStamp)
        {
            sOrder* pOrder = ReadSizedOrder(rInfos.pRecordingStream);
            if (pOrder != nullptr)
            {
                // The order still names the car it was recorded from; the ghost's own ID replaces
                // it, or the original car would be moved.
                pOrder->SetResidentID(rInfos.uResidentID);
                DeliverLocal(pOrder);
            }
            if (pOrder == nullptr || !rInfos.pRecordingStream->Serialize(&rInfos.uNextStamp, 4))
            {
                rInfos.uNextStamp = k_NO_STAMP;
            }
        }
    }
}

void cReplayManager::StopGhostPlayback()
{
    for (uint32_t i = 0; i < m_asGhostReplayInfos.GetSize(); ++i)
    {
        sGhostInfos& rInfos = m_asGhostReplayInfos[i];
        // Without an ID there is no ghost car to destroy and none to give back, but the recording
        // is deleted either way.
        if (rInfos.uResidentID != 0)
        {
            sOrderDestroy* pDestroy = NewOrderOf<sOrderDestroy>();
            if (pDestroy != nullptr)
            {
                pDestroy->m_uResidentID = rInfos.uResidentID;
                DeliverLocal(pDestroy);
            }
            if (m_pClientSim != nullptr)
            {
                // The ID is given back after the destroy order was sent, since that order still
                // names the car by it.
                m_pClientSim->GetIdManager().ReleaseID(rInfos.uResidentID);
            }
        }
        LC_DELETE(rInfos.pRecordingStream);
    }
    m_asGhostReplayInfos.RemoveAll();
}

void cReplayManager::RewindGhostRecording()
{
    for (uint32_t i = 0; i < m_asGhostRecordInfos.GetSize(); ++i)
    {
        if (m_asGhostRecordInfos[i].pRecordingStream != nullptr)
        {
            // New entries overwrite the old run from its beginning. Older bytes may remain behind
            // the position, and SaveGhost cuts them off.
            m_asGhostRecordInfos[i].pRecordingStream->SeekChunk(0);
        }
    }
}

void cReplayManager::RewindGhostPlayback()
{
    for (uint32_t i = 0; i < m_asGhostReplayInfos.GetSize(); ++i)
    {
        sGhostInfos& rInfos = m_asGhostReplayInfos[i];
        if (rInfos.pRecordingStream == nullptr)
        {
            continue;
        }
        // Going back to the start breaks the rule that a stamp is read ahead, so the first one is
        // read again below. The ghost cars themselves are kept.
        rInfos.pRecordingStream->SeekChunk(0);
        if (!rInfos.pRecordingStream->Serialize(&rInfos.uNextStamp, 4))
        {
            rInfos.uNextStamp = k_NO_STAMP;
        }
    }
    m_uStartLoop = GetLoop();
}

bool cReplayManager::IsNewBestGhostTime() const
{
    const float fResult = GetRunResult();
    // An exact comparison is enough, as the value is the same literal GetRunResult returns without
    // a client.
    if (fResult == 3.4028235e38f)
    {
        return false;
    }
    // With no ghost loaded or saved yet, a run with a result is the best one.
    if (m_dBestGhostTime == k_NO_GHOST_TIME)
    {
        return true;
    }
    const bool bBigger = m_pEngines != nullptr &&
                         m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring.m_bBiggerIsBetter;
    const double dResult = static_cast<double>(fResult);
    // A tie replaces the ghost just where lower is better: against a best of 61.5, another 61.5
    // wins there but not where bigger is better.
    return bBigger ? dResult > m_dBestGhostTime : dResult <= m_dBestGhostTime;
}
