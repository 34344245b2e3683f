#pragma once
#include <cstdint>

#include "lgmatrix.h" // lgMatrix, held by value
#include "p3d.h"      // P3d, held by value

class cClientSim;
class cEngines;
class cPNJDriver;

// Plans how a computer driver's car reaches a point when it cannot turn tighter than its
// turning radius R. Frames are car matrices: row 0 the side axis (its + side is left), row 1
// up, row 2 forward, row 3 the position. Angles are radians, positive to the left around the
// up axis; lengths are world units. Results always belong to the last plan of their kind.
// Owned by the road map; server step only.
class cPNJPathTurning
{
public:
    // The arc-line-arc variants of the full plan, named after the turning sides of their arcs.
    enum E_VARIANT : int32_t
    {
        E_VARIANT_LL,
        E_VARIANT_RL,
        E_VARIANT_LR,
        E_VARIANT_RR,
        E_VARIANT_MAX
    };

    virtual ~cPNJPathTurning(); // "close before destroy"
    void Init(cClientSim* pClientSim, cEngines* pEngines, cPNJDriver* pDriver); // closes first
    void Close();
    void SetCarParams(float fTurningRadius);

    // Short plan: reach Q with any heading (stay, straight, or one turn and its tangent).
    void PlanTo(const lgMatrix& rCar, const P3d& rDestination);
    // Full plan: reach Q heading along rHeading (straight, or the shortest arc-line-arc).
    void PlanArrive(const lgMatrix& rCar, const P3d& rDestination, const P3d& rHeading);

    const P3d& GetShortSteeringPoint() const { return m_vShortSteering; }
    const P3d& GetShortDestination() const { return m_vShortDestination; }
    float GetShortLength() const { return m_fShortLength; }
    bool IsShortTurningLeft() const { return m_bShortTurnLeft; }

    const P3d& GetFullSteeringPoint() const { return m_vFullSteering; }
    P3d GetFullDestination() const { return m_mDestination.GetPosition(); }
    float GetFullLength() const { return m_fBestLength; }
    int32_t GetBestVariant() const { return m_iBestVariant; } // -1 none
    // A variant's total length, or -1 when it was not computed (unusable or failed).
    float GetVariantLength(int32_t iVariant) const;
    float GetVariantFirstArc(int32_t iVariant) const;
    float GetVariantSecondArc(int32_t iVariant) const;

private:
    struct sCircle
    {
        P3d m_vCentre;
        bool m_bUsable = true;
    };
    struct sVariant
    {
        bool m_bComputed = false;
        float m_fFirstArc = 0.0f;
        P3d m_vFirstTangent;
        P3d m_vThirtyDegrees; // the car position 30 degrees along the first arc
        float m_fSecondArc = 0.0f;
        P3d m_vSecondTangent;
        float m_fFirstArcLength = 0.0f;
        float m_fTangentLength = 0.0f;
        float m_fSecondArcLength = 0.0f;
        float m_fTotal = 0.0f;
    };

    void ResetFullPlan();
    void PlanStraight(const P3d& rPosition, const P3d& rDestination);
    void ComputeCircles();
    void ApplyZones();
    // Tangent, first arc and 30-degree point from C1 to C2 turning on one side.
    void SameSide(const P3d& rC1, const P3d& rC2, bool bLeft, sVariant& rOut) const;
    void SecondArc(const P3d& rC2, bool bPositive, sVariant& rOut) const;
    void PlanSameSide(int32_t iVariant, const sCircle& rC1, const sCircle& rC2, bool bLeft);
    void PlanCross(int32_t iVariant, const sCircle& rC1, const sCircle& rC2, bool bLeft);
    void ChooseSteeringPoint();

    // Short plan state.
    lgMatrix m_mShortCar;
    P3d m_vShortDestination;
    P3d m_vShortLeftCentre;
    P3d m_vShortRightCentre;
    bool m_bShortTurnLeft = false;
    float m_fShortLength = 0.0f;
    P3d m_vShortSteering;

    // Full plan state, reset before every full plan.
    lgMatrix m_mFullCar;
    lgMatrix m_mDestination;
    sCircle m_asCircles[4]; // car left, car right, destination left, destination right
    sVariant m_asVariants[E_VARIANT_MAX];
    float m_fBestLength = 3.4028235e38f;
    int32_t m_iBestVariant = -1;
    P3d m_vFullSteering;

    float m_fTurningRadius = 0.0f;
    cEngines* m_pEngines = nullptr;     // borrowed
    cClientSim* m_pClientSim = nullptr; // borrowed
    cPNJDriver* m_pDriver = nullptr;    // borrowed
    bool m_bInit = false;
};
