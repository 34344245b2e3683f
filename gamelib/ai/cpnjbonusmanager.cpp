/*
 * Scores the bonuses a computer driver's car holds, asks the server to select the best one and
 * later to launch it. ChooseBonus reads the inventory with its targets and stores the chosen type
 * and its score; UpdateLaunch reads the inventory again and launches once the car shows that same
 * type as selected. ChooseBonus must therefore run before UpdateLaunch in a step. Random base
 * values vary the choice and are redrawn after each launch, while two engine times hold back the
 * next launch and the mortar.
 */
#include "cpnjbonusmanager.h"

#include <cstdlib>

#include "catomiccarbonus.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cpnj.h"
#include "cresidentcar.h"
#include "cresnode.h"
#include "cserversim.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "sgraphorders.h"
#include "srequestbase.h"

namespace
{
constexpr float k_NONE_SCORE = -3.4028235e38f;
constexpr float k_KEEP_CURRENT = -0.1f;    // the current choice wins ties and small gains
constexpr float k_BOOST_CONE = 0.5235988f; // 30 degrees
constexpr float k_REFILL_LEVEL = 0.2f;     // of the tank's capacity
constexpr int32_t k_NONE = E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE;

// b + v when v is positive, else v.
float Scored(float b, float v)
{
    // The base value must not lift an unusable type above zero: with b = 9, v = -1 stays -1
    // instead of becoming 8, while v = 10 gives 19.
    return v > 0.0f ? b + v : v;
}
} // namespace

cPNJBonusManager::~cPNJBonusManager()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cPNJBonusManager::Init(cPNJ* pPNJ)
{
    if (m_bInit)
    {
        Close();
    }
    m_pPNJ = pPNJ;
    m_eSelected = k_NONE;
    m_fBestScore = 0.0f;
    DrawBaseValues();
    m_bInit = true;
    // With both times at 0, the first launch has no cooldown to wait for.
    m_dNextUseTime = 0.0;
    m_dMortarTime = 0.0;
}

void cPNJBonusManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cPNJBonusManager::DrawBaseValues()
{
    for (float& rValue : m_afBase)
    {
        // A whole number up to 9, small beside most fixed scores, so it mainly reorders types of
        // similar value: a trap at 15 + 1 loses to an EMP at 12 + 8.
        rValue = static_cast<float>(lcRand() % 10);
    }
}

void cPNJBonusManager::SetBaseValues(const float* pValues)
{
    // Reads 12 floats from the pointer. The values last until the next launch or Init draws new
    // ones.
    for (uint32_t u = 0; u < sPNJInventory::k_TYPES; ++u)
    {
        m_afBase[u] = pValues[u];
    }
}

// A switch between bonuses blocks the choice; an unloaded inventory or a locked car (frozen)
// blocks the launch.
bool cPNJBonusManager::ReadInventory(sPNJInventory& rOut, bool bTargets) const
{
    // Cleared first, so a failed read leaves an empty inventory with no type selected instead of
    // the caller's old values.
    rOut = sPNJInventory();
    const cResidentCar* pCar = m_pPNJ->GetCar();
    const cAtomicCarBonus* pBonus = pCar != nullptr ? pCar->GetBonusAtom() : nullptr;
    if (pBonus == nullptr)
    {
        return false;
    }
    for (uint32_t u = 0; u < sPNJInventory::k_TYPES; ++u)
    {
        rOut.m_auAmounts[u] = pBonus->GetEntry(static_cast<int32_t>(u)).m_sState.m_uAmount;
    }
    rOut.m_eSelected = pBonus->GetSelectedType();
    // Choose merely tests whether this time is above zero, so 1.0 serves as a flag and is not a
    // duration.
    rOut.m_dBlockingTime = pBonus->IsSwitching() ? 1.0 : 0.0;
    rOut.m_bLaunchBlocked = pBonus->IsUnloaded() || pCar->GetBonusLock() >= 0;
    if (!bTargets)
    {
        return true;
    }
    const auto Held = [&rOut](int32_t eType) { return rOut.m_auAmounts[eType] != 0; };
    if (Held(E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET))
    {
        pBonus->FindRocketTarget(rOut.m_uRocketTarget);
    }
    if (Held(E_CARBONUS_TYPE::E_CARBONUS_TYPE_FREEZE))
    {
        pBonus->FindFreezeTarget(rOut.m_uFreezeTarget);
    }
    // These three share one search because their scores all depend on what is behind the car.
    if (Held(E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL) ||
        Held(E_CARBONUS_TYPE::E_CARBONUS_TYPE_OBSTACLE) ||
        Held(E_CARBONUS_TYPE::E_CARBONUS_TYPE_SHIELD))
    {
        pBonus->FindTargetBehind(rOut.m_uTargetBehind);
    }
    const cResident* pBehind = rOut.m_uTargetBehind != 0
                                   ? m_pPNJ->GetWorldAccess()->GetResident(rOut.m_uTargetBehind)
                                   : nullptr;
    // A car behind adds 10 to the oil, obstacle and shield scores compared with another kind of
    // resident.
    rOut.m_bTargetBehindIsCar = pBehind != nullptr && pBehind->GetResidentType() == E_RESIDENT_CAR;
    return true;
}

