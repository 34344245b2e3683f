/*
 * Compares each local car's state with the record of what its pad was last sent and plays events
 * on the pad accordingly. Skids and the four effect flags are sent when they change, while hits
 * and landings are sent whenever their strength is above zero. Init must come before use and Close
 * before destruction; the pointers are only borrowed in between.
 */
#include "cclientchallengeoutput.h"

#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "coutputgameevent.h"
#include "coutputinterpreter.h"
#include "cresidentcar.h"
#include "lcglobals.h"

namespace
{
constexpr float k_SKID_SPEED = 10.0f;
} // namespace

cClientChallengeOutput::~cClientChallengeOutput()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cClientChallengeOutput::Init(cEngines* pEngines, cClientSim* pClientSim,
                                  cWorldAccess* pWorldAccess)
{
    // A second Init closes first, so that the pads are stopped through the old pointers before
    // these are replaced.
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pClientSim = pClientSim;
    m_pWorldAccess = pWorldAccess;
    for (sPadRecord& rPad : m_asPads)
    {
        rPad = sPadRecord();
    }
    m_bInit = true;
}

void cClientChallengeOutput::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    // Has to come before the pointers are cleared, since stopping a pad goes through the engines
    // and the client sim.
    StopAll();
    m_pEngines = nullptr;
    m_pClientSim = nullptr;
    m_pWorldAccess = nullptr;
    m_bInit = false;
}

uint32_t cClientChallengeOutput::PadOf(uint32_t uLocalIndex) const
{
    LC_ASSERT(uLocalIndex < k_LOCAL_PLAYERS, "_uController < k_MAX_LOCAL_PLAYERS");
    // The mask keeps the index inside the four options even past the assertion: 5 reads option 1.
    return static_cast<uint32_t>(
        m_pEngines->GetDataBank()->m_sOptions.m_aiControllers[uLocalIndex & 3]);
}

void cClientChallengeOutput::StopPad(uint32_t uLocalIndex)
{
    // With a zeroed record, an effect still running on the car counts as a change: if boost is on,
    // the next UpdatePad sends its start again.
    m_asPads[uLocalIndex & 3] = sPadRecord();
    cOutputController* pPad =
        m_pClientSim->GetOutputInterpreter().GetController(PadOf(uLocalIndex));
    if (pPad != nullptr)
    {
        pPad->Reset();
    }
}

void cClientChallengeOutput::StopAll()
{
    for (uint32_t u = 0; u < k_LOCAL_PLAYERS; ++u)
    {
        m_asPads[u] = sPadRecord();
        // The record is cleared in any case; the pad itself is reset only with a client sim and a
        // local player other than 9.
        if (m_pClientSim != nullptr && m_pClientSim->GetLocalPlayer(u) != 9)
        {
            StopPad(u);
        }
    }
}

void cClientChallengeOutput::PlayOnPad(uint32_t uLocalIndex, int32_t eEvent, float fIntensity)
{
    cOutputController* pPad =
        m_pClientSim->GetOutputInterpreter().GetController(PadOf(uLocalIndex));
    if (pPad != nullptr)
    {
        pPad->PlayEvent(E_OUTPUT_GAME_EVENTS(eEvent), fIntensity);
    }
}

void cClientChallengeOutput::AddEvent(float fIntensity, uint32_t ePlayer, int32_t eEvent)
{
    LC_ASSERT(ePlayer < 8, "_ePlayer < k_MAX_PLAYERS");
    if (ePlayer >= 8 || !m_pClientSim->IsLocalPlayer(static_cast<int32_t>(ePlayer)))
    {
        return;
    }
    // Players are numbered across the whole game, pads by local index, so the number is translated
    // here.
    PlayOnPad(m_pClientSim->GetLocalIndex(static_cast<int32_t>(ePlayer)), eEvent, fIntensity);
}

void cClientChallengeOutput::UpdatePad(const cResidentCar* pCar, uint32_t uLocalIndex)
{
    if (pCar == nullptr || uLocalIndex >= k_LOCAL_PLAYERS)
    {
        return;
    }
    sPadRecord sNew;
    // At a speed of 10 or less a side contact counts as no skid, which also ends one already
    // running.
    sNew.m_iSideFriction = pCar->GetSpeed() > k_SKID_SPEED ? pCar->GetSideContact() : 0;
    sNew.m_fObjectHit = pCar->GetCrashStrength();
    sNew.m_fLanding = pCar->GetLandingStrength();
    // A counter of 0 still counts as active; only a negative one means that the effect is off.
    sNew.m_uOil = pCar->GetOilCounter() >= 0 ? 1 : 0;
    sNew.m_uShield = pCar->IsShieldUp() ? 1 : 0;
    sNew.m_uEMP = pCar->GetEMPCounter() >= 0 ? 1 : 0;
    sNew.m_uBoost = pCar->GetBoostCounter() >= 0 ? 1 : 0;
    const sPadRecord& rOld = m_asPads[uLocalIndex];
    using E = E_OUTPUT_GAME_EVENTS;
    // A swing from +1 to -1 is a change too and sends 1 again; only a return to 0 sends 0.
    if (sNew.m_iSideFriction != rOld.m_iSideFriction)
    {
        PlayOnPad(uLocalIndex, E::E_OUTPUT_GAME_EVENT_CAR_SIDEFRICTION,
                  sNew.m_iSideFriction != 0 ? 1.0f : 0.0f);
    }
    // Not compared with the old record: two equal hits in successive updates both reach the pad.
    if (sNew.m_fObjectHit > 0.0f)
    {
        PlayOnPad(uLocalIndex, E::E_OUTPUT_GAME_EVENT_CAR_OBJECT, sNew.m_fObjectHit);
    }
    if (sNew.m_fLanding > 0.0f)
    {
        PlayOnPad(uLocalIndex, E::E_OUTPUT_GAME_EVENT_CAR_LANDING, sNew.m_fLanding);
    }
    const struct
    {
        uint8_t m_uNew, m_uOld;
        int32_t m_eEvent;
    } aFlags[] = {{sNew.m_uOil, rOld.m_uOil, E::E_OUTPUT_GAME_EVENT_OIL_HIT},
                  {sNew.m_uShield, rOld.m_uShield, E::E_OUTPUT_GAME_EVENT_SHIELD_LAUNCH},
                  {sNew.m_uEMP, rOld.m_uEMP, E::E_OUTPUT_GAME_EVENT_EMP_HIT},
                  {sNew.m_uBoost, rOld.m_uBoost, E::E_OUTPUT_GAME_EVENT_BOOST_LAUNCH}};
    for (const auto& rFlag : aFlags)
    {
        // An effect sends 1 when it begins and 0 when it ends, and nothing while it lasts.
        if (rFlag.m_uNew != rFlag.m_uOld)
        {
            PlayOnPad(uLocalIndex, rFlag.m_eEvent, rFlag.m_uNew != 0 ? 1.0f : 0.0f);
        }
    }
    // Stored last, because rOld refers to this same record; written earlier, it would make every
    // comparison above find no change.
    m_asPads[uLocalIndex] = sNew;
}
