/*
 * Runs the bonuses a car carries: their amounts, the selected type, the mesh shown on the car and
 * the icon column on the HUD. Init comes first, then CreateInterface, which makes the meshes and
 * HUD objects that the rest addresses by id. Selection, launch and reload go through
 * ShowBonusMesh, which picks the wanted mesh, and through the icon methods, which keep the column
 * in step. Update, called repeatedly, turns the old mesh away and the new one in, ends the living
 * display and animates the notices. m_bUnloaded is shared by all types: a launch sets it, Reload
 * clears it.
 */
#include "catomiccarbonus.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "ciniloader.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cresidentcar.h"
#include "cresidentcontroller.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgobject.h"

namespace
{
// At this rate a half turn of 180 degrees takes 0.25 seconds.
constexpr float k_SWITCH_RATE = 720.0f;       // degrees per second
constexpr double k_NOTICE_TIME = 0.95;        // seconds a picked-up notice shows
constexpr double k_NOTICE_FADE = 0.4;         // its last seconds shrink, fade and slide
constexpr int32_t k_NOTICE_X = 0, k_NOTICE_Y = -150;
constexpr int32_t k_ROW_HEIGHT = 44, k_TEXT_X = 38, k_TEXT_Y = 17;
constexpr float k_ROCKET_MIN_DISTANCE = 10.0f;
constexpr float k_BEHIND_NEAR = 80.0f;

// Rotation about x by fAngle radians (row vectors).
lgMatrix RotationX(float fAngle)
{
    const float c = std::cos(fAngle), s = std::sin(fAngle);
    lgMatrix m;
    m.SetRow(1, P3d(0.0f, c, s));
    m.SetRow(2, P3d(0.0f, -s, c));
    return m;
}

// Tested before a type is used as an index into m_aBonus; the code relies on k_NONE lying outside
// this range.
bool IsType(int32_t eType)
{
    return eType >= 0 && eType < static_cast<int32_t>(cAtomicCarBonus::k_TYPES);
}
} // namespace

cAtomicCarBonus::cAtomicCarBonus() = default;

cAtomicCarBonus::~cAtomicCarBonus()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cAtomicCarBonus::Init(cEngines* pEngines, cWorldControllers* pWorldControllers,
                           cResidentController* pResidents, uint32_t uOwner, bool bFirstFlag,
                           bool bSecondFlag)
{
    // A second Init closes first, so the meshes of the previous run are destroyed before their ids
    // are overwritten below.
    if (m_bInit)
    {
        Close();
    }
    cAtomicObject::Init(pEngines, uOwner, bFirstFlag, bSecondFlag);
    m_pWorldControllers = pWorldControllers;
    m_pResidents = pResidents;
    for (uint32_t u = 0; u < k_TYPES; ++u)
    {
        m_aBonus[u] = sCarBonusEntry();
        m_aBonus[u].m_sState.m_tReloadTime = DataOf(static_cast<int32_t>(u)).m_tReloadTime;
    }
    m_eSelected = k_NONE;
    // The car starts unloaded, so Launch refuses until Reload has run.
    m_bUnloaded = true;
    // A negative time means that no living display is running; the other methods test for this.
    m_tLivingStart = -1.0;
    m_iFirstRow = 0;
    m_uVisibleRows = k_VISIBLE_ROWS;
    m_eFramed = k_NONE;
    m_uHeldTypes = 0;
    m_bSwitching = false;
    m_fSwitchAngle = 0.0f;
    m_uShownObjID = 0;
    m_mSwitch.SetIdentity();
    m_asHud.RemoveAll();
    m_bInit = true;
}

void cAtomicCarBonus::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_uObjectID = 0; // one of the meshes below
    for (sCarBonusEntry& r : m_aBonus)
    {
        for (uint32_t* pID : {&r.m_uLoadID, &r.m_uUnloadID, &r.m_uLivingID})
        {
            // An id of 0 stands for a kind of mesh the type does not have.
            if (*pID != 0)
            {
                m_pEngines->DestroyObject(*pID);
                *pID = 0;
            }
        }
    }
    m_asHud.RemoveAll(); // the HUD ids are the car's interface objects, released by the car
    m_pCar = nullptr;
    cAtomicObject::Close();
}

const sCarBonus& cAtomicCarBonus::DataOf(int32_t eType) const
{
    // The type must be a real one: the result is dereferenced without a test.
    return *m_pEngines->GetCarBonusData(E_CARBONUS_TYPE(eType));
}

double cAtomicCarBonus::Now() const
{
    return m_pEngines->GetTime();
}

// ---- Meshes and HUD objects.

// A bonus mesh is not lightmapped: it takes the lights of the place the car drives through, one
// ranged light, and is drawn late among transparent objects when its file may have
// transparency.
uint32_t cAtomicCarBonus::CreateMeshObject(const char* pFile, bool bTransparency)
{
    // No file gives id 0, which callers store as "no mesh of this kind". Launch relies on that to
    // decide whether a living display follows.
    if (pFile == nullptr || pFile[0] == 0)
    {
        return 0;
    }
    const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(uID, m_uOwner);
    sCollisionObjectSettings sNone;
    sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    m_pEngines->GetCollision()->CreateMesh(uID, sNone, pFile, "", false);
    // Created hidden; ShowBonusMesh and UpdateSwitch decide later which mesh is seen.
    m_pEngines->SetGraphObjectVisible(uID, false);
    lgObject* pObject =
        m_pEngines->GetGraph() != nullptr ? m_pEngines->GetGraph()->FindWorldObject(uID) : nullptr;
    if (pObject != nullptr)
    {
        sObjectLighting sLighting;
        // The flags come to 0xF with transparency and 0xC without.
        sLighting.m_uFlags = static_cast<uint8_t>((bTransparency ? 0x3u : 0u) | 0x4u | 0x8u);
        sLighting.m_uRangedLights = 1;
        sLighting.m_fVisibleDistance = FLT_MAX;
        const bool bOK = pObject->SetLighting(sLighting);
        LC_ASSERT(bOK, "problem with object %s", pFile);
    }
    return uID;
}