void cPNJBonusManager::ChooseBonus()
{
    sPNJInventory sInventory;
    if (!ReadInventory(sInventory))
    {
        return;
    }
    const int32_t eAsked = Choose(sInventory);
    if (eAsked != k_NONE)
    {
        sRequestSelectBonus sSelect(static_cast<uint8_t>(m_pPNJ->GetPlayer()), 1, eAsked);
        cServerSim* pServer = m_pPNJ->GetServerSim();
        // The request goes straight to the server as if from the local workstation. It is repeated
        // in later steps for as long as Choose still finds a different type selected in the
        // inventory.
        pServer->ReceiveRequest(NewRequest(sSelect), pServer->GetLocalWorkstation());
    }
}

int32_t cPNJBonusManager::Choose(const sPNJInventory& rInventory)
{
    // Leaves m_eSelected and m_fBestScore as they were, so the choice made before the switch is
    // still there for Launch.
    if (rInventory.m_dBlockingTime > 0.0)
    {
        return k_NONE;
    }
    float fBest = k_NONE_SCORE;
    int32_t eSelected = rInventory.m_eSelected;
    if (eSelected >= 0 && eSelected < static_cast<int32_t>(sPNJInventory::k_TYPES) &&
        rInventory.m_auAmounts[eSelected] != 0)
    {
        // A held selection starts the search at -0.1, so types scoring -1 cannot replace it, but
        // one scoring 0 or more can. Without a held selection even a -1 type is chosen; it then
        // waits selected, since Launch needs a positive score.
        fBest = k_KEEP_CURRENT;
    }
    for (int32_t i = 0; i < static_cast<int32_t>(sPNJInventory::k_TYPES); ++i)
    {
        const float fScore =
            rInventory.m_auAmounts[i] != 0 ? EvaluateBonus(i, rInventory) : k_NONE_SCORE;
        // The comparison is strict, so of two equal scores the lower type index wins.
        if (fScore > fBest)
        {
            fBest = fScore;
            eSelected = i;
        }
    }
    // Stored before the server has acted on the request; Launch compares it with the inventory to
    // see whether the selection has arrived.
    m_eSelected = eSelected;
    m_fBestScore = fBest;
    return eSelected != rInventory.m_eSelected ? eSelected : k_NONE;
}

void cPNJBonusManager::UpdateLaunch()
{
    sPNJInventory sInventory;
    // A launch reads no target.
    if (ReadInventory(sInventory, false) &&
        Launch(sInventory, m_pPNJ->GetEngines()->GetEngineTime()))
    {
        cServerSim* pServer = m_pPNJ->GetServerSim();
        pServer->ReceiveRequest(
            NewRequest(sRequestLaunchBonus(static_cast<uint8_t>(m_pPNJ->GetPlayer()))),
            pServer->GetLocalWorkstation());
    }
}

