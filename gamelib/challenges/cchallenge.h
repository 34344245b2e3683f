#pragma once
#include <cstdint>
#include <initializer_list>

#include "ccollisiondispatcher.h" // cCollisionDispatcher, the base
#include "lcarray.h"              // lcArray, the lists held by value
#include "lgmatrix.h"             // lgMatrix, held by value in sChallengeObject
#include "p3d.h"                  // P3d, the game-area box

class cClientSim;
class cPlayerManager;
class cServerSim;
class lcStringAlloc;
struct sChallengeScoring;
struct sGameParams;
struct sOrder;

enum E_CHALLENGE_STATUS : int32_t
{
    E_CHALLENGE_STATUS_READY = 0, // after Init and every Reset; contacts are not dispatched
    E_CHALLENGE_STATUS_STARTED,   // a player has been started
    E_CHALLENGE_STATUS_RUNNING,   // the timed phase: the end delay counts from its start
    E_CHALLENGE_STATUS_FINISHED,  // the finishing step has run
    E_CHALLENGE_STATUS_MAX        // constructed, never initialised
};

// Kinds of the validation order (80) a challenge sends to a player's car.
enum E_CHALLENGE_VALIDATIONS : int32_t
{
    E_CHALLENGE_VALIDATION_COUNTDOWN = 0,
    E_CHALLENGE_VALIDATION_CANDY,
    E_CHALLENGE_VALIDATION_POINT,
    E_CHALLENGE_VALIDATION_POINT_LOST,
    E_CHALLENGE_VALIDATION_END,
    E_CHALLENGE_VALIDATION_RACE_CHECKPOINT,
    E_CHALLENGE_VALIDATION_LAP,
    E_CHALLENGE_VALIDATION_FINISH,
    E_CHALLENGE_VALIDATION_JUMP,
    E_CHALLENGE_VALIDATION_RUNNING,
    E_CHALLENGE_VALIDATION_WRONG_CHECKPOINT,
    E_CHALLENGE_VALIDATION_BATTLE_UNLOCKED,
    E_CHALLENGE_VALIDATION_MAX
};

// A movable level object and the matrix every Reset puts it back to.
struct sChallengeObject
{
    uint32_t m_uResidentID = 0;
    lgMatrix m_mStart;
};

// One entry of the track-part chain, indexed by the part's resident id.
struct sTrackPartEntry
{
    uint32_t m_iObjID = 0;    // the resident id itself; 0 no track part here
    uint32_t m_uPrevious = 0; // the part this one is chained to; 0 none
    uint32_t m_uNext = 0;     // the part chained to this one; 0 none
};

// The refill timer of one bonus pick-up.
struct sPickUpBonusTimer
{
    static constexpr uint32_t k_BONUS_TYPES = 12;
    uint32_t m_uResidentID = 0;
    double m_tDue = 3.4028234663852886e+38;   // game seconds; the largest float: not armed
    uint32_t m_auWeights[k_BONUS_TYPES] = {}; // per car-bonus type, from the descriptor
    int32_t m_iBonusType = 13;                // the descriptor's; 13: drawn
    int32_t m_iAmount = 0;                    // the descriptor's; 0: drawn

    // A draw is needed unless the descriptor fixes type and amount and no weight offers a
    // bonus (any weight, not their sum, which a level's weights could wrap to 0).
    bool NeedsDraw() const
    {
        bool bOffered = false;
        for (const uint32_t uWeight : m_auWeights)
        {
            bOffered = bOffered || uWeight != 0;
        }
        return bOffered || m_iBonusType == 13 || m_iAmount == 0;
    }
};