// Creates a HUD object together with a record of its position, scale, opacity and text. Later
// changes are made in the record, found by the returned id, and SyncHud passes them on to the
// engine.
uint32_t cAtomicCarBonus::NewHud(const char* pPicture, int32_t iX, int32_t iY, int32_t iAlignX,
                                 int32_t iAlignY, int32_t iLayer, bool bUseScale)
{
    sCarBonusHud s;
    s.m_uHUDID = m_pEngines->GetHUDIDs().GetID();
    s.m_iX = iX;
    s.m_iY = iY;
    // A bonus without its icon (no bonus file) gets an empty text in its place.
    if (pPicture != nullptr && pPicture[0] != 0)
    {
        m_pEngines->CreateHUD(s.m_uHUDID, pPicture);
    }
    else
    {
        m_pEngines->CreateHUDText(s.m_uHUDID, "Tahoma10", 10.0f, 10.0f, nullptr, true);
    }
    m_pEngines->SetHUDAlignment(s.m_uHUDID, iAlignX, iAlignY, iLayer, bUseScale);
    SyncHud(s);
    m_asHud.Add(s);
    if (m_pCar != nullptr)
    {
        m_pCar->AddInterfaceObject(s.m_uHUDID, false);
    }
    return s.m_uHUDID;
}

// The result points into m_asHud, so use it before another record is added. An unknown id gives
// null, and ShowHud, PlaceHud and ScaleHud then do nothing; this is how the id 0 of a hidden icon
// is ignored.
sCarBonusHud* cAtomicCarBonus::Hud(uint32_t uHUDID)
{
    for (uint32_t i = 0; i < m_asHud.GetSize(); ++i)
    {
        if (m_asHud[i].m_uHUDID == uHUDID)
        {
            return &m_asHud[i];
        }
    }
    return nullptr;
}

const sCarBonusHud* cAtomicCarBonus::FindHud(uint32_t uHUDID) const
{
    // The cast only lets the const lookup share the search in Hud; nothing is modified and the
    // record is returned as const.
    return const_cast<cAtomicCarBonus*>(this)->Hud(uHUDID);
}

void cAtomicCarBonus::ShowHud(uint32_t uHUDID, bool bVisible)
{
    sCarBonusHud* p = Hud(uHUDID);
    if (p == nullptr)
    {
        return;
    }
    // Visibility is passed to the car and not to the engine, which is why SyncHud leaves it out.
    p->m_bVisible = bVisible;
    if (m_pCar != nullptr)
    {
        m_pCar->ShowInterfaceObject(uHUDID, bVisible);
    }
}

void cAtomicCarBonus::PlaceHud(uint32_t uHUDID, int32_t iX, int32_t iY)
{
    if (sCarBonusHud* p = Hud(uHUDID))
    {
        p->m_iX = iX;
        p->m_iY = iY;
        SyncHud(*p);
    }
}

void cAtomicCarBonus::ScaleHud(uint32_t uHUDID, float fX, float fY)
{
    if (sCarBonusHud* p = Hud(uHUDID))
    {
        p->m_fScaleX = fX;
        p->m_fScaleY = fY;
        SyncHud(*p);
    }
}

void cAtomicCarBonus::SyncHud(const sCarBonusHud& r)
{
    if (m_pEngines->GetHUD(r.m_uHUDID) == nullptr)
    {
        return; // a picture the device could not make keeps its record only
    }
    m_pEngines->SetHUDPosition(r.m_uHUDID, static_cast<float>(r.m_iX), static_cast<float>(r.m_iY));
    m_pEngines->SetHUDScale(r.m_uHUDID, r.m_fScaleX, r.m_fScaleY);
    // The record keeps opacity as 0 to 255 and the engine gets 0 to 1, so 51 becomes 0.2.
    m_pEngines->SetHUDOpacity(r.m_uHUDID, static_cast<float>(r.m_uAlpha) / 255.0f);
    // Pictures keep an empty text and skip this; SetAmountText is what fills it.
    if (r.m_acText[0] != 0)
    {
        m_pEngines->SetHUDText(r.m_uHUDID, lcStringAlloc(r.m_acText));
    }
}

// Before CreateInterface there is no text record and this does nothing, so amounts may be set
// earlier; CreateInterface calls it for each type to catch up.
void cAtomicCarBonus::SetAmountText(int32_t eType)
{
    if (sCarBonusHud* p = Hud(m_aBonus[eType].m_uAmountTextID))
    {
        // The text stays two characters wide: 7 gives " 7" and 105 gives " 5".
        std::snprintf(p->m_acText, sizeof(p->m_acText), "%2d",
                      static_cast<int32_t>(m_aBonus[eType].m_sState.m_uAmount % 100));
        SyncHud(*p);
    }
}