bool cPNJBonusManager::Launch(const sPNJInventory& rInventory, double dNow)
{
    // A launch needs the cooldown to be over, the chosen type to be the one selected in the car,
    // no launch block and a positive score. Any failed test leaves the times and base values
    // untouched.
    if (!(dNow > m_dNextUseTime) || m_eSelected != rInventory.m_eSelected ||
        m_eSelected == k_NONE || rInventory.m_bLaunchBlocked || !(m_fBestScore > 0.0f))
    {
        return false;
    }
    const sCarBonus* pData =
        m_pPNJ->GetEngines()->GetDataBank()->GetCarBonusData(E_CARBONUS_TYPE(m_eSelected));
    // The reload time and the difficulty's cooldown add up: at 100 s, a reload of 2 s and a
    // cooldown of 5 s allow the next launch after 107 s. The time is set as soon as the launch is
    // decided, so a caller that gets true must post the request.
    m_dNextUseTime = dNow + (pData != nullptr ? pData->m_tReloadTime : 0.0) + Cooldown();
    if (m_eSelected == E_CARBONUS_TYPE::E_CARBONUS_TYPE_MORTAR)
    {
        m_dMortarTime = dNow + m_pPNJ->GetEngines()->GetDataBank()->m_sIABalance.MediumMortarTimer;
    }
    // New base values are drawn here and not in each step, which would make the choice jump
    // between types of similar score.
    DrawBaseValues();
    return true;
}

float cPNJBonusManager::Cooldown() const
{
    const sIABalance& rBalance = m_pPNJ->GetEngines()->GetDataBank()->m_sIABalance;
    switch (m_pPNJ->GetRaceParams().m_iDifficulty)
    {
    case 1:
        return rBalance.EasyBonusCooldown;
    case 2:
        return rBalance.MediumBonusCooldown;
    case 3:
        return rBalance.HardBonusCooldown;
    default:
        LC_ASSERT(false, "unknown difficulty");
        return 0.0f;
    }
}

float cPNJBonusManager::EvaluateBonus(int32_t eType, const sPNJInventory& rInventory) const
{
    // Checked before the type is used as an index into the base values.
    if (eType < 0 || eType >= static_cast<int32_t>(sPNJInventory::k_TYPES))
    {
        LC_ASSERT(false, "unknown bonus type");
        return -1.0f;
    }
    const float b = m_afBase[eType];
    const bool bBehind = rInventory.m_uTargetBehind != 0;
    const float fBehindCar = rInventory.m_bTargetBehindIsCar ? 1.0f : 0.0f;
    switch (eType)
    {
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET:
        return rInventory.m_uRocketTarget != 0 ? b + 20.0f : -1.0f;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL:
    {
        float fMotiv = 0.0f;
        // The result is ignored: without road data the motivation stays 0 and oil still counts.
        // With a base of 3, a car behind and a motivation of 5 the score is 3 + 10 + 10 + 5 = 28.
        MotivationAtCar(E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL, fMotiv);
        return Scored(b, bBehind ? 10.0f + 10.0f * fBehindCar + fMotiv : -1.0f);
    }
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_BOOST:
    {
        float fMotiv = 0.0f;
        const bool bData = MotivationAtCar(E_CARBONUS_TYPE::E_CARBONUS_TYPE_BOOST, fMotiv);
        // Unlike oil, a boost needs road data and a target ahead. A motivation of 0 scores 0,
        // which can be selected but not launched.
        return Scored(b, bData && IsTargetAhead() ? fMotiv : -1.0f);
    }
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_REFILL:
    {
        const cResidentCar* pCar = m_pPNJ->GetCar();
        const float C = pCar != nullptr ? pCar->GetTuning().fTankCapacity : 0.0f;
        const float T = pCar != nullptr ? pCar->GetTank() : 0.0f;
        // The emptier the tank, the higher the score: 10 left of 100 gives (0.2 - 0.1) * 30 = 3
        // plus the base, and an empty tank gives 6 plus the base. Testing C first keeps the
        // division away from a zero capacity.
        return Scored(b, C > 0.0f && T < k_REFILL_LEVEL * C ? (k_REFILL_LEVEL - T / C) * 30.0f
                                                            : -1.0f);
    }
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_EMP:
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_FLASH:
        return b + 12.0f;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_TRAP:
        return b + 15.0f;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_OBSTACLE:
        return bBehind ? b + 11.0f + 10.0f * fBehindCar : -1.0f;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_SHIELD:
    {
        float v = bBehind ? 8.0f + 10.0f * fBehindCar : -1.0f;
        const float fOwn = m_pPNJ->GetAdvancement(m_pPNJ->GetPlayer());
        bool bLeads = true;
        for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
        {
            // Only a player strictly further ahead takes the lead away, so a tie counts as
            // leading.
            bLeads = bLeads && !(m_pPNJ->GetAdvancement(ePlayer) > fOwn);
        }
        // Leading makes the shield usable with nothing behind: -1 + 20 = 19 plus the base. With a
        // car behind as well it is 8 + 10 + 20 = 38 plus the base.
        v += bLeads ? 20.0f : 0.0f;
        return Scored(b, v);
    }
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_FREEZE:
        return rInventory.m_uFreezeTarget != 0 ? b + 22.0f : -1.0f;
    case E_CARBONUS_TYPE::E_CARBONUS_TYPE_TIMEWARP:
        return b + 13.0f;
    default: // the mortar
        return MortarScore(b);
    }
}

