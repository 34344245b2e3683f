/*
 * Gives the downhill race its own sounds on top of the race base. The bobsleigh bell is registered
 * after the base Init and unregistered before the base Close. OnValidation either passes an order
 * to the base or picks a sound itself, never both.
 */
#include "cclientchallengedownhill.h"

#include "cclientsim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
void RegisterBobsleighSound(cWorldAccess* pWorldAccess, bool bRegister)
{
    // The order stays owned here: ProcessOrder only borrows it, and FreeOrder runs on both paths,
    // even when there is no world to send it to.
    sOrderSoundEventRegister* pOrder = NewOrderOf<sOrderSoundEventRegister>();
    if (pOrder != nullptr && pWorldAccess != nullptr)
    {
        pOrder->m_uEvent = E_SOUND_EVENT_CHECKPOINT_BOBSLEIGH;
        pOrder->m_uRegister = bRegister ? 1 : 0;
        pWorldAccess->ProcessOrder(pOrder);
    }
    FreeOrder(pOrder);
}
} // namespace

void cClientChallengeDownHill::Init(cWorldAccess* pWorldAccess, cEngines* pEngines,
                                    cClientSim* pClientSim)
{
    cClientChallengeRace::Init(pWorldAccess, pEngines, pClientSim);
    RegisterBobsleighSound(pWorldAccess, true);
}

void cClientChallengeDownHill::Close()
{
    RegisterBobsleighSound(m_pWorldAccess, false);
    cClientChallengeRace::Close();
}

// As the base, with the bell for checkpoints and the point sound for laps.
void cClientChallengeDownHill::OnValidation(const sOrder* pValidation)
{
    LC_ASSERT(pValidation, "pOrder");
    const sOrderValidation* p =
        pValidation != nullptr ? OrderAs<sOrderValidation>(pValidation) : nullptr;
    // Null, unflagged and kind 0 validations take the base's route; the others stop here, so the
    // base adds no second sound.
    if (p == nullptr || p->m_uFlag == 0 || p->m_iKind == 0)
    {
        cClientChallengeRace::OnValidation(pValidation);
        return;
    }
    const uint32_t ePlayer = PlayerOfCar(pValidation->GetResidentID());
    if (ePlayer >= k_MAX_PLAYERS ||
        !m_pClientSim->IsActiveViewCamera(static_cast<int32_t>(ePlayer)))
    {
        return;
    }
    uint32_t eEvent = E_SOUND_EVENT_MAX;
    switch (p->m_iKind)
    {
    // Kind 5 rings the bell registered in Init, 6 gives the point sound and 7 the finish; a kind
    // not listed, such as 3, stays silent.
    case 1:
    case 5:
        eEvent = E_SOUND_EVENT_CHECKPOINT_BOBSLEIGH;
        break;
    case 2:
    case 6:
        eEvent = E_SOUND_EVENT_POINT;
        break;
    case 7:
        eEvent = E_SOUND_EVENT_FINISH;
        break;
    default:
        break;
    }
    if (eEvent != E_SOUND_EVENT_MAX)
    {
        PlaySound(eEvent, false, nullptr, nullptr, true);
    }
}
