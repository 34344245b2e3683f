#pragma once
#include <cstdint>

#include "cchallenge.h"       // cChallenge, the base
#include "sdescriptordatas.h" // sPhysicObjectDatas, held by value

// The rules of the slippery slope: the cars drive down to a finish area while launchers drop
// objects across their way, reusing those that came to rest; each player scores the seconds he
// needs to reach the finish area, lower first; the time cap (the winning parameter, seconds)
// bounds the game and is the score of those who never arrive. Main thread only.
class cChallengeSlipperySlope : public cChallenge
{
public:
    struct sLauncher
    {
        uint32_t m_uID = 0;
        double m_tInterval = 1.0;  // seconds
        double m_tLastDrop = -1.0; // game time; -1 none yet
        float m_fRange = 0.0f;     // width of the sideways offset of a drop
        uint32_t m_uMaxLaunched = 0;
        uint32_t m_uFirstLaunchable = 0; // index in the launchable list
        uint32_t m_uLaunchables = 0;
    };
    struct sLaunchable
    {
        sPhysicObjectDatas m_sPhysic;
        P3d m_vAngles; // degrees
    };
    struct sDropped
    {
        uint32_t m_uLauncher = 0; // index of its launcher
        uint32_t m_uID = 0;
        double m_tFreeSince = -1.0; // game time it left play; -1 in play
    };

    ~cChallengeSlipperySlope() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void Update() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnTimeLimit() override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_asDropped.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override; // the lower time first

    // The client loader's registrations. Launchables belong to the last launcher added.
    uint32_t AddLauncher(uint32_t uID, double tInterval, float fRange, uint32_t uMaxLaunched);
    void AddLaunchable(uint32_t uLauncher, const sLaunchable& rLaunchable);
    void SetFinishArea(uint32_t uID);
    uint32_t GetFinishArea() const { return m_uFinishArea; }
    const lcArray<sDropped>& GetDropped() const { return m_asDropped; }
    const lcArray<sLauncher>& GetLaunchers() const { return m_asLaunchers; }

private:
    void Drop(uint32_t uLauncher);
    void Recycle();
    void CheckArrivals();
    uint32_t CountDropped(uint32_t uLauncher) const;
    void RemoveLauncherRecord(uint32_t uLauncher);

    lcArray<sLauncher> m_asLaunchers;     // loading order
    lcArray<sLaunchable> m_asLaunchables; // every launcher's, in loading order
    lcArray<sDropped> m_asDropped;        // launcher by launcher, in dropping order
    uint32_t m_uFinishArea = 0;
};