// The server-side rules object of one challenge, created by the challenge manager for the
// level's race style and destroyed when the challenge is unloaded. The base holds what every
// mode shares: status, the positions list every rank comes from, finish times and scores, the
// game area, the residents made for the challenge (destroyed by Close), the objects put back at
// every Reset, the track-part chain, the bonus pick-up timers, the time cap and the end delay.
// Every effect leaves as an order through the server simulation (method 0). Game time is the
// engines' paused-aware clock. Main thread only, inside the server step and the level load.
class cChallenge : public cCollisionDispatcher
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr uint32_t k_PLAYER_NONE = 9;
    static constexpr uint32_t k_TRACKPART_ENTRIES = 256; // chain entries after Init

    ~cChallenge() override; // reports "close before destroy" when still initialised
    virtual void Reserved1(uint32_t, uint32_t) {}
    virtual void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
                      cPlayerManager* pPlayerManager, cClientSim* pClientSim);
    virtual void Close(); // destroys every resident of the own-resident list (order 119 each)
    virtual void ProcessCollisions(); // dispatches the step's contacts unless READY
    virtual void Update();            // bonus timers due; the end delay while RUNNING
    virtual void Reset(bool bPartial);
    virtual void Start(uint32_t ePlayer); // the countdown reached 0 for the player
    virtual bool RemoveObject(uint32_t uID);
    virtual void ComputeGameArea();
    virtual void OnLongLoad(bool bFreeze) {}
    // Gives every active player the country car of the challenge car type; true when one changed.
    virtual bool CheckPlayerCars(sGameParams& rParams);
    virtual bool CheckValidity(lcStringAlloc& rError); // false with a text when unplayable
    // The resident whose placement the player respawns at; 0 none.
    virtual void GetRespawnPoint(uint32_t ePlayer, uint32_t& rResident);
    virtual void OnPlayerRespawn(uint32_t ePlayer) {}
    virtual void OnValidationRequest(uint32_t ePlayer, int32_t iValidation);
    virtual void OnTimeLimit(); // the finishing step
    virtual void OnPlayerDisconnected(uint32_t ePlayer) {}
    virtual void GetScoring(sChallengeScoring& rScoring) = 0;
    // What the computer drivers ask about a mode's targets.
    virtual uint32_t GetHitObjectsNumber() { return 0; }
    virtual uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex);
    virtual int32_t GetHitObjectTeam(int32_t& rOut, uint32_t uIndex);
    virtual uint32_t GetGoalsNumber() { return 0; }
    virtual uint32_t GetGoal(uint32_t& rOut, uint32_t uIndex);
    virtual int32_t GetGoalTeam(int32_t& rOut, uint32_t uIndex);
    virtual bool GetHitObjectFlag(uint32_t uIndex, uint32_t uPiece);
    virtual void GetTargetPlayer(uint32_t& rOut);
    // True when a ranks before b or level with it.
    virtual bool IsAhead(uint32_t eA, uint32_t eB) = 0;

    void UpdatePlayerPosition(uint32_t ePlayer);
    uint32_t GetPlayerRank(uint32_t ePlayer) const; // 1-based
    uint32_t CountPlayingPlayers() const;           // players in state 2, 3 or 4
    void StartRunning();                            // STARTED to RUNNING only
    bool IsOutOfGameArea(const P3d& rPoint) const;  // the box borders are inside
    void FinishChallenge();
    bool IsAnyPlayerInPlay() const; // a player in state 2 or 3
    // One need of a mode's level for CheckValidity: whether it is met, and the text that says
    // what is missing.
    struct sLevelNeed
    {
        bool m_bMet;
        const char* m_pMissing;
    };
    // The needs in the mode's order: the first one not met puts its text in rError (false);
    // with all met rError is empty (true).
    static bool CheckNeeds(std::initializer_list<sLevelNeed> aNeeds, lcStringAlloc& rError);
    // The end of a game won by lasting (keep-away, slippery slope): the players still in play
    // score the whole time cap, or the time played when there is none, then the game finishes.
    void ScoreSurvivorsAndFinish();
    // Modes played in rounds (throws, jumps): the level's rounds, at least 1 (none would never
    // end the game).
    uint32_t GetRoundCount() const;
    // The end of round ruRound: the last finishes the game (true, the count back to 0);
    // otherwise the count goes on, the next round is due from now (rtNextRound), the players
    // still in play are out and the status is FINISHED until the partial reset.
    bool EndRound(uint32_t& ruRound, double& rtNextRound);

    // What the level loader registers on the host (challengeobjects.cpp).
    void AddOwnResident(uint32_t uID); // appended; destroyed by Close
    void AddChallengeObject(uint32_t uID, const lgMatrix& rMatrix);
    void AddTrackPart(uint32_t uPreviousID, uint32_t uID);
    void RemoveTrackPart(uint32_t uID);
    void DestroyChallengeResident(uint32_t uID);
    void AddPickUpBonusTimer(const sPickUpBonusTimer& rTimer) { m_asPickUpBonusTimers.Add(rTimer); }
    void AddPickUp(uint32_t uID) { m_auPickUps.Add(uID); }
    void AddLight(uint32_t uID) { m_auLights.Add(uID); }
    void SetGameAreaID(uint32_t uID) { m_uGameAreaID = uID; }
    void SetCameraAreaID(uint32_t uID) { m_uCameraAreaID = uID; }
    uint32_t GetGameAreaID() const { return m_uGameAreaID; }     // 0: none
    uint32_t GetCameraAreaID() const { return m_uCameraAreaID; } // 0: none
    void DrawRandomBonus(uint32_t uTimer, uint32_t& rType, uint32_t& rAmount);
    void FirePickUpBonusTimer(uint32_t uTimer, bool bWithEffect);

    int32_t GetStatus() const { return m_eStatus; }
    double GetTimeCap() const { return m_tTimeCap; } // seconds, below 0 none
    float GetPlayerScore(uint32_t ePlayer) const { return m_afPlayerScores[ePlayer & 7]; }
    double GetFinishTime(uint32_t ePlayer) const { return m_atFinishTimes[ePlayer & 7]; }
    const lcArray<uint32_t>& GetPositions() const { return m_lePlayerPositions; }
    const lcArray<uint32_t>& GetOwnResidents() const { return m_auOwnResidents; }
    const sTrackPartEntry& GetTrackPart(uint32_t uID) const { return m_asTrackpartId[uID]; }
    uint32_t GetTrackPartEntries() const { return m_asTrackpartId.GetSize(); }
    const lcArray<sPickUpBonusTimer>& GetPickUpBonusTimers() const { return m_asPickUpBonusTimers; }
    const P3d& GetGameAreaMin() const { return m_vGameAreaMin; }
    const P3d& GetGameAreaMax() const { return m_vGameAreaMax; }
    bool IsInit() const { return m_bInit; }

