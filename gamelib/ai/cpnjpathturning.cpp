/*
 * Plans the way of a car that turns on circles of a fixed radius, and gives the point to steer to
 * and the length of the way. PlanTo reaches a point with any final heading, by one arc and a
 * straight line; PlanArrive also meets a wanted heading, by comparing ways made of an arc, a
 * tangent and a second arc. SetCarParams has to follow Init, which sets the radius to 0 and so
 * would put the circles' centres on the car itself. The two planners share one thing: PlanArrive's
 * crossing ways turn about the up axis of the car frame that PlanTo stored last.
 */
#include "cpnjpathturning.h"

#include <algorithm>
#include <cmath>

#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cclientsim.h"
#include "cresidentdetect.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"

namespace
{
constexpr float k_TWO_PI = 2.0f * lcMaths::k_PI;
constexpr float k_THIRTY_DEGREES = 0.5235988f;
constexpr float k_SIXTY_DEGREES = 1.0471976f;
constexpr float k_THREE_HUNDRED_THIRTY_DEGREES = 5.759587f;
constexpr float k_NEAR = 10.0f; // closer than this the car does not move, or goes straight
const P3d k_VERTICAL(0.0f, 1.0f, 0.0f);

// Unsigned angle between two vectors, 0 when one has length 0.
float Angle(const P3d& a, const P3d& b)
{
    const float f = lcMaths::fNorme(a) * lcMaths::fNorme(b);
    if (f == 0.0f)
    {
        return 0.0f;
    }
    // The arc tangent of sine and cosine gives 0 to pi and, unlike an arc cosine, needs no
    // clamping when rounding takes the cosine past 1.
    return lcMaths::fATan2(lcMaths::fNorme(lcMaths::CrossProduct(a, b)) / f,
                           lcMaths::fDotProduct(a, b) / f);
}

// v turned by fAngle around the unit axis (positive to the left around up).
P3d Rotate(const P3d& v, const P3d& rAxis, float fAngle)
{
    // Rodrigues' rotation formula, which holds only for an axis of length 1. Forward (0,0,1)
    // turned by +90 degrees around up becomes (1,0,0), the side that row 0 of a car's frame points
    // to.
    const float c = std::cos(fAngle);
    const float s = std::sin(fAngle);
    return v * c + lcMaths::CrossProduct(rAxis, v) * s +
           rAxis * (lcMaths::fDotProduct(rAxis, v) * (1.0f - c));
}

P3d AlongArc(const P3d& rPoint, const P3d& rCentre, float fAngle)
{
    // Turns about the world's vertical whatever the tilt of the car, so the result keeps the
    // height of rPoint.
    return rCentre + Rotate(rPoint - rCentre, k_VERTICAL, fAngle);
}

P3d Unit(const P3d& v)
{
    const float f = lcMaths::fNorme(v);
    // A zero vector comes back as it is, which avoids the division by 0.
    return f != 0.0f ? v * (1.0f / f) : v;
}

float IntoPositive(float fAngle)
{
    // Adds one turn at most. A left arc measured as -90 degrees becomes 270: the car cannot turn
    // right on its left circle, so it goes the long way round. IntoNegative does the same for
    // right arcs.
    return fAngle < 0.0f ? fAngle + k_TWO_PI : fAngle;
}

float IntoNegative(float fAngle)
{
    return fAngle > 0.0f ? fAngle - k_TWO_PI : fAngle;
}
} // namespace

cPNJPathTurning::~cPNJPathTurning()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cPNJPathTurning::Init(cClientSim* pClientSim, cEngines* pEngines, cPNJDriver* pDriver)
{
    if (m_bInit)
    {
        Close();
    }
    m_pClientSim = pClientSim;
    m_pEngines = pEngines;
    m_pDriver = pDriver;
    m_fTurningRadius = 0.0f;
    m_bInit = true;
}

void cPNJPathTurning::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cPNJPathTurning::SetCarParams(float fTurningRadius)
{
    m_fTurningRadius = fTurningRadius;
}

