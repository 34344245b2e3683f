#pragma once
#include <cstdint>

class cChallenge;
class cClientSim;
class cEngines;
class cPlayerManager;
class cServerSim;
class cWorldAccess;
struct sComDatas;
struct sRequestBase;
template <uint32_t N> class lcStringFixed;

// Owns the server-side rules object of the current game: creates the class of the race style,
// loads, saves and destroys it, rebuilds it when the race style changes, forwards the rule
// requests to it and keeps its start time. Owned by the server simulation. An operation that
// needs a challenge reports and returns when none is loaded; creating or loading over an
// existing challenge destroys it first. Main thread only.
class cChallengeManager
{
public:
    virtual ~cChallengeManager(); // reports "close before destroy" when still initialised
    void Init(cWorldAccess* pWorldAccess, cPlayerManager* pPlayerManager, cServerSim* pServerSim,
              cClientSim* pClientSim, cEngines* pEngines);
    void Close(); // destroys a challenge still loaded, without notice

    bool CreateChallenge(int32_t iRaceStyle);            // false for a style outside the table
    void LoadChallenge(const lcStringFixed<126>& rName); // then order 8 to every workstation
    // Only under the editor, to a plain file name below "Bin/Levels/"; false when refused.
    bool SaveChallenge(const lcStringFixed<126>& rFileName);
    void DestroyChallenge(bool bNotify); // bNotify: orders 120 show, then destroy
    void ChangeRaceStyle(int32_t iRaceStyle);
    void OnPlayerStarted(uint32_t ePlayer);
    void ResetChallenge(uint8_t uReset);
    void PrepareStart();
    void ApplyChallengeParameters(); // request 22 when the challenge changed the parameters
    void ProcessRequest(const sRequestBase* pRequest);

    cChallenge* GetChallenge() const { return m_pChallenge; }
    double GetStartTime() const { return m_tStartTime; } // engine seconds, -1 not started

private:
    void BindIntoLoader(cChallenge* pChallenge); // null unbinds
    bool HasChallenge(const char* pMessage) const; // reports pMessage when none
    // The placement record of a challenge object; false when its resident is gone or nameless.
    bool TakeObjectInfo(uint32_t uID, sComDatas& rInfo) const;
    void OnWorkstationLost();

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr;     // borrowed
    cPlayerManager* m_pPlayerManager = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;         // borrowed; owns this
    cClientSim* m_pClientSim = nullptr;         // borrowed; the host's
    cEngines* m_pEngines = nullptr;             // borrowed
    cChallenge* m_pChallenge = nullptr;         // owned; one challenge's life
    double m_tStartTime = -1.0;
};