protected:
    friend struct cChallengeCallbacks; // the base's contact reactions

    // Order 80 {kind, value, time, flag} to the player's car, method 0; nothing without a car.
    void SendValidation(uint32_t ePlayer, int32_t iKind, float fValue, float fTime, bool bFlag);
    void SendToResident(sOrder* pOrder); // method 0; null is ignored
    // Puts the resident back at that matrix with its motion reset (order 5, method 0); id 0 is
    // ignored. With bOnlyOutOfArea, only when it lies outside the game area.
    void PlaceAtStart(uint32_t uResidentID, const lgMatrix& rStart, bool bOnlyOutOfArea = false);
    // Shows or hides a resident (order 8, method 0); id 0 is ignored.
    void SendVisible(uint32_t uID, bool bVisible);
    // The resident's matrix; false (and rMatrix untouched) for id 0 or no such resident.
    bool GetResidentMatrix(uint32_t uID, lgMatrix& rMatrix) const;
    // Records of level objects (m_iObjID, m_mStart): each start becomes where its object is now.
    template <typename T> void TakeStartMatrices(lcArray<T>& rObjects) const
    {
        for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
        {
            GetResidentMatrix(rObjects[u].m_iObjID, rObjects[u].m_mStart);
        }
    }
    template <typename T> void SetObjectsVisible(const lcArray<T>& rObjects, bool bVisible)
    {
        for (uint32_t u = 0; u < rObjects.GetSize(); ++u)
        {
            SendVisible(rObjects[u].m_iObjID, bVisible);
        }
    }
    // Record u's resident (an own resident) is destroyed and its id becomes 0; none: nothing.
    template <typename T> void DestroyListed(lcArray<T>& rObjects, uint32_t u)
    {
        if (rObjects[u].m_iObjID != 0)
        {
            DestroyChallengeResident(rObjects[u].m_iObjID);
            rObjects[u].m_iObjID = 0;
        }
    }
    // The record of resident uID leaves the list (later ones move down) and the resident is
    // destroyed; false when no record holds uID (or uID is 0).
    template <typename T> bool RemoveListed(lcArray<T>& rObjects, uint32_t uID)
    {
        for (uint32_t u = 0; uID != 0 && u < rObjects.GetSize(); ++u)
        {
            if (rObjects[u].m_iObjID == uID)
            {
                rObjects.RemoveRange(u, u + 1);
                DestroyChallengeResident(uID);
                return true;
            }
        }
        return false;
    }
    double GetGameTime() const;
    double GetManagerStartTime() const;
    int32_t GetPlayerState(uint32_t ePlayer) const; // 0 for a player outside 0..7
    bool IsInGame(uint32_t ePlayer) const;          // state 2, 3 or 4
    int32_t GetTeam(uint32_t ePlayer) const;        // of the local game parameters
    // A contact of the report involves the collision object.
    static bool Involves(const sCollisionReport* pReport, uint32_t uObjectID);
    static bool IsBetween(const sCollisionReport* pReport, uint32_t uA, uint32_t uB);
    uint32_t GetCarBodyBox(uint32_t uCarID) const; // 0 when not a car
    // The player of the car when he is in play (state 2 or 3) and the contact is between the
    // car's body box and the object; k_PLAYER_NONE otherwise.
    uint32_t PlayerTouching(uint32_t uCarID, uint32_t uObjectID,
                            const sCollisionReport* pReport) const;

    bool m_bInit = false;
    cPlayerManager* m_pPlayerManager = nullptr; // borrowed
    cServerSim* m_pServerSim = nullptr;         // borrowed; owns the challenge manager
    cClientSim* m_pClientSim = nullptr;         // borrowed; the host's
    int32_t m_eStatus = E_CHALLENGE_STATUS_MAX;
    double m_tTimeCap = -1.0;                   // seconds; below 0 none
    lcArray<uint32_t> m_lePlayerPositions;      // best first; filled by Reset
    double m_atFinishTimes[k_MAX_PLAYERS] = {}; // game time; -1 not finished
    float m_afPlayerScores[k_MAX_PLAYERS] = {}; // score, time or distance per mode
    P3d m_vGameAreaMin, m_vGameAreaMax, m_vGameAreaCentre;
    lcArray<sChallengeObject> m_asChallengeObjects; // the challenge's life
    uint32_t m_uGameAreaID = 0;                     // 0 none
    uint32_t m_uCameraAreaID = 0;                   // 0 none
    double m_tRunningStart = -1.0;                  // game time RUNNING began
    lcArray<uint32_t> m_auOwnResidents;             // creation order, track parts in chain order
    lcArray<sTrackPartEntry> m_asTrackpartId;       // indexed by resident id
    lcArray<sPickUpBonusTimer> m_asPickUpBonusTimers;
    lcArray<uint32_t> m_auPickUps; // defi and achievement pick-ups, shown again by a full Reset
    lcArray<uint32_t> m_auLights;

private:
    void RegisterBaseCallbacks();
    void SendFinish(uint32_t ePlayer, double tCapped);
    void RestoreChallengeObjects();
    void RefillAfterFullReset();
    void ReplaceChainFrom(uint32_t uFirst);
    void FreeLists();
    uint32_t OpenBonusWeights(uint32_t uTimer, uint32_t* pWeights) const;
    bool IsBonusEarnable(uint32_t uType) const;
};
