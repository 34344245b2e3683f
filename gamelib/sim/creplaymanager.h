#pragma once
#include <cstdint>

#include "lcarray.h"  // lcArray, the ghost lists held by value
#include "lcstring.h" // lcStringAlloc, held by value

class cClientSim;
class cEngines;
class cOrderInbox;
class cServerSim;
class lcChunkManager;
class lcIni;
class lcStreamMem;
struct sOrder;

enum E_REPLAY_MODE : int32_t
{
    E_REPLAY_NONE = 0,
    E_REPLAY_RECORD,
    E_REPLAY_PLAY,
    E_REPLAY_DEMOLIST,
    E_REPLAY_GHOST_RECORD,
    E_REPLAY_GHOST_PLAY,
    E_REPLAY_GHOST_RECORD_PLAY,
    E_REPLAY_MAX
};

// The parts of a replay, also their indices in its container.
enum E_REPLAYCHUNK : int32_t
{
    E_REPLAYCHUNK_NONE = -1,
    E_REPLAYCHUNK_START = 0, // orders before the race start, delivered at once
    E_REPLAYCHUNK_MAIN,      // the race, each order at its recorded loop
    E_REPLAYCHUNK_END,       // orders after the race end, delivered at once
};

// One recorded car (record modes) or one played ghost car (play modes).
struct sGhostInfos
{
    lcChunkManager* pRecordingStream = nullptr; // owned, with its memory stream; null when none
    lcStreamMem* pMemory = nullptr;             // that memory stream, owned by the container
    uint32_t uResidentID = 0;                   // the recorded car, or the ghost car
    uint32_t uNextStamp = 0xFFFFFFFFu;          // playback: stamp of the next entry; none
};

// Records the orders the server sends during a race into an in-memory replay and plays them
// back through the order inbox, once, again and again, or along a demo list; records ghost runs
// of cars into a ghost file (".ght") and plays them by ghost cars beside the player. Ghost files
// sit in the player's folder: each is checked whole before any ghost car is made from it, and a
// new one is written beside the old and moved over it, so a failed save keeps the previous.
// Owned by the server simulation. Main thread only.
class cReplayManager
{
public:
    static constexpr uint32_t k_REPLAY_RESERVE = 53477376;  // reserved when a recording starts
    static constexpr uint32_t k_REPLAY_LIMIT = 52428800;    // a race recorded past it is lost
    static constexpr uint32_t k_NO_STAMP = 0xFFFFFFFFu;
    static constexpr double k_NO_GHOST_TIME = 3.4028234663852886e38; // largest float: no result
    static constexpr uint32_t k_GHOST_CAR = 1;                      // every ghost is drawn as car 1

    cReplayManager();
    virtual ~cReplayManager(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cServerSim* pServerSim, cClientSim* pClientSim,
              cOrderInbox* pOrderInbox);
    void Close(); // the replay in memory is lost; the mode stays

    // The public change of mode: 0 also ends a playback for good; 3 reads the demo list named by
    // the replay name first.
    void SetMode(int32_t eMode);
    void SwitchMode(int32_t eMode);
    int32_t GetMode() const { return m_eReplayMode; }
    bool IsPlayingBack() const
    {
        return m_eReplayMode == E_REPLAY_PLAY || m_eReplayMode == E_REPLAY_DEMOLIST;
    }
    // The replay's name, or the ghost file's in the ghost modes.
    void SetReplayFile(const char* pName) { m_szReplayFile.AssignText(pName); }
    const lcStringAlloc& GetReplayFile() const { return m_szReplayFile; }

    void RecordOrder(const sOrder* pOrder); // every order the server sends
    void OnGameStartStop(bool bStart);
    void OnGameReset(); // a restart of the race
    // Before and after each server step (the order of the halves of a step is kept in a
    // replay); false while a replay plays back (the server rests).
    bool Step(bool bPostStep = true);