void cAtomicCarBonus::CreateInterface(cResidentObject* pCar)
{
    // Set before the first NewHud, because NewHud registers an object with the car only when this
    // pointer is set.
    m_pCar = pCar;
    // The height clears the rows of the column: with 3 visible rows it would be 3 * 44 + 30 = 162.
    m_uScrollUpID = NewHud("HUD/In/bonus_scroll_up", 0,
                           static_cast<int32_t>((m_uVisibleRows * k_ROW_HEIGHT + 30)), -1, 1, 2,
                           true);
    m_uScrollDownID = NewHud("HUD/In/bonus_scroll_Down", 0, 0, -1, 1, 2, true);
    m_uFrameID = NewHud("HUD/In/Bonus Selected", 0, 0, -1, 1, 2, true);
    for (uint32_t u = 0; u < k_TYPES; ++u)
    {
        const sCarBonus& d = DataOf(static_cast<int32_t>(u));
        sCarBonusEntry& r = m_aBonus[u];
        r.m_uLoadID = CreateMeshObject(d.m_LoadMeshFileName.GetText(), d.m_bLoadMayHaveTransparency);
        r.m_uUnloadID =
            CreateMeshObject(d.m_UnloadMeshFileName.GetText(), d.m_bUnloadMayHaveTransparency);
        r.m_uLivingID =
            CreateMeshObject(d.m_LivingMeshFileName.GetText(), d.m_bLivingMayHaveTransparency);
        r.m_uEnabledIconID =
            NewHud(d.m_sEnabledIcon.GetText(), r.m_iIconX, r.m_iIconY, -1, 1, 1, true);
        r.m_uDisabledIconID =
            NewHud(d.m_sDisabledIcon.GetText(), r.m_iIconX, r.m_iIconY, -1, 1, 1, true);
        // An end time of 0 means that no notice is running for this type.
        r.m_tPickedUpEnd = 0.0;
        r.m_uPickedUpIconID =
            NewHud(d.m_sPickedUpIcon.GetText(), k_NOTICE_X, k_NOTICE_Y, 0, 0, 1, true);
        // A null picture makes NewHud create a text object.
        r.m_uAmountTextID =
            NewHud(nullptr, r.m_iIconX + k_TEXT_X, r.m_iIconY + k_TEXT_Y, -1, 1, 2, false);
        SetAmountText(static_cast<int32_t>(u));
    }
}

void cAtomicCarBonus::SetMountMatrix(int32_t eType, const lgMatrix& rMatrix)
{
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    if (IsType(eType))
    {
        m_aBonus[eType].m_mMount = rMatrix;
        m_aBonus[eType].m_mMount.SetChanged(true);
    }
}

// ---- Selection, launch and reload.

int32_t cAtomicCarBonus::GetSelectedBonus() const
{
    // Answers what could be launched now. While the launcher is unloaded, or when the selected
    // type is used up, the result is k_NONE although m_eSelected keeps its value.
    if (!IsType(m_eSelected) || m_bUnloaded || m_aBonus[m_eSelected].m_sState.m_uAmount == 0)
    {
        return k_NONE;
    }
    return m_eSelected;
}

void cAtomicCarBonus::GetBonusState(int32_t eType, sCarBonusState& rOut) const
{
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    rOut = IsType(eType) ? m_aBonus[eType].m_sState : sCarBonusState();
}

void cAtomicCarBonus::GetBonusMatrix(int32_t eType, lgMatrix& rOut) const
{
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    if (!IsType(eType))
    {
        rOut.SetIdentity();
        return;
    }
    // While the selected type is being exchanged, the turning matrix replaces its mount matrix, so
    // the caller sees the flip.
    rOut = eType == m_eSelected && m_bSwitching ? m_mSwitch : m_aBonus[eType].m_mMount;
}

void cAtomicCarBonus::SetBonusAmount(int32_t eType, uint32_t uAmount)
{
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    if (!IsType(eType))
    {
        return;
    }
    sCarBonusEntry& r = m_aBonus[eType];
    // A negative maximum counts as 0. With a maximum of 5, a request for 8 stores 5, and if 5 were
    // already held no notice starts.
    const uint32_t uMax = static_cast<uint32_t>(std::max(0, DataOf(eType).m_iMaxAmount));
    uAmount = std::min(uAmount, uMax);
    const uint32_t uOld = r.m_sState.m_uAmount;
    if (uAmount > uOld)
    {
        StartNotice(eType);
    }
    // The counter is unsigned; testing it for more than 0 keeps it from wrapping.
    if (uOld != 0 && uAmount == 0 && m_uHeldTypes > 0)
    {
        --m_uHeldTypes;
    }
    else if (uOld == 0 && uAmount != 0)
    {
        ++m_uHeldTypes;
    }
    // When the held types fit into the window there is nothing to scroll, so the column starts at
    // type 0 again.
    if (m_uHeldTypes <= m_uVisibleRows)
    {
        m_iFirstRow = 0;
    }
    r.m_sState.m_uAmount = uAmount;
    SetAmountText(eType);
    // Icon state 1 is the disabled picture and 2 the enabled one; state 0 removes the row.
    const int32_t iHeldState = m_bUnloaded ? 1 : 2;
    if (eType != m_eSelected)
    {
        SetIconState(eType, uAmount != 0 ? iHeldState : 0);
        return;
    }
    if (uAmount != 0)
    {
        // A running living display is left alone here; Update swaps the mesh when its time is
        // over.
        if (m_tLivingStart < 0.0)
        {
            ShowBonusMesh(eType, m_bUnloaded ? 1 : 0, false);
        }
        SetIconState(eType, iHeldState);
        return;
    }
    if (m_tLivingStart < 0.0)
    {
        ShowBonusMesh(k_NONE, 0, false);
        m_eSelected = eType; // the old mesh flips away; the type stays selected
    }
    SetIconState(eType, 1);
    SetIconState(eType, 0);
    // This comes last because the layout run by SetIconState frames the type in m_eFramed again.
    FrameIcon(k_NONE);
}

