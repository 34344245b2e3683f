#pragma once
#include <cstdint>

#include "p3d.h" // P3d, held by value

// A computer driver. This first version holds only what its road map writes for the driver:
// the point it steers to, the point its motivation is about, and whether it backs up. The
// driver, the bonus manager and the countdown acknowledgements join with the cars.
class cPNJ
{
public:
    virtual ~cPNJ() = default;

    const P3d& GetTarget() const { return m_vTarget; }
    void SetTarget(const P3d& rTarget) { m_vTarget = rTarget; }
    const P3d& GetAimPoint() const { return m_vAimPoint; }
    void SetAimPoint(const P3d& rAimPoint) { m_vAimPoint = rAimPoint; }
    bool IsReversing() const { return m_bReverse; }
    void SetReverse(bool bReverse) { m_bReverse = bReverse; }

private:
    P3d m_vTarget; // (0, 0, 0) until a motivation wins
    P3d m_vAimPoint;
    bool m_bReverse = false;
};
