#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

class cResidentController;
struct sCarBonus;

// The common part of the bonuses that leave a car as world objects of their own (rocket, oil
// slick, trap, obstacle, freeze ray, mortar): the launcher, the life status the server drives
// (living, dying, dead) and the orders every bonus resident answers. Created by the resident
// table on a bonus creation order, destroyed by the server's destroy order. A bonus whose
// launcher is missing or is not a car goes straight to dead and draws nothing. Main thread only.
class cResidentCarBonus : public cResidentObject
{
public:
    enum : int32_t
    {
        E_CARBONUS_STATUS_LIVING = 0,
        E_CARBONUS_STATUS_DYING,
        E_CARBONUS_STATUS_DEAD
    };
    static constexpr int32_t k_NO_PLAYER = 9;
    static constexpr float k_LOWEST_TIME = -3.4028234663852886e38f; // not started

    cResidentCarBonus();
    ~cResidentCarBonus() override; // "close before destroy"
    void Close() override = 0;
    // The orders every bonus resident answers: 72, 73 and 75 run the steps below, 105 sets the
    // life status, 113 places the classes that take it; others go to ProcessOwnOrder, else
    // are traced.
    void ProcessOrder(const sOrder* pOrder) override;
    virtual int32_t GetBonusType() const = 0;
    virtual uint32_t GetTargetID() const { return 0; } // the target car, 0 none

    const sCarBonus& GetBonusData() const;
    // The launcher car's launch matrix; false, with a report, when the launcher is missing or
    // is not a car.
    bool GetLaunchMatrix(lgMatrix& rOut) const;
    int32_t GetLifeStatus() const { return m_eLifeStatus; }
    uint32_t GetLauncherID() const { return m_uLauncherID; }
    int32_t GetPlayer() const { return m_ePlayer; }

protected:
    // False when the launcher is not a car of the table: the status is then dead already.
    bool InitBonus(cWorldControllers* pWorldControllers, cResidentController* pResidents,
                   uint32_t uLauncherID, int32_t ePlayer, bool bNoInterpolation);
    void CloseBonus();
    // The steps of a simulation step: before it (72), after the physics (73), after it (75:
    // the step of the life status, then EndStep in every status).
    virtual void PreStep() {}
    virtual void PostPhysics() {}
    virtual void LivingStep() {}
    virtual void DyingStep() = 0;
    virtual void EndStep() {}
    virtual bool TakesMatrix() const { return false; } // order 113
    virtual bool ProcessOwnOrder(const sOrder*) { return false; }
    // The launcher car, null when it is gone.
    cResident* FindResident(uint32_t uID) const;
    double Now() const;
    double StepPeriod() const;
    // A hit sound attached at the origin, not started; nothing for an empty name.
    void AddHitSound(const char* pFile, uint32_t& rSoundID);
    void StartHitSound(uint32_t uSoundID, float fMinDistance);

    // Homing projectiles: the new flight direction toward the aim point, turning gently when it
    // is off the nose; then one step along it at fSpeed (units per second), axes rebuilt.
    void Home(const P3d& rAim, P3d& rTargetDir) const;
    void FlyStep(const P3d& rTargetDir, float fSpeed);

    void ProcessMatrix(const sOrder* pOrder);

    cResidentController* m_pResidents = nullptr; // borrowed: the world's resident table
    uint32_t m_uLauncherID = 0;
    int32_t m_eLifeStatus = 3;
    int32_t m_ePlayer = k_NO_PLAYER;
    bool m_bBonusInit = false;
};