int32_t cAtomicCarBonus::FindNextBonus(bool bPrevious) const
{
    // No other type is offered while a living display runs.
    if (m_tLivingStart >= 0.0)
    {
        return k_NONE;
    }
    const int32_t iTypes = static_cast<int32_t>(k_TYPES);
    int32_t iStart = m_eSelected;
    if (!IsType(iStart))
    {
        // Without a selection the start is chosen so that the first step lands on type 0 going
        // forward, or on the last type going back.
        iStart = bPrevious ? 0 : iTypes - 1;
    }
    // The last step comes back to the start itself, so a type that is the only one held is found
    // again.
    for (int32_t i = 1; i <= iTypes; ++i)
    {
        const int32_t iStep = bPrevious ? -i : i;
        // The remainder of a negative number is negative in C++, hence the added iTypes: with 5
        // types, one step back from 0 gives -1, then 4.
        const int32_t eType = ((iStart + iStep) % iTypes + iTypes) % iTypes;
        if (m_aBonus[eType].m_sState.m_uAmount != 0)
        {
            return eType;
        }
    }
    return k_NONE;
}

void cAtomicCarBonus::SelectNextBonus()
{
    SelectBonus(FindNextBonus(false));
}

void cAtomicCarBonus::SelectBonus(int32_t eType)
{
    // A selection cuts a running living display short; otherwise Update would later act on the old
    // start time with the new type selected.
    if (m_tLivingStart >= 0.0)
    {
        m_tLivingStart = -1.0;
        LC_TRACE("selecting bonus while another one still living");
    }
    const bool bReal = IsType(eType);
    LC_ASSERT(!bReal || m_aBonus[eType].m_sState.m_uAmount > 0,
              "m_aBonus[eBonusType].m_uAmount > 0");
    ShowBonusMesh(bReal ? eType : k_NONE, m_bUnloaded ? 1 : 0, false);
    // Storing the framed type first lets LayoutIcons below move the frame to the row's final place
    // after scrolling.
    FrameIcon(bReal ? eType : k_NONE);
    if (bReal)
    {
        ScrollTo(eType);
        LayoutIcons(eType);
    }
}

// Returns true once one bonus has been taken from the stock. Asking for another held type selects
// it first, and that selection remains even if the launch is then refused because the launcher is
// unloaded.
bool cAtomicCarBonus::Launch(int32_t eType)
{
    if (!IsType(eType))
    {
        return false;
    }
    if (eType != m_eSelected)
    {
        LC_TRACE("launching a different bonus than the one selected");
        if (m_aBonus[eType].m_sState.m_uAmount == 0)
        {
            LC_TRACE("unable to launch empty bonus");
            return false;
        }
        SelectBonus(eType);
    }
    if (m_bUnloaded)
    {
        LC_TRACE("unable to launch reloading bonus");
        return false;
    }
    sCarBonusEntry& r = m_aBonus[eType];
    if (r.m_sState.m_uAmount == 0)
    {
        LC_TRACE("unable to launch empty bonus");
        return false;
    }
    // This blocks every type, not just the launched one, until Reload.
    m_bUnloaded = true;
    // The amount cannot wrap, since 0 was refused above.
    --r.m_sState.m_uAmount;
    SetAmountText(eType);
    // With a living mesh the display starts now and Update ends it; without one the unloaded mesh
    // is shown straight away.
    if (r.m_uLivingID != 0)
    {
        m_tLivingStart = Now();
        ShowBonusMesh(eType, 2, false);
    }
    else
    {
        ShowBonusMesh(eType, 1, false);
    }
    // Passing false takes the icons on show and not the held types, so a type whose last bonus has
    // just gone keeps its row, disabled, until the frame leaves it.
    SetAllIconStates(1, false);
    return true;
}

void cAtomicCarBonus::Reload(int32_t eType)
{
    if (!m_bUnloaded)
    {
        LC_TRACE("Reload already done");
    }
    if (eType != m_eSelected && IsType(eType))
    {
        LC_TRACE("reloading a different bonus than the selected one");
        if (m_aBonus[eType].m_sState.m_uAmount != 0)
        {
            SelectBonus(eType);
        }
    }
    // Tested after the selection above, so a call on a loaded launcher can still change the
    // selected type.
    if (!m_bUnloaded)
    {
        return;
    }
    m_bReloaded = true;
    m_bUnloaded = false;
    if (IsType(m_eSelected))
    {
        // The living display ends with the reload ("ReloadTime" is at least "LifeTime").
        m_tLivingStart = -1.0;
        if (m_aBonus[m_eSelected].m_sState.m_uAmount == 0)
        {
            // The used-up type gives way to the next held one, or to none, and FrameIcon then
            // removes its row. FindNextBonus refuses during a living display, so the start time
            // has to be cleared before this.
            SelectNextBonus();
        }
        else
        {
            ShowBonusMesh(m_eSelected, 0, false);
        }
    }
    // Passing true enables the held types only; a used-up type does not get its icon back.
    SetAllIconStates(2, true);
}

// Drops the selection and hides the mesh at once, without a turn. The amounts are kept, but
// nothing can be launched before the next Reload.
void cAtomicCarBonus::Reset()
{
    ShowBonusMesh(k_NONE, 0, true);
    FrameIcon(k_NONE);
    m_bUnloaded = true;
    m_tLivingStart = -1.0;
}

// ---- The mesh shown on the car.

