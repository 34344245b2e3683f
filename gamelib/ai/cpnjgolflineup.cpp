#include "cpnjgolflineup.h"

#include <algorithm>
#include <cmath>

#include "lcmaths.h"

namespace
{
// The push may miss its aim by this much (units): the cone behind the ball from which a push
// sends it there, between the narrowest and the widest half-angle (tangents), and wider once
// the push has begun so that it goes on.
constexpr float k_AIM_MISS = 2.5f;
constexpr float k_CONE_MIN = 0.1f;
constexpr float k_CONE_MAX = 0.45f;
constexpr float k_CONE_KEPT = 1.3f;
constexpr float k_LANE = 0.4f;        // the cone's half-width at the ball
constexpr float k_AIM_OFF = 0.707f;   // heading within 45 degrees of the ball (cosine) to push
constexpr float k_RUN_UP = 5.0f;      // the joining point nearest the ball
constexpr float k_LOOK_AHEAD = 6.0f;  // the joining point ahead of the car's foot on the line
// The joining point lies further back by the car's distance from the line, up to this, so that
// the car comes onto the line along it rather than across it.
constexpr float k_JOIN_FAR = 15.0f;
constexpr float k_JOIN_SLOPE = 0.0f;
// Nor further back than this: far along a slanting line the point may lie beyond the lane's
// boards.
constexpr float k_JOIN_BACK = 15.0f;
constexpr float k_AROUND = 6.0f;      // round a ball the car is level with or past
constexpr float k_AT_JOIN = 3.0f;     // at the joining point the car turns to the line's heading
// A joining point nearer than this and more than 50 degrees off the heading lies inside the
// slow car's turning circle; a turn on the spot ends within 25 degrees of its heading.
constexpr float k_TIGHT = 9.0f;
constexpr float k_OFF_HEADING = 0.64f;
constexpr float k_TURNED = 0.906f;
constexpr float k_RUN = 2.0f;         // each run of a turn on the spot, its way, or as long as this (s)
constexpr double k_RUN_TIME = 1.5;
constexpr float k_FAR = 30.0f;        // a point this far along a heading, to steer to it
constexpr float k_SLOW = 6.0f;        // the speed that turns the car tightly
constexpr float k_TURN_SPEED = 3.0f;  // on the spot
constexpr float k_PUSH_BASE = 3.0f;   // the push's speed: this, and this much per unit left
constexpr float k_PUSH_PER_UNIT = 0.3f;
constexpr float k_PUSH_MAX = 10.0f;
constexpr double k_LINE_UP_TIME = 25.0; // seconds lining up before knocking the ball...
constexpr double k_KNOCK_TIME = 4.0;    // ...for this long
constexpr float k_STILL_SPEED = 0.5f;   // a ball slower than this lies still (units/s)
// Away from the hole a ball still this long (s) within this distance of the car, which got
// stuck meanwhile, has found no room for a run at speed: the car lines up as near the hole.
constexpr double k_NO_ROOM_TIME = 8.0;
constexpr float k_BESIDE = 30.0f;
// A ball that has not moved this far (units) for this long (s) is out of every plan's reach:
// longer than a line-up and its knocks take.
constexpr float k_LOST_MOVE = 1.0f;
constexpr double k_LOST_TIME = 60.0;
constexpr float k_PARKED = 1.0f; // the speed of a driver without a ball, keeping out of play

P3d Flat(const P3d& v)
{
    return P3d(v.x, 0.0f, v.z);
}

P3d Unit(const P3d& v, const P3d& rFallback)
{
    const float f = lcMaths::fNorme(v);
    return f > 0.0f ? v * (1.0f / f) : rFallback;
}
} // namespace

void cPNJGolfLineUp::Reset()
{
    m_bParked = false;
    m_dStart = -1.0;
    m_bPushing = false;
    m_bTurning = false;
    m_bBackingUp = false;
    m_fSpeed = k_UNBOUNDED;
}

void cPNJGolfLineUp::Park(const lgMatrix& rCar)
{
    if (!m_bParked)
    {
        m_vParking = rCar.GetPosition();
    }
    m_bParked = true;
    m_bPushing = false;
    m_bTurning = false;
    m_bBackingUp = false;
    m_vTarget = m_vParking;
    m_fSpeed = k_PARKED;
}

bool cPNJGolfLineUp::IsLost(const P3d& rBall, double dNow)
{
    if (m_dLost < 0.0 || lcMaths::fNorme(rBall - m_vLostAt) > k_LOST_MOVE)
    {
        m_vLostAt = rBall;
        m_dLost = dNow;
    }
    if (dNow - m_dLost <= k_LOST_TIME)
    {
        return false;
    }
    m_dLost = -1.0;
    return true;
}

bool cPNJGolfLineUp::IsWanted(bool bNearHole, float fBallSpeed, const P3d& rCar,
                              const P3d& rBall, bool bStuck, double dNow)
{
    if (fBallSpeed >= k_STILL_SPEED || lcMaths::fNorme(Flat(rBall - rCar)) > k_BESIDE)
    {
        m_dStill = -1.0;
        m_bBlocked = false;
        return bNearHole && fBallSpeed < k_STILL_SPEED;
    }
    if (m_dStill < 0.0)
    {
        m_dStill = dNow;
        m_bBlocked = false;
    }
    m_bBlocked = m_bBlocked || bStuck;
    return bNearHole || (m_bBlocked && dNow - m_dStill > k_NO_ROOM_TIME);
}