// Takes the circle on the side nearer to the destination, or the other one when the destination
// lies inside it, follows it to the point where the tangent leaves for the destination, and steers
// to that point. Close by it stays, and with the destination less than 30 degrees off the nose it
// goes straight. Those two early returns leave the centres and the turn side of the previous plan
// in place.
void cPNJPathTurning::PlanTo(const lgMatrix& rCar, const P3d& rDestination)
{
    const float R = m_fTurningRadius;
    m_mShortCar = rCar;
    m_vShortDestination = rDestination;
    const P3d P = rCar.GetPosition();
    const P3d vToward = rDestination - P;
    const float fDist = lcMaths::fNorme(vToward);
    if (fDist < k_NEAR)
    {
        m_vShortSteering = P;
        m_fShortLength = 0.0f;
        return;
    }
    if (Angle(rCar.GetRow(2), vToward) < k_THIRTY_DEGREES)
    {
        m_vShortSteering = rDestination;
        m_fShortLength = fDist;
        return;
    }
    m_vShortLeftCentre = P + rCar.GetRow(0) * R;
    m_vShortRightCentre = P - rCar.GetRow(0) * R;
    const float h1 = lcMaths::fNorme(rDestination - m_vShortLeftCentre);
    const float h2 = lcMaths::fNorme(rDestination - m_vShortRightCentre);
    if (h1 <= h2)
    {
        // A point inside the circle cannot be reached by turning on it, so the car turns the other
        // way. The centres are 2R apart, so a point less than R from one is more than R from the
        // other, as the assertion expects.
        m_bShortTurnLeft = h1 >= R;
        if (!m_bShortTurnLeft)
        {
            LC_ASSERT(h2 >= m_fTurningRadius);
        }
    }
    else
    {
        m_bShortTurnLeft = h2 < R;
        if (m_bShortTurnLeft)
        {
            LC_ASSERT(h1 >= m_fTurningRadius);
        }
    }
    const P3d C = m_bShortTurnLeft ? m_vShortLeftCentre : m_vShortRightCentre;
    const float fDelta = lcMaths::fNorme(rDestination - C);
    LC_ASSERT(fDelta >= 0.9f * m_fTurningRadius);
    // A destination a little inside the circle is treated as lying on it: the root below gets 0
    // instead of a negative number, and the arc cosine no more than 1.
    const float m = std::max(R, fDelta);
    const float fTangent = lcMaths::fSqrt(m * m - R * R);
    // The angle at the centre between the tangent point and the destination. The tangent point
    // comes first along the turn, so it is taken off a left (positive) arc and added to a right
    // (negative) one.
    float fBeta = m > 0.0f ? std::acos(std::min(1.0f, R / m)) : 0.0f;
    if (m_bShortTurnLeft)
    {
        fBeta = -fBeta;
    }
    const float fArc = lcMaths::fSignedAngle(P - C, rDestination - C, k_VERTICAL) + fBeta;
    // With R 10, the car at the origin facing +z and the destination at (20,0,10), the left centre
    // is (10,0,0) and fDelta 14.1. The destination lies 135 degrees round the circle and fBeta is
    // 45, so the arc is 90 degrees, the steering point (10,0,10) and the length 15.7 + 10 = 25.7.
    m_vShortSteering = AlongArc(P, C, fArc);
    m_fShortLength = lcMaths::fAbs(fArc) * R + fTangent;
}

