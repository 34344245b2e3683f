/*
 * Chooses the sounds a death match plays on this client. Init registers the lost-life sound
 * through a local order and Close takes that registration back. Between the two, OnValidation maps
 * a validation to at most one sound, for a car whose player has an active local view.
 */
#include "cclientchallengedeathmatch.h"

#include "cchallenge.h"
#include "cclientsim.h"
#include "lcglobals.h"
#include "sorder.h"

void cClientChallengeDeathMatch::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                      cClientSim* pClientSim)
{
    cClientChallenge::Init(pWorldAccess, pEngines, pClientSim);
    RegisterLostLife(true);
}

void cClientChallengeDeathMatch::Close()
{
    // Sent ahead of the base Close, and skipped when m_bInit is not set.
    if (m_bInit)
    {
        RegisterLostLife(false);
    }
    cClientChallenge::Close();
}

void cClientChallengeDeathMatch::RegisterLostLife(bool bRegister)
{
    sOrderSoundEventRegister* pOrder = NewOrderOf<sOrderSoundEventRegister>();
    if (pOrder != nullptr)
    {
        pOrder->m_uEvent = E_SOUND_EVENT_LOOSE_POINT;
        pOrder->m_uRegister = bRegister ? 1 : 0;
    }
    ApplyLocal(pOrder, false);
}

void cClientChallengeDeathMatch::OnValidation(const sOrder* pValidation)
{
    LC_ASSERT(pValidation, "pOrder");
    const sOrderValidation* p =
        pValidation != nullptr ? OrderAs<sOrderValidation>(pValidation) : nullptr;
    if (p == nullptr || p->m_uFlag == 0)
    {
        return;
    }
    const uint32_t ePlayer = PlayerOfCar(pValidation->GetResidentID());
    // The range test comes first, so only a valid player index reaches the cast and the camera
    // query.
    if (ePlayer >= k_MAX_PLAYERS ||
        !m_pClientSim->IsActiveViewCamera(static_cast<int32_t>(ePlayer)))
    {
        return;
    }
    uint32_t eEvent = E_SOUND_EVENT_MAX;
    bool bRestart = false;
    switch (p->m_iKind)
    {
    case E_CHALLENGE_VALIDATION_COUNTDOWN:
        // A value of 3 plays the countdown sound with restart, 0 plays the start sound without it,
        // and a negative value leaves E_SOUND_EVENT_MAX, which means silence.
        eEvent = p->m_fValue == 0.0f  ? E_SOUND_EVENT_START
                 : p->m_fValue > 0.0f ? E_SOUND_EVENT_COUNTDOWN
                                      : E_SOUND_EVENT_MAX;
        bRestart = p->m_fValue > 0.0f;
        break;
    case E_CHALLENGE_VALIDATION_CANDY:
    case E_CHALLENGE_VALIDATION_RACE_CHECKPOINT:
        eEvent = E_SOUND_EVENT_CHECKPOINT;
        break;
    case E_CHALLENGE_VALIDATION_POINT:
    case E_CHALLENGE_VALIDATION_LAP:
        eEvent = E_SOUND_EVENT_LOOSE_POINT;
        break;
    case E_CHALLENGE_VALIDATION_FINISH:
        eEvent = E_SOUND_EVENT_FINISH;
        break;
    default:
        break;
    }
    if (eEvent != E_SOUND_EVENT_MAX)
    {
        PlaySound(eEvent, bRestart, nullptr, nullptr, true);
    }
}