void cPNJGolfLineUp::Plan(const lgMatrix& rCar, const P3d& rBall, const P3d& rAim, bool bSwapped,
                          double dNow)
{
    const P3d P = Flat(rCar.GetPosition());
    const P3d F = Unit(Flat(rCar.GetRow(2)), P3d(0.0f, 0.0f, 1.0f));
    const P3d B = Flat(rBall);
    const P3d vToAim = Flat(rAim) - B;
    const float D = lcMaths::fNorme(vToAim);
    const P3d d = Unit(vToAim, F);
    const P3d vToBall = B - P;
    const P3d u = Unit(vToBall, F);
    const float fAlong = lcMaths::fDotProduct(vToBall, d);
    const P3d vAcross = vToBall - d * fAlong;
    const float fAcross = lcMaths::fNorme(vAcross);
    float fCone = D > 0.0f ? std::clamp(k_AIM_MISS / D, k_CONE_MIN, k_CONE_MAX) : k_CONE_MAX;
    fCone *= m_bPushing ? k_CONE_KEPT : 1.0f;
    const bool bInCone = fAlong > 0.0f && fAcross <= k_LANE + fAlong * fCone;
    m_fSpeed = k_SLOW;
    // A line the car cannot reach (a wall behind the ball): after a while it knocks the ball
    // from where it is, out into the open, and lines up again once it lies still.
    if (m_dStart < 0.0)
    {
        m_dStart = dNow;
    }
    if (dNow - m_dStart > k_LINE_UP_TIME)
    {
        m_bPushing = false;
        m_bTurning = false;
        m_bBackingUp = false;
        m_vTarget = B;
        if (dNow - m_dStart > k_LINE_UP_TIME + k_KNOCK_TIME)
        {
            m_dStart = dNow;
        }
        return;
    }
    m_bPushing = bInCone && lcMaths::fDotProduct(F, u) > k_AIM_OFF;
    if (m_bPushing)
    {
        m_bTurning = false;
        m_bBackingUp = false;
        m_vTarget = B;
        m_fSpeed = std::min(k_PUSH_MAX, k_PUSH_BASE + k_PUSH_PER_UNIT * D);
        return;
    }
    P3d vJoin;
    if (fAlong > k_LANE)
    {
        const float fBack = std::min(k_RUN_UP + fAcross * k_JOIN_SLOPE, k_JOIN_FAR);
        vJoin = B - d * std::min(std::max(fBack, fAlong - k_LOOK_AHEAD), k_JOIN_BACK);
    }
    else
    {
        const P3d vSide = fAcross > 0.0f ? vAcross * (-1.0f / fAcross) : P3d(d.z, 0.0f, -d.x);
        vJoin = B + (vSide - d) * k_AROUND;
    }
    const P3d vToJoin = vJoin - P;
    const float fToJoin = lcMaths::fNorme(vToJoin);
    // In the cone, or at the joining point, the heading wanted is the line's; else toward the
    // joining point, turned to on the spot when it lies inside the turning circle. A turn goes on
    // until the car heads that way, or has drifted out of the turning circle.
    const bool bOnLine = bInCone || fToJoin < k_AT_JOIN;
    if (!m_bTurning)
    {
        m_bTurnToLine = bOnLine;
    }
    const P3d vHeading = m_bTurnToLine ? d : Unit(vToJoin, F);
    const float fHeading = lcMaths::fDotProduct(F, vHeading);
    const bool bTurn = m_bTurning ? fHeading < k_TURNED && (bInCone || fToJoin < k_TIGHT)
                                  : (bOnLine ? fHeading < k_TURNED
                                             : fToJoin < k_TIGHT && fHeading < k_OFF_HEADING);
    if (bTurn)
    {
        Turn(P, F, vHeading, bSwapped, dNow);
        return;
    }
    m_bTurning = false;
    m_bBackingUp = false;
    m_vTarget = vJoin;
}

void cPNJGolfLineUp::Turn(const P3d& rPosition, const P3d& rForward, const P3d& rHeading,
                          bool bSwapped, double dNow)
{
    if (!m_bTurning)
    {
        m_bTurning = true;
        m_bBackingUp = true; // back first: the car came from where there is room
        m_vRunStart = rPosition;
        m_dRunStart = dNow;
    }
    else if (lcMaths::fDotProduct(rPosition - m_vRunStart, rForward) * (m_bBackingUp ? -1.0f : 1.0f) >
                 k_RUN ||
             dNow - m_dRunStart > k_RUN_TIME)
    {
        m_bBackingUp = !m_bBackingUp;
        m_vRunStart = rPosition;
        m_dRunStart = dNow;
    }
    // Forward the nose swings toward a point far along the heading, backing up too once the
    // steering sides have swapped; before that the wheels stay straight.
    m_vTarget = m_bBackingUp && !bSwapped ? rPosition + rForward * k_FAR
                                          : rPosition + rHeading * k_FAR;
    m_fSpeed = k_TURN_SPEED;
}