void cAtomicCarBonus::ShowBonusMesh(int32_t eType, int32_t iKind, bool bReset)
{
    // m_uShownObjID is the mesh that is wanted and m_uObjectID the one being drawn. A change of
    // type lets them differ and leaves the exchange to UpdateSwitch; a change of kind within the
    // type swaps them here, unless a turn is already running.
    if (bReset)
    {
        LC_ASSERT(eType == k_NONE, "eBonusType == E_CARBONUS_TYPE_NONE");
        m_fSwitchAngle = 0.0f;
        m_bSwitching = false;
    }
    else if (!m_bSwitching)
    {
        // Once set, the flag is not cleared by a further selection, which only changes the wanted
        // mesh; UpdateSwitch or a reset ends the turn.
        m_bSwitching = m_eSelected != eType;
    }
    if (m_uObjectID != 0 && !m_bSwitching)
    {
        m_pEngines->SetGraphObjectVisible(m_uObjectID, false);
    }
    if (!IsType(eType))
    {
        m_uShownObjID = 0;
        m_bShownTransparency = m_bShownAnimated = false;
    }
    else
    {
        const sCarBonus& d = DataOf(eType);
        const sCarBonusEntry& r = m_aBonus[eType];
        // Kind 0 is the loaded mesh, 1 the unloaded one, and anything else the living one.
        if (iKind == 0)
        {
            m_uShownObjID = r.m_uLoadID;
            m_bShownTransparency = d.m_bLoadMayHaveTransparency;
        }
        else if (iKind == 1)
        {
            m_uShownObjID = r.m_uUnloadID;
            m_bShownTransparency = d.m_bUnloadMayHaveTransparency;
        }
        else
        {
            if (r.m_uLivingID == 0)
            {
                LC_ERROR("Bonus doesn't have a living state");
            }
            m_uShownObjID = r.m_uLivingID;
            m_bShownTransparency = d.m_bLivingMayHaveTransparency;
        }
        m_bShownAnimated = m_uShownObjID != 0 && m_pEngines->IsGraphObjectAnimated(m_uShownObjID);
        if (m_uShownObjID != 0 && (!m_bSwitching || m_uObjectID == 0))
        {
            m_pEngines->SetGraphObjectVisible(m_uShownObjID, true);
        }
    }
    // With nothing drawn there is no old mesh to turn away, so the new one becomes the drawn one
    // here and UpdateSwitch only has to turn it in.
    if (!m_bSwitching || m_uObjectID == 0)
    {
        ApplyShownMesh();
    }
    // Stored last, because the test for a change of type above needs the previous selection.
    m_eSelected = eType;
}

// Makes the wanted mesh the drawn one and refreshes the flags that depend on it, which are false
// for id 0. It does not change visibility; that is up to the callers.
void cAtomicCarBonus::ApplyShownMesh()
{
    m_uObjectID = m_uShownObjID;
    m_bHasGraphObject = m_uObjectID != 0;
    m_bMaterialFlag = m_uObjectID != 0 && m_pEngines->GetGraphObjectMaterialFlag(m_uObjectID);
    m_bObjectAnimation = m_uObjectID != 0 && m_bShownAnimated;
    m_bFirstFlag = m_bShownTransparency;
    m_mRelativePosition.SetChanged(true);
}

void cAtomicCarBonus::SwitchStep(float fStep)
{
    const lgMatrix mTurn = RotationX(fStep * lcMaths::k_PI / 180.0f);
    // The turn is multiplied from the left, so with row vectors it is applied before the mount
    // placement and the mesh flips about its own x axis.
    m_mSwitch = mTurn * m_mSwitch;
    m_mRelativePosition = mTurn * m_mRelativePosition;
}

// Runs the exchange in two halves: m_fSwitchAngle falls to 0 while the old mesh turns away, then
// rises to 180 while the new one turns in. With a loop delay of 0.02 s a step is 14.4 degrees, so
// each half takes 13 updates. A selection made during the turn-in turns back from the angle
// reached so far.
void cAtomicCarBonus::UpdateSwitch()
{
    if (!m_bSwitching)
    {
        return;
    }
    if (m_uObjectID == 0)
    {
        // Nothing drawn: the new mesh, if any, comes in at once.
        ApplyShownMesh();
        // If the new selection has no mesh either, the exchange is over.
        m_bSwitching = m_uObjectID != 0;
        m_fSwitchAngle = 0.0f;
        if (!m_bSwitching)
        {
            return;
        }
    }
    const float fStep =
        k_SWITCH_RATE * static_cast<float>(m_pEngines->GetDataBank()->GetLoopDelaySim());
    if (m_uObjectID != m_uShownObjID)
    {
        m_fSwitchAngle -= fStep;
        if (m_fSwitchAngle > 0.0f)
        {
            SwitchStep(-fStep);
            return;
        }
        m_pEngines->SetGraphObjectVisible(m_uObjectID, false);
        ApplyShownMesh();
        // With no new mesh the exchange ends once the old one is hidden; otherwise the turn-in
        // begins at the next update.
        m_bSwitching = m_uObjectID != 0;
        m_fSwitchAngle = 0.0f;
        return;
    }
    if (m_fSwitchAngle <= 0.0f)
    {
        m_pEngines->SetGraphObjectVisible(m_uObjectID, true);
        m_mSwitch = IsType(m_eSelected) ? m_aBonus[m_eSelected].m_mMount : lgMatrix();
        // The new mesh starts half a turn away from its mount position, so the 180 degrees that
        // follow bring it upright.
        SwitchStep(180.0f);
    }
    m_fSwitchAngle += fStep;
    SwitchStep(fStep);
    if (m_fSwitchAngle >= 180.0f)
    {
        m_fSwitchAngle = 180.0f;
        // Taking the mount matrix itself removes the overshoot and the rounding of the steps: 13
        // steps of 14.4 degrees make 187.2, not 180.
        m_mSwitch = IsType(m_eSelected) ? m_aBonus[m_eSelected].m_mMount : lgMatrix();
        m_bSwitching = false;
    }
}

