/*
 * Gives a front end's shared menu state its starting values: the constructor sets the camera and
 * the two remembered challenges, then calls Reset, which clears only the game choice, so those
 * settings survive later resets.
 */
#include "smenustate.h"

sMenuState::sMenuState()
{
    m_Camera.m_fFarPlane = 5000.0f;
    m_Camera.m_fNearPlane = 0.1f;
    m_Camera.m_fFieldOfView = 1.5707964f;
    m_ePreviousChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
    m_eWaitingRoomChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
    Reset();
}

void sMenuState::Reset()
{
    m_iMode = 4;
    m_iPage = k_PAGE_NONE;
    m_iPreviousPage = k_PAGE_NONE;
    m_iPlayers = 1;
    m_iComputers = 1;
    for (E_CARS& r : m_aeCars)
    {
        r = E_CARS(0);
    }
    m_iChosen = 0;
    m_bChosen = false;
    m_eChallenge = E_CHALLENGES(E_CHALLENGES::E_CHALLENGE_MAX);
    m_iBattleSeries = 4;
    for (bool& b : m_abReady)
    {
        b = false;
    }
}
