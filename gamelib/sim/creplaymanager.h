#pragma once
#include <cstdint>

#include "lcarray.h" // lcArray, the ghost list held by value

struct sOrder;

enum E_REPLAY_MODE : int32_t
{
    E_REPLAY_NONE = 0,
    E_REPLAY_RECORD,
    E_REPLAY_PLAY,
    E_REPLAY_PLAY_PAUSED,
    E_REPLAY_GHOST_RECORD,
    E_REPLAY_GHOST_PLAY,
    E_REPLAY_GHOST_RECORD_PLAY,
    E_REPLAY_MAX
};

// A car whose run may be kept as a ghost: no stream yet, the car's resident id.
struct sGhostInfos
{
    void* m_pStream = nullptr;
    uint32_t m_uCarID = 0;
};

// Records the server's orders of a game and plays them back. This version keeps the mode and
// the ghost list the server fills; recording and playback join with the replay files. Owned by
// the server simulation. Main thread only.
class cReplayManager
{
public:
    virtual ~cReplayManager(); // reports "close before destroy" when still initialised
    void Init();
    void Close(); // empties the ghost list

    int32_t GetMode() const { return m_eMode; }
    void SetMode(int32_t eMode) { m_eMode = eMode; }
    void SwitchMode(int32_t eMode) { m_eMode = eMode; }
    bool IsPlayingBack() const
    {
        return m_eMode == E_REPLAY_PLAY || m_eMode == E_REPLAY_PLAY_PAUSED;
    }
    bool Step() { return !IsPlayingBack(); } // false while the recorded orders feed the game
    void RecordOrder(const sOrder* pOrder) {}
    void OnGameReset() {}
    void OnGameStartStop(bool bStart) {}
    // Kept only while a ghost is recorded, so that the list does not grow game after game.
    void AddGhostRecordInfo(uint32_t uCarID);
    uint32_t GetGhostRecordCount() const { return m_asGhostRecordInfos.GetSize(); }

private:
    bool m_bInit = false;
    int32_t m_eMode = E_REPLAY_NONE;
    lcArray<sGhostInfos> m_asGhostRecordInfos;
};