    // Kept only while a ghost is recorded, so that the list does not grow game after game.
    void AddGhostRecordInfo(uint32_t uCarID);
    uint32_t GetGhostRecordCount() const { return m_asGhostRecordInfos.GetSize(); }
    uint32_t GetGhostCount() const { return m_asGhostReplayInfos.GetSize(); }
    uint32_t GetGhostCarID(uint32_t uGhost) const { return m_asGhostReplayInfos[uGhost].uResidentID; }
    double GetBestGhostTime() const { return m_dBestGhostTime; }
    bool HasReplay() const { return m_pDemoStream != nullptr; }
    int32_t GetCurrentChunk() const { return m_eDemoCurrentChunk; }
    int32_t GetDemoIndex() const { return m_iDemoIndex; }
    uint32_t GetStartLoop() const { return m_uStartLoop; }
    bool IsNewBestGhostTime() const;

    // The run of each ghost of a ghost file's bytes, checked whole: false, with the reason, when
    // the file is damaged (too few chunks, a size past its chunk, an entry that is not a matrix
    // or car state order of its catalogue size). Fuzzed.
    static bool CheckGhostFile(const void* pBytes, uint32_t uBytes, uint32_t& ruCars,
                               double& rdBestTime, const char*& rpReason);

private:
    bool OpenDemoStream(bool bPlay);
    void DestroyDemoStream();
    void WriteDemoOrder(const sOrder* pOrder);
    bool ReadDemoEntry();
    void NextDemoChunk();
    void DeliverRemainingMuted();
    void SetLiveGame(bool bLive);
    void SelectDemo(uint32_t uIndex);
    void CloseDemoList();

    void StartGhostRecording();
    void SaveGhost(bool bSave);
    bool WriteGhostFile(const void* pBytes, uint32_t uBytes);
    void DropGhostRecordings();
    void LoadGhosts();
    void PlayGhosts();
    void StopGhostPlayback();
    void RewindGhostRecording();
    void RewindGhostPlayback();
    void DeliverLocal(sOrder* pOrder);
    void Restamp(sOrder* pOrder) const;

    uint32_t GetLoop() const;
    uint32_t RaceTime(bool bPostStep) const;
    float GetRunResult() const;

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;     // borrowed
    cServerSim* m_pServerSim = nullptr; // borrowed
    cClientSim* m_pClientSim = nullptr; // borrowed
    cOrderInbox* m_pOrderInbox = nullptr; // borrowed
    int32_t m_eReplayMode = E_REPLAY_NONE;
    bool m_bUntimed = false;  // stamps 0 when recording; no waiting when playing
    bool m_bPostStep = true;  // the half of the step the server is in: after it, or before
    uint32_t m_uStartLoop = 0; // loop at the start of the timed part
    uint32_t m_uRecordedStartLoop = 0; // the same of the race the replay holds
    lcStringAlloc m_szReplayFile;
    lcStringAlloc m_szDemoListFile;
    lcIni* m_pDemoList = nullptr; // from the INI manager's cache while a demo list plays
    int32_t m_iDemoIndex = 0;
    lcChunkManager* m_pDemoStream = nullptr; // owned, with its memory stream; null: no replay
    lcStreamMem* m_pDemoMemory = nullptr;    // that memory stream, owned by the container
    int32_t m_eDemoCurrentChunk = E_REPLAYCHUNK_NONE;
    bool m_bKeepPlaying = false;
    sOrder* m_pPendingOrder = nullptr; // read ahead, owned until delivered
    uint32_t m_uPendingStamp = 0;
    uint32_t m_uTimeOffset = 0; // playback runs this far (half steps) ahead of the stamps
    double m_dBestGhostTime = k_NO_GHOST_TIME;
    bool m_bGhostActive = false;
    lcArray<sGhostInfos> m_asGhostRecordInfos;
    lcArray<sGhostInfos> m_asGhostReplayInfos;
};