// Fired at a leader: at easy only a local computer leader, at medium also a human one once
// MediumMortarTimer has passed since the last mortar, at hard always.
float cPNJBonusManager::MortarScore(float fBase) const
{
    const float fOwn = m_pPNJ->GetAdvancement(m_pPNJ->GetPlayer());
    int32_t eLeader = -1;
    float fLeader = 0.0f;
    bool bBehind = false;
    for (int32_t ePlayer = 0; ePlayer < 8; ++ePlayer)
    {
        const float f = m_pPNJ->GetAdvancement(ePlayer);
        bBehind = bBehind || f > fOwn;
        // The search starts at 0, so a leader must have a positive advancement; in a tie the lower
        // player index is kept.
        if (f > fLeader)
        {
            fLeader = f;
            eLeader = ePlayer;
        }
    }
    // A driver with nobody ahead of it gets -1, which also keeps it from counting itself as the
    // leader to fire at.
    if (!bBehind || eLeader < 0)
    {
        return -1.0f;
    }
    // A leader driven by this client's computer, not a remote workstation's.
    const cClientSim* pClientSim = m_pPNJ->GetClientSim();
    const bool bComputerLeader =
        pClientSim != nullptr && pClientSim->IsLocalPNJ(static_cast<uint32_t>(eLeader));
    switch (m_pPNJ->GetRaceParams().m_iDifficulty)
    {
    case 1:
        return bComputerLeader ? fBase + 22.0f : -1.0f;
    case 2:
        return bComputerLeader || m_pPNJ->GetEngines()->GetEngineTime() > m_dMortarTime
                   ? fBase + 22.0f
                   : -1.0f;
    case 3:
        return fBase + 22.0f;
    default:
        return -1.0f;
    }
}

// The angle between the car's forward axis and the direction to the driver's target is below
// 30 degrees.
bool cPNJBonusManager::IsTargetAhead() const
{
    const cResidentCar* pCar = m_pPNJ->GetCar();
    if (pCar == nullptr)
    {
        return false;
    }
    const P3d F = pCar->GetMatrix().GetRow(2);
    const P3d D = m_pPNJ->GetTarget() - pCar->GetMatrix().GetPosition();
    const float fLengths = lcMaths::fNorme(F) * lcMaths::fNorme(D);
    // A car exactly on its target has no direction to it, and the divisions below would be by
    // zero.
    if (fLengths == 0.0f)
    {
        return false;
    }
    // The cross product's length gives the sine and the dot product the cosine, so the angle runs
    // from 0 to 180 degrees whichever side the target is on. A target 10 ahead and 5 to the side
    // is at about 27 degrees and passes; 6 to the side is about 31 and fails.
    const float a = lcMaths::fATan2(lcMaths::fNorme(lcMaths::CrossProduct(F, D)) / fLengths,
                                    lcMaths::fDotProduct(F, D) / fLengths);
    return a < k_BOOST_CONE;
}

// False when the car has no road link or its end node has no data.
bool cPNJBonusManager::MotivationAtCar(uint32_t uBonusType, float& rOut) const
{
    const cResNode* pEnd = m_pPNJ->GetRoadEndNode();
    // rOut is left untouched on failure, so callers set it to 0 beforehand.
    if (pEnd == nullptr || pEnd->GetInfo() == nullptr)
    {
        return false;
    }
    rOut = GraphNodeInfo::GetBonusMotivation(*pEnd->GetInfo(), uBonusType);
    return true;
}
