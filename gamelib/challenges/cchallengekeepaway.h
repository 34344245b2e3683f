#pragma once
#include <cstdint>

#include "cchallenge.h"       // cChallenge, the base
#include "sdescriptordatas.h" // sPhysicObjectDatas, sAnimParticleDatas, held by value

// The rules of keep-away: a launcher throws physical objects into the game area at a fixed
// interval and the cars must avoid them; a car whose roof is touched is out, scoring the
// seconds it lasted; those still in when the survival time (the winning parameter, seconds)
// runs out score that time. Main thread only.
class cChallengeKeepAway : public cChallenge
{
public:
    struct sLaunchable
    {
        sPhysicObjectDatas m_sPhysic;
        sAnimParticleDatas m_sAnim;
        P3d m_vAngles; // degrees about the launcher's x, y and z axes
    };

    ~cChallengeKeepAway() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void Update() override;             // throws while STARTED or RUNNING
    void Reset(bool bPartial) override; // destroys every thrown object
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void OnValidationRequest(uint32_t ePlayer, int32_t iValidation) override; // a roof touched
    void OnTimeLimit() override; // those still in score the survival time
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override { return m_auLaunched.GetSize(); }
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The client loader's registrations; a second launcher is reported and ignored.
    void SetLauncher(uint32_t uID, double tInterval, uint32_t uMaxLaunched);
    void AddLaunchable(const sLaunchable& rLaunchable);
    uint32_t GetLauncherID() const { return m_uLauncherID; }
    const lcArray<uint32_t>& GetLaunched() const { return m_auLaunched; }

    // The launcher's matrix turned by the angles (degrees) in its own axes: about z, then y,
    // then x.
    static lgMatrix LaunchMatrix(const lgMatrix& rLauncher, const P3d& rAngles);
    // A new primitive of the challenge's own (contact-report mode 2, origin 5); its id.
    static uint32_t SendLaunchable(cChallenge& rChallenge, cClientSim* pClientSim,
                                   cServerSim* pServerSim, const char* pName,
                                   const sPhysicObjectDatas& rPhysic, const lgMatrix& rMatrix);

private:
    void Throw();

    lcArray<uint32_t> m_auLaunched;       // thrown objects still in the world
    lcArray<sLaunchable> m_asLaunchables; // from the launcher's descriptor
    uint32_t m_uLauncherID = 0;
    double m_tLaunchInterval = 1.0; // seconds
    double m_tLastLaunch = -1.0;    // game time; -1 not yet thrown
    uint32_t m_uMaxLaunched = 0;
};