void cPNJPathTurning::PlanArrive(const lgMatrix& rCar, const P3d& rDestination, const P3d& rHeading)
{
    LC_ASSERT(lcMaths::fNorme(rHeading) > 0.f, "lcMaths::fNorme(fDestDir)>0.f");
    // Must come first: a variant left computed by the last call could otherwise win the comparison
    // below.
    ResetFullPlan();
    m_mFullCar = rCar;
    m_mDestination.SetFromDirection(rHeading, rDestination);
    const P3d P = rCar.GetPosition();
    const P3d F = Unit(rCar.GetRow(2));
    const P3d vToward = rDestination - P;
    const float fDist = lcMaths::fNorme(vToward);
    const float a1 = Angle(rHeading, vToward);
    const float a2 = Angle(F, vToward);
    const float a3 = Angle(F, rHeading);
    // The distance of the destination from the line through the car along its nose, the same
    // whether it lies ahead or behind.
    const float fLateral = lcMaths::fNorme(vToward - F * lcMaths::fDotProduct(vToward, F));
    // Straight when the car and the wanted heading both point along the way, within 30 degrees.
    // Also when the destination is near, little to the side and the headings roughly agree, where
    // turning circles could ask for a long loop to mend a small miss: 8 units away, 5 to the side
    // and 40 degrees apart passes.
    if ((a1 < k_THIRTY_DEGREES && a2 < k_THIRTY_DEGREES) ||
        (fDist < k_NEAR && fLateral < 6.0f && a3 < k_SIXTY_DEGREES))
    {
        PlanStraight(P, rDestination);
        return;
    }
    ComputeCircles();
    // Circles 0 and 1 lie to the left and right of the car, 2 and 3 to the left and right of the
    // destination. The last argument says whether the first turn is to the left.
    PlanSameSide(E_VARIANT_LL, m_asCircles[0], m_asCircles[2], true);
    PlanCross(E_VARIANT_RL, m_asCircles[1], m_asCircles[2], false);
    PlanCross(E_VARIANT_LR, m_asCircles[0], m_asCircles[3], true);
    PlanSameSide(E_VARIANT_RR, m_asCircles[1], m_asCircles[3], false);
    for (int32_t i = 0; i < E_VARIANT_MAX; ++i)
    {
        // The comparison is strict, so of two equally long ways the one with the lower index is
        // kept.
        if (m_asVariants[i].m_bComputed && m_asVariants[i].m_fTotal < m_fBestLength)
        {
            m_fBestLength = m_asVariants[i].m_fTotal;
            m_iBestVariant = i;
        }
    }
    ChooseSteeringPoint();
}

float cPNJPathTurning::GetVariantLength(int32_t iVariant) const
{
    const bool bIn = iVariant >= 0 && iVariant < E_VARIANT_MAX;
    return bIn && m_asVariants[iVariant].m_bComputed ? m_asVariants[iVariant].m_fTotal : -1.0f;
}

float cPNJPathTurning::GetVariantFirstArc(int32_t iVariant) const
{
    return iVariant >= 0 && iVariant < E_VARIANT_MAX ? m_asVariants[iVariant].m_fFirstArc : 0.0f;
}

float cPNJPathTurning::GetVariantSecondArc(int32_t iVariant) const
{
    return iVariant >= 0 && iVariant < E_VARIANT_MAX ? m_asVariants[iVariant].m_fSecondArc : 0.0f;
}

void cPNJPathTurning::ResetFullPlan()
{
    m_mFullCar.SetIdentity();
    m_mDestination.SetIdentity();
    for (sCircle& rCircle : m_asCircles)
    {
        rCircle = sCircle();
    }
    for (sVariant& rVariant : m_asVariants)
    {
        rVariant = sVariant();
    }
    // The largest float, so the first computed way is shorter. It stays as the length when no way
    // is found.
    m_fBestLength = 3.4028235e38f;
    m_iBestVariant = -1;
    m_vFullSteering = P3d();
}

void cPNJPathTurning::PlanStraight(const P3d& rPosition, const P3d& rDestination)
{
    const float fDist = lcMaths::fNorme(rDestination - rPosition);
    // No arc is driven here. The index only marks that a way was found, and the length is in
    // m_fBestLength, as m_fTotal is not set.
    m_iBestVariant = E_VARIANT_LL;
    if (fDist < k_NEAR)
    {
        m_vFullSteering = rPosition;
        m_fBestLength = 0.0f;
        return;
    }
    m_vFullSteering = rDestination;
    m_fBestLength = fDist;
    m_asVariants[E_VARIANT_LL].m_fTangentLength = fDist;
}

void cPNJPathTurning::ComputeCircles()
{
    const float R = m_fTurningRadius;
    const P3d P = m_mFullCar.GetPosition();
    const P3d Q = m_mDestination.GetPosition();
    m_asCircles[0].m_vCentre = P + m_mFullCar.GetRow(0) * R;
    m_asCircles[1].m_vCentre = P - m_mFullCar.GetRow(0) * R;
    m_asCircles[2].m_vCentre = Q + m_mDestination.GetRow(0) * R;
    m_asCircles[3].m_vCentre = Q - m_mDestination.GetRow(0) * R;
    ApplyZones();
}