void cAtomicCarBonus::Update()
{
    if (m_tLivingStart >= 0.0 && IsType(m_eSelected))
    {
        const sCarBonus& d = DataOf(m_eSelected);
        // The shorter time decides: a life of 3 s with a mesh time of 1.5 s ends the display after
        // 1.5 s.
        if (Now() - m_tLivingStart >= std::min(d.m_tLifeTime, d.m_tLivingMeshTime))
        {
            m_tLivingStart = -1.0;
            ShowBonusMesh(m_eSelected, m_bUnloaded ? 1 : 0, false);
        }
    }
    UpdateSwitch();
    UpdateNotices();
}

// ---- Launch matrix and targets.

void cAtomicCarBonus::GetLaunchMatrix(lgMatrix& rOut)
{
    // This call can change the selection: with none, the type at which the column starts becomes
    // the selected one.
    if (!IsType(m_eSelected))
    {
        m_eSelected = std::clamp(m_iFirstRow, 0, static_cast<int32_t>(k_TYPES) - 1);
    }
    const sCarBonusEntry& r = m_aBonus[m_eSelected];
    const int32_t iAtom =
        r.m_uLoadID != 0 ? m_pEngines->GetGraphObjectAtomicIndex(r.m_uLoadID, "DUMMY BONUS") : -1;
    // Index 0 is a valid atomic; -1 also covers a type without a loaded mesh.
    if (iAtom >= 0)
    {
        m_pEngines->GetGraphObjectAtomicMatrix(r.m_uLoadID, iAtom, rOut);
        return;
    }
    const cResident* pCar = m_pResidents != nullptr ? m_pResidents->GetResident(m_uOwner) : nullptr;
    // The fallback puts the mount matrix into the car's frame, or returns it alone when the car is
    // not found.
    rOut = pCar != nullptr ? r.m_mMount * pCar->GetMatrix() : r.m_mMount;
    LC_TRACE("Bonus type %d : %s not found", m_eSelected, "DUMMY BONUS");
}

// The car of another team with the strictly highest score (the first one on ties), from the
// own car's display position and forward axis; 0 when no score is above 0.
template <typename tScore> uint32_t cAtomicCarBonus::BestCar(tScore fnScore) const
{
    const cResidentCar* pOwn =
        dynamic_cast<const cResidentCar*>(m_pResidents->GetResident(m_uOwner));
    if (pOwn == nullptr)
    {
        return 0;
    }
    const P3d vOwn = pOwn->GetDisplayMatrix().GetRow(3);
    const P3d vForward = pOwn->GetDisplayMatrix().GetRow(2);
    float fBest = 0.0f;
    uint32_t uBest = 0;
    const lcArray<uint32_t>& rCars = m_pWorldControllers->GetCars();
    for (uint32_t i = 0; i < rCars.GetSize(); ++i)
    {
        const cResidentCar* pCar =
            dynamic_cast<const cResidentCar*>(m_pResidents->GetResident(rCars[i]));
        if (pCar == nullptr || pCar == pOwn || pCar->GetTeam() == pOwn->GetTeam())
        {
            continue;
        }
        const P3d d = pCar->GetDisplayMatrix().GetRow(3) - vOwn;
        const float fDist = lcMaths::fNorme(d);
        // At distance 0 the difference stays a zero vector, which avoids a division by zero and
        // gives a cosine of 0.
        const P3d n = fDist > 0.0f ? d * (1.0f / fDist) : d;
        const float fScore = fnScore(*pCar, fDist, lcMaths::fDotProduct(vForward, n));
        if (fScore > fBest)
        {
            fBest = fScore;
            uBest = rCars[i];
        }
    }
    return uBest;
}

void cAtomicCarBonus::FindTarget(uint32_t& rTargetID, float fRange, float fMaxAngle,
                                 float fMinDistance) const
{
    // The nearest car that qualifies wins, as the score is the inverse distance: 0.05 at 20
    // against 0.02 at 50. Cars with their shield up are passed over. fMaxAngle is compared with
    // the cosine to the forward axis, so it is a lower bound: 0.5 admits cars up to 60 degrees
    // off, and a larger value narrows the cone.
    rTargetID = BestCar([=](const cResidentCar& rCar, float fDist, float fCos) {
        const bool bIn = !rCar.IsShieldUp() && fDist > fMinDistance && fDist <= fRange &&
                         fCos >= fMaxAngle;
        return bIn ? 1.0f / fDist : 0.0f;
    });
}

void cAtomicCarBonus::FindRocketTarget(uint32_t& rTargetID) const
{
    const sCarBonusRocket& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusRocket;
    // The range is half the distance covered in the life time: 4 s at speed 50 gives 100.
    FindTarget(rTargetID, static_cast<float>(r.m_tLifeTime) * r.Speed * 0.5f, r.MaxAngle,
               k_ROCKET_MIN_DISTANCE);
}

void cAtomicCarBonus::FindFreezeTarget(uint32_t& rTargetID) const
{
    const sCarBonusFreeze& r = m_pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusFreeze;
    // The negative minimum removes the near limit that the rocket has.
    FindTarget(rTargetID, static_cast<float>(r.m_tLifeTime) * r.Speed * 0.5f, r.MaxAngle,
               -1.0f);
}

// A car behind scores 1, divided by its distance when nearer than 80.
void cAtomicCarBonus::FindTargetBehind(uint32_t& rTargetID) const
{
    // A car ahead or level scores 0, which BestCar does not accept, so the result is 0 when nobody
    // is behind. Unlike FindTarget, this also takes cars with their shield up.
    rTargetID = BestCar([](const cResidentCar&, float fDist, float fCos) {
        const float fScore = fCos < 0.0f ? 1.0f : 0.0f;
        return fDist < k_BEHIND_NEAR && fDist > 0.0f ? fScore / fDist : fScore;
    });
}

