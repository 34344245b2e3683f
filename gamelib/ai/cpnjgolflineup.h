#pragma once
#include <cstdint>

#include "lgmatrix.h" // lgMatrix, read
#include "p3d.h"      // P3d, held by value

// How a computer driver pushes a golf ball that lies still near the hole, or where a board
// behind it left no room for a run at speed. A car's push sends the ball from the car's centre
// through the ball's, so the car must come at the ball from the line through ball and hole; near
// the hole, with the backstop close behind the ball, there is no room to come round onto that
// line at speed. The car drives slowly: within the cone behind
// the ball from which a push sends it into the hole, heading at the ball, it drives at it; else
// to a point on the line behind the ball (or round the ball), and where that point, or the
// line's heading once the car is there, lies inside its turning circle it turns on the spot:
// short runs forward and back, each swinging the nose the same way, a run blocked by a wall
// ending after a while. A ball against a wall has no line behind it a car can reach: after a
// long line-up without a push the car knocks the ball from where it is, out into the open, and
// lines up again once it lies still. Each step gives the point to steer to, whether to back up
// and the speed not to pass. Server step only.
class cPNJGolfLineUp
{
public:
    static constexpr float k_UNBOUNDED = 3.4028235e38f;

    // The car's frame, the ball, the point it should roll to (the hole), whether the car's
    // steering sides are swapped yet (it has been reversing for a while) and the simulation time.
    void Plan(const lgMatrix& rCar, const P3d& rBall, const P3d& rAim, bool bSwapped,
              double dNow);
    // Back to driving forward, as when another motivation won.
    void Reset();
    // A driver whose side has no ball on the course keeps out of play: he creeps back to where
    // he stood when he found none, and stays there.
    void Park(const lgMatrix& rCar);
    bool IsParked() const { return m_bParked; }
    // Whether the ball, where the evaluation sees it each step, has not moved for so long that
    // no plan reaches it (behind a board the car cannot get round, or off the course): put back,
    // the car takes it back to the tee. Starts the wait again.
    bool IsLost(const P3d& rBall, double dNow);
    // Whether the car plans here this step, told each step how fast the ball rolls, where the
    // car is and whether it is stuck: near the hole it lines up as soon as the ball lies still.
    // Elsewhere the car runs at the ball at speed; a ball that lay still a while near the car,
    // which got stuck meanwhile, has no room behind it for the run (a board): the car lines up
    // there too, until the ball rolls.
    bool IsWanted(bool bNearHole, float fBallSpeed, const P3d& rCar, const P3d& rBall,
                  bool bStuck, double dNow);

    const P3d& GetTarget() const { return m_vTarget; }
    bool IsBackingUp() const { return m_bBackingUp; }
    float GetSpeed() const { return m_fSpeed; }
    bool IsPushing() const { return m_bPushing; }
    bool IsTurning() const { return m_bTurning; } // on the spot: no stuck back-up then

private:
    // One step of the turn on the spot toward the heading (unit, horizontal).
    void Turn(const P3d& rPosition, const P3d& rForward, const P3d& rHeading, bool bSwapped,
              double dNow);

    P3d m_vTarget;
    float m_fSpeed = k_UNBOUNDED;
    bool m_bPushing = false;
    bool m_bTurning = false;
    bool m_bTurnToLine = false; // the turn heads along the line, not to the joining point
    bool m_bBackingUp = false;
    double m_dStart = -1.0; // when lining up began; -1 not begun
    double m_dStill = -1.0;  // since when the ball lies still near the car; -1 not so
    bool m_bBlocked = false; // the car got stuck while the ball lay still near it
    bool m_bParked = false;
    P3d m_vParking;
    P3d m_vLostAt;           // where and since when the ball has not moved; -1 not yet seen
    double m_dLost = -1.0;
    P3d m_vRunStart;        // where and when the turn's current run began
    double m_dRunStart = 0.0;
};