// With detection zones in the level, a circle is usable only inside one of them: its outer
// point and the points R ahead of and behind its centre must all lie in the same zone.
void cPNJPathTurning::ApplyZones()
{
    if (m_pClientSim == nullptr)
    {
        return; // a planner with no world: nothing restricts it
    }
    const cClientChallenge* pChallenge = m_pClientSim->GetChallengeManager() != nullptr
                                             ? m_pClientSim->GetChallengeManager()->GetChallenge()
                                             : nullptr;
    LC_ASSERT(pChallenge != nullptr, "m_pChallenge");
    cWorldAccess* pWorld = m_pClientSim->GetWorldAccess();
    if (pChallenge == nullptr || pWorld == nullptr)
    {
        return;
    }
    const lcArray<uint32_t>& rZones = pChallenge->GetDetectionZones();
    if (rZones.GetSize() == 0)
    {
        // The early returns leave m_bUsable as ResetFullPlan set it.
        return;
    }
    const float R = m_fTurningRadius;
    for (int32_t i = 0; i < 4; ++i)
    {
        const lgMatrix& rFrame = i < 2 ? m_mFullCar : m_mDestination;
        sCircle& rCircle = m_asCircles[i];
        const P3d C = rCircle.m_vCentre;
        const P3d vOut = C - rFrame.GetPosition();
        const float fOut = lcMaths::fNorme(vOut);
        // With R 10, a car at the origin facing +z and its left centre at (10,0,0), the probes are
        // (20,0,0), (10,0,10) and (10,0,-10). The fourth such point, the car's or destination's
        // own place, is not tested.
        const P3d aProbes[3] = {fOut > 0.0f ? C + vOut * (R / fOut) : C,
                                C + rFrame.GetRow(2) * R, C - rFrame.GetRow(2) * R};
        rCircle.m_bUsable = false;
        // Stops at the first zone that holds all three probes; probes spread over two zones do not
        // count. An id that is not a detection zone is passed over.
        for (uint32_t z = 0; z < rZones.GetSize() && !rCircle.m_bUsable; ++z)
        {
            const auto* pZone = dynamic_cast<const cResidentDetect*>(pWorld->GetResident(rZones[z]));
            rCircle.m_bUsable = pZone != nullptr && pZone->IsInside(aProbes[0]) &&
                                pZone->IsInside(aProbes[1]) && pZone->IsInside(aProbes[2]);
        }
    }
}

// Builds the first arc and the tangent between two circles turned the same way. The tangent runs
// parallel to the line of centres, R to its right for left turns and to its left for right turns,
// so it is as long as the centres are apart. Centres (10,0,0) and (10,0,40) with R 10 and left
// turns give the tangent from (0,0,0) to (0,0,40).
void cPNJPathTurning::SameSide(const P3d& rC1, const P3d& rC2, bool bLeft, sVariant& rOut) const
{
    const float R = m_fTurningRadius;
    const P3d U = m_mFullCar.GetRow(1);
    const P3d P = m_mFullCar.GetPosition();
    const P3d d = rC2 - rC1;
    const float D = lcMaths::fNorme(d);
    P3d vOffset = lcMaths::CrossProduct(U, Unit(d)) * R;
    if (bLeft)
    {
        vOffset = vOffset * -1.0f;
    }
    rOut.m_vFirstTangent = rC1 + vOffset;
    rOut.m_vSecondTangent = rC2 + vOffset;
    rOut.m_fTangentLength = D;
    const float fArc = lcMaths::fSignedAngle(Unit(P - rC1), vOffset, U);
    // Forced into the direction the circle is driven in, since the measured angle may be the
    // shorter way round.
    rOut.m_fFirstArc = bLeft ? IntoPositive(fArc) : IntoNegative(fArc);
    const float fSign = rOut.m_fFirstArc > 0.0f ? 1.0f : (rOut.m_fFirstArc < 0.0f ? -1.0f : 0.0f);
    // The point 30 degrees along the turn, or the car's own place when the first arc is 0.
    rOut.m_vThirtyDegrees = AlongArc(P, rC1, k_THIRTY_DEGREES * fSign);
    rOut.m_fFirstArcLength = lcMaths::fAbs(rOut.m_fFirstArc) * R;
}