// ---- The icon column.

uint32_t cAtomicCarBonus::StatePicture(int32_t eType, int32_t iState) const
{
    const sCarBonusEntry& r = m_aBonus[eType];
    // State 0 has no picture and gives id 0, which ShowHud ignores.
    return iState == 1 ? r.m_uDisabledIconID : iState == 2 ? r.m_uEnabledIconID : 0;
}

void cAtomicCarBonus::ShowRow(int32_t eType, bool bVisible)
{
    ShowHud(m_aBonus[eType].m_uAmountTextID, bVisible);
    // The picture follows from the current icon state, so the state must be set before a row is
    // shown and cleared only after it is hidden.
    ShowHud(StatePicture(eType, m_aBonus[eType].m_iIconState), bVisible);
}

void cAtomicCarBonus::SetHudScale(bool bFlagA, bool bFlagB)
{
    // Neither flag gives 0.75, the second alone 1.0, both 0.65 and the first alone 0.45. With
    // neither flag and a window height of 1536 the result is 0.75 * 2 = 1.5.
    float fScale = 0.75f;
    if (bFlagB && !bFlagA)
    {
        fScale = 1.0f;
    }
    else if (bFlagA && bFlagB)
    {
        fScale = 0.65f;
    }
    else if (bFlagA)
    {
        fScale = 0.45f;
    }
    // The game's HUD scale: screen height / 768, at least 1.
    const float fScreen = std::max(
        1.0f, static_cast<float>(m_pEngines->GetDataBank()->m_sOptions.m_iWindowHeight) / 768.0f);
    m_fHudScaleX = m_fHudScaleY = fScale * fScreen;
    m_bLayoutFlag = bFlagB;
    for (sCarBonusEntry& r : m_aBonus)
    {
        for (uint32_t uID : {r.m_uDisabledIconID, r.m_uEnabledIconID, r.m_uPickedUpIconID,
                             r.m_uAmountTextID})
        {
            ScaleHud(uID, m_fHudScaleX, m_fHudScaleY);
        }
    }
    for (uint32_t uID : {m_uFrameID, m_uScrollUpID, m_uScrollDownID})
    {
        ScaleHud(uID, m_fHudScaleX, m_fHudScaleY);
    }
    PlaceHud(m_uScrollUpID, 0,
             static_cast<int32_t>(static_cast<float>(m_uVisibleRows * k_ROW_HEIGHT + 30) *
                                  m_fHudScaleY));
    for (uint32_t u = 0; u < k_TYPES; ++u)
    {
        if (m_aBonus[u].m_iIconState != 0)
        {
            ShowRow(static_cast<int32_t>(u), true);
        }
    }
    FrameIcon(m_eSelected);
    m_uHeldTypes = 0;
}

void cAtomicCarBonus::SetIconState(int32_t eType, int32_t iState)
{
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    // Returning on an unchanged state also stops the calls that come back here through LayoutIcons
    // and FrameIcon.
    if (!IsType(eType) || m_aBonus[eType].m_iIconState == iState)
    {
        return;
    }
    sCarBonusEntry& r = m_aBonus[eType];
    if (r.m_iIconState == 0)
    {
        r.m_iIconState = iState;
        ShowRow(eType, true);
        LayoutIcons(eType);
    }
    else if (iState == 0)
    {
        ShowRow(eType, false);
        r.m_iIconState = 0;
        LayoutIcons(eType);
    }
    else
    {
        // Only the picture is exchanged; the amount text and the layout stay. The new picture is
        // shown even for a row scrolled out of view, which SetAllIconStates corrects afterwards.
        ShowHud(StatePicture(eType, r.m_iIconState), false);
        r.m_iIconState = iState;
        ShowHud(StatePicture(eType, iState), true);
    }
}

void cAtomicCarBonus::FrameIcon(int32_t eType)
{
    // A used-up type keeps its row only as long as it is framed; when the frame moves on, the row
    // goes.
    if (IsType(m_eFramed) && m_eFramed != eType && m_aBonus[m_eFramed].m_sState.m_uAmount == 0)
    {
        const int32_t eOld = m_eFramed;
        m_eFramed = k_NONE; // the layout below must not frame it again
        SetIconState(eOld, 0);
    }
    if (!IsType(eType))
    {
        ShowHud(m_uFrameID, false);
    }
    else
    {
        PlaceHud(m_uFrameID, m_aBonus[eType].m_iIconX, m_aBonus[eType].m_iIconY + 1);
        ShowHud(m_uFrameID, true);
    }
    m_eFramed = eType;
}

void cAtomicCarBonus::LayoutIcons(int32_t eType)
{
    // The argument is only checked; the whole column is laid out whichever type is passed.
    LC_ASSERT(IsType(eType), "eBonusType != E_CARBONUS_TYPE_NONE");
    const int32_t iX = static_cast<int32_t>(m_fHudScaleX * 0.0f);
    int32_t iY = static_cast<int32_t>(m_fHudScaleY * 20.0f);
    ShowHud(m_uScrollUpID, false);
    ShowHud(m_uScrollDownID, false);
    uint32_t uShown = 0;
    for (int32_t e = 0; e < static_cast<int32_t>(k_TYPES); ++e)
    {
        sCarBonusEntry& r = m_aBonus[e];
        if (r.m_iIconState != 0)
        {
            // m_iFirstRow is a type number, not a count of rows, so types without an icon before
            // it do not matter.
            if (e < m_iFirstRow)
            {
                ShowHud(m_uScrollDownID, true);
                ShowRow(e, false);
            }
            else if (uShown < m_uVisibleRows)
            {
                ShowRow(e, true);
                r.m_iIconX = iX;
                r.m_iIconY = iY;
                PlaceHud(r.m_uEnabledIconID, iX, iY);
                PlaceHud(r.m_uDisabledIconID, iX, iY);
                PlaceHud(r.m_uAmountTextID,
                         static_cast<int32_t>(static_cast<float>(iX) + k_TEXT_X * m_fHudScaleX),
                         static_cast<int32_t>(static_cast<float>(iY) + k_TEXT_Y * m_fHudScaleY));
                ++uShown;
                // At a scale of 0.75 the rows lie at 15, 48 and 81: a start of 20 and a spacing of
                // 44, both scaled.
                iY = static_cast<int32_t>(static_cast<float>(iY) + k_ROW_HEIGHT * m_fHudScaleY);
            }
            else
            {
                ShowHud(m_uScrollUpID, true);
                ShowRow(e, false);
            }
        }
        // Done after the row has its position, so the frame follows the icon.
        if (e == m_eFramed)
        {
            FrameIcon(e);
        }
    }
}

void cAtomicCarBonus::SetAllIconStates(int32_t iState, bool bHeldOnly)
{
    for (uint32_t u = 0; u < k_TYPES; ++u)
    {
        const bool bTake = bHeldOnly ? m_aBonus[u].m_sState.m_uAmount != 0
                                     : m_aBonus[u].m_iIconState != 0;
        if (bTake)
        {
            SetIconState(static_cast<int32_t>(u), iState);
        }
    }
    // SetIconState may have shown pictures of rows outside the window; they are hidden again here.
    HideRowsOutsideWindow();
}

void cAtomicCarBonus::HideRowsOutsideWindow()
{
    uint32_t uShown = 0;
    for (int32_t e = 0; e < static_cast<int32_t>(k_TYPES); ++e)
    {
        if (m_aBonus[e].m_iIconState == 0)
        {
            continue;
        }
        // The window test must agree with the one in LayoutIcons, or rows would vanish or overlap.
        if (e < m_iFirstRow || uShown >= m_uVisibleRows)
        {
            ShowRow(e, false);
        }
        else
        {
            ++uShown;
        }
    }
}

void cAtomicCarBonus::ScrollTo(int32_t eType)
{
    uint32_t uCount = 0;
    int32_t iFirst = eType;
    // Walks back from the type until the window is full of icons, which gives the lowest start
    // that still shows it. With types 0 to 5 on show and 3 visible rows, selecting 5 moves the
    // start from 0 to 3; selecting 1 after that moves it back to 1.
    for (int32_t e = eType; e >= 0 && uCount < m_uVisibleRows; --e)
    {
        iFirst = e;
        if (m_aBonus[e].m_iIconState != 0)
        {
            ++uCount;
        }
    }
    m_iFirstRow = std::max(m_iFirstRow, iFirst);
    if (eType < m_iFirstRow)
    {
        m_iFirstRow = eType;
    }
}

void cAtomicCarBonus::StartNotice(int32_t eType)
{
    // One notice shows at a time. The hidden ones still run out in UpdateNotices, which does not
    // make them visible again.
    for (const sCarBonusEntry& r : m_aBonus)
    {
        ShowHud(r.m_uPickedUpIconID, false);
    }
    sCarBonusEntry& r = m_aBonus[eType];
    r.m_tPickedUpEnd = Now() + k_NOTICE_TIME;
    PlaceHud(r.m_uPickedUpIconID, k_NOTICE_X, k_NOTICE_Y);
    ShowHud(r.m_uPickedUpIconID, true);
}

void cAtomicCarBonus::UpdateNotices()
{
    const double dNow = Now();
    for (sCarBonusEntry& r : m_aBonus)
    {
        if (r.m_tPickedUpEnd <= 0.0)
        {
            continue;
        }
        sCarBonusHud* p = Hud(r.m_uPickedUpIconID);
        if (p == nullptr)
        {
            continue;
        }
        const double dLeft = r.m_tPickedUpEnd - dNow;
        int32_t iX = static_cast<int32_t>(k_NOTICE_X * m_fHudScaleX);
        int32_t iY = static_cast<int32_t>(k_NOTICE_Y * m_fHudScaleY);
        if (dLeft < 0.0)
        {
            ShowHud(r.m_uPickedUpIconID, false);
            r.m_tPickedUpEnd = 0.0;
            PlaceHud(r.m_uPickedUpIconID, iX, iY);
            continue;
        }
        float fSize = 1.0f;
        uint8_t uAlpha = 255;
        if (dLeft < k_NOTICE_FADE)
        {
            // t falls from 1 to 0 over the fade. With 0.2 s left it is 0.5: the size is 0.7, the
            // notice has slid by 75 in both directions and the alpha is 127. Time left is not
            // negative here, so the alpha fits its byte.
            const float t = static_cast<float>(dLeft / k_NOTICE_FADE);
            fSize = t * 0.6f + 0.4f;
            const int32_t iOffset = static_cast<int32_t>((1.0f - t) * 150.0f);
            iX -= iOffset;
            iY += iOffset;
            uAlpha = static_cast<uint8_t>(t * 255.0f);
        }
        // The record is written directly so that one SyncHud passes on position, scale and opacity
        // together.
        p->m_fScaleX = m_fHudScaleX * fSize;
        p->m_fScaleY = m_fHudScaleY * fSize;
        p->m_iX = iX;
        p->m_iY = iY;
        p->m_uAlpha = uAlpha;
        SyncHud(*p);
    }
}