// Completes a variant: it starts from the second tangent point and adds up the lengths that
// SameSide has stored, so SameSide must run first. Only here does the variant become a candidate
// for PlanArrive.
void cPNJPathTurning::SecondArc(const P3d& rC2, bool bPositive, sVariant& rOut) const
{
    const P3d Q = m_mDestination.GetPosition();
    const float fArc =
        lcMaths::fSignedAngle(rOut.m_vSecondTangent - rC2, Unit(Q - rC2), m_mDestination.GetRow(1));
    rOut.m_fSecondArc = bPositive ? IntoPositive(fArc) : IntoNegative(fArc);
    rOut.m_fSecondArcLength = lcMaths::fAbs(rOut.m_fSecondArc) * m_fTurningRadius;
    rOut.m_fTotal = rOut.m_fTangentLength + rOut.m_fFirstArcLength + rOut.m_fSecondArcLength;
    rOut.m_bComputed = true;
}

void cPNJPathTurning::PlanSameSide(int32_t iVariant, const sCircle& rC1, const sCircle& rC2,
                                   bool bLeft)
{
    if (!rC1.m_bUsable || !rC2.m_bUsable)
    {
        return;
    }
    sVariant& rVariant = m_asVariants[iVariant];
    SameSide(rC1.m_vCentre, rC2.m_vCentre, bLeft, rVariant);
    SecondArc(rC2.m_vCentre, bLeft, rVariant);
}

// The inner tangent: the second centre is moved so that the same-side construction between
// C1 and the moved centre lands its tangent points on the two real circles.
void cPNJPathTurning::PlanCross(int32_t iVariant, const sCircle& rC1, const sCircle& rC2,
                                bool bLeft)
{
    if (!rC1.m_bUsable || !rC2.m_bUsable)
    {
        return;
    }
    const float R = m_fTurningRadius;
    const P3d d = rC2.m_vCentre - rC1.m_vCentre;
    const float D = lcMaths::fNorme(d);
    // The cosine of the angle at the second centre between the line of centres and the radius to
    // the tangent point. Coinciding centres get 2 and so are refused below.
    const float c = D > 0.0f ? 2.0f * R / D : 2.0f;
    if (c > 1.0f)
    {
        return; // the circles overlap: no inner tangent
    }
    float a = std::acos(c);
    if (bLeft)
    {
        a = -a;
    }
    // About the up axis of the last short plan's car frame (identity before any), as kept.
    const P3d vMoved = rC2.m_vCentre + Rotate(Unit(d) * (-2.0f * R), m_mShortCar.GetRow(1), a);
    sVariant& rVariant = m_asVariants[iVariant];
    SameSide(rC1.m_vCentre, vMoved, bLeft, rVariant);
    // Measured about the real centre, not the moved one, and turned the opposite way to the first
    // arc.
    SecondArc(rC2.m_vCentre, !bLeft, rVariant);
}

void cPNJPathTurning::ChooseSteeringPoint()
{
    if (m_iBestVariant < 0)
    {
        m_vFullSteering = m_mFullCar.GetPosition(); // no way found: stay
        return;
    }
    const sVariant& rBest = m_asVariants[m_iBestVariant];
    const float A = lcMaths::fAbs(rBest.m_fFirstArc);
    // While a real turn remains, the car steers to a point a short way along it. Above 330 degrees
    // the tangent point lies just behind on the circle: an arc of 345 counts as 15 degrees off,
    // and the car goes on along the straight instead of circling once more.
    if (A >= k_THIRTY_DEGREES && A <= k_THREE_HUNDRED_THIRTY_DEGREES)
    {
        m_vFullSteering = rBest.m_vThirtyDegrees;
    }
    else if (rBest.m_fTangentLength < k_NEAR)
    {
        m_vFullSteering = m_mDestination.GetPosition();
    }
    else
    {
        // The end of the straight, where the second arc begins; a straight shorter than k_NEAR is
        // skipped in favour of the destination.
        m_vFullSteering = rBest.m_vSecondTangent;
    }
}
