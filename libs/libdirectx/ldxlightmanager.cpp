/*
 * Keeps lights by identifier and, for an object to draw, writes the ones that matter into a flat
 * float set. SelectLights walks the lights, filters them by state and lighting method, and fills
 * the ambient, directional and ranged slots. Directional lights are written as they are met, while
 * ranged lights compete first and only the winners are written at the end. The manager owns its
 * lights, and an animation held by a light is given back when the light is removed or replaced.
 * Lights have to be removed before Close.
 */
#include "ldxlightmanager.h"

#include <cmath>
#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "ldxobject.h"
#include "lganimmanager.h"
#include "lglightanimframe.h"

namespace
{
// Directional slot: colour (0..3), specular (4..7), negated direction (8..10), box (11..16).
// Ranged slot: colour (0..3), negated direction (4..6), position (7..9), radius, spot cosine.
constexpr uint32_t k_NO_ANIMATION = UINT32_MAX;

float Dot(const P3d& a, const P3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The fourth colour float marks use: ClearSet leaves it 0 and the Fill methods write 1, so even a
// black light occupies its slot.
bool IsEmpty(const float* pSlot)
{
    return pSlot[3] == 0.0f;
}

bool IsRanged(int32_t eShape)
{
    return eShape == E_LIGHTSHAPE_POINT || eShape == E_LIGHTSHAPE_SPOT ||
           eShape == E_LIGHTSHAPE_SPOTSOFT;
}
} // namespace

ldxLightManager::~ldxLightManager()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    for (auto& r : m_lLights)
        LC_DELETE(r.second);
    m_lLights.clear();
}

void ldxLightManager::Init(ldxDevice* pDevice)
{
    if (m_bInit)
        Close();
    m_pDevice = pDevice;
    m_bInit = true;
}

void ldxLightManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (!m_bInit)
        return;
    LC_ASSERT(m_lLights.empty(), "Lights have not been removed from LightManager");
    for (auto& r : m_lLights)
        LC_DELETE(r.second);
    m_lLights.clear();
    m_pDevice = nullptr;
    m_bInit = false;
}

ldxLight* ldxLightManager::FindLight(int32_t iLight) const
{
    const auto it = m_lLights.find(iLight);
    return it != m_lLights.end() ? it->second : nullptr;
}

// Identifiers start at 1. Ranged shapes need a positive radius because the ranking multiplies by
// it, and spots a positive cone angle, in radians, because SphereInCone divides by its sine.
// Lighting method 3 is refused before anything is allocated, which leaves a light already under
// that identifier in place.
void ldxLightManager::AddLight(int32_t _LightID, const sLightSettings& rSettings)
{
    const sLightSettings* _pDrawStyle = &rSettings;
    LC_ASSERT(_LightID > 0);
    LC_ASSERT((_pDrawStyle->m_eLightShape != E_LIGHTSHAPE_POINT &&
               _pDrawStyle->m_eLightShape != E_LIGHTSHAPE_SPOT &&
               _pDrawStyle->m_eLightShape != E_LIGHTSHAPE_SPOTSOFT) ||
              _pDrawStyle->m_fRadius > 0.f);
    LC_ASSERT((_pDrawStyle->m_eLightShape != E_LIGHTSHAPE_SPOT &&
               _pDrawStyle->m_eLightShape != E_LIGHTSHAPE_SPOTSOFT) ||
              _pDrawStyle->m_fConeAngle > 0.f);
    if (rSettings.m_eLightingMethod == 3)
    {
        LC_ERROR("unsupported lighting method");
        return;
    }
    ldxLight* p = LC_NEW(ldxLight)();
    p->m_eLightingMethod = rSettings.m_eLightingMethod;
    p->m_eLightShape = rSettings.m_eLightShape;
    const uint8_t* pColor = reinterpret_cast<const uint8_t*>(&rSettings.m_uColor);
    const uint8_t* pSpecular = reinterpret_cast<const uint8_t*>(&rSettings.m_uSpecularColor);
    for (uint32_t i = 0; i < 4; ++i)
    {
        p->m_afColor[i] = pColor[i] / 255.0f;
        p->m_afSpecularColor[i] = pSpecular[i] / 255.0f;
    }
    p->m_fRadius = rSettings.m_fRadius;
    p->m_fCos = std::cos(rSettings.m_fConeAngle);
    p->m_fSin = std::sin(rSettings.m_fConeAngle);
    p->m_vHalfLengths = rSettings.m_vLengths * 0.5f;
    // A replacement starts afresh: position, direction, on state and animation of the old light
    // aren't carried over.
    ldxLight* pOld = FindLight(_LightID);
    LC_ASSERT(!pOld, "Light already exists. Remove it first");
    if (pOld != nullptr)
    {
        // The replaced light gives its animation back.
        if (pOld->m_uLightAnimID != k_NO_ANIMATION && g_pAnimManager != nullptr)
            g_pAnimManager->ReleaseAnimation(pOld->m_uLightAnimID);
        LC_DELETE(pOld);
    }
    m_lLights[_LightID] = p;
}

void ldxLightManager::RemoveLight(int32_t iLight)
{
    const auto it = m_lLights.find(iLight);
    if (it == m_lLights.end())
        return;
    ldxLight* p = it->second;
    p->m_bOn = false;
    m_lLights.erase(it);
    if (p->m_uLightAnimID != k_NO_ANIMATION && g_pAnimManager != nullptr)
        g_pAnimManager->ReleaseAnimation(p->m_uLightAnimID);
    LC_DELETE(p);
}

void* ldxLightManager::SetLightOn(int32_t iLight, bool bOn)
{
    ldxLight* p = FindLight(iLight);
    if (p != nullptr)
        p->m_bOn = bOn;
    return p;
}

// This call and the next three only log an error; lights go out through the sets that SelectLights
// fills.
void ldxLightManager::EnableLight(int32_t iLight, bool bOn)
{
    (void)iLight, (void)bOn;
    LC_ERROR("Not used with directx shaders");
}

void ldxLightManager::SetFixedLight(int32_t iLight, uint32_t uIndex)
{
    (void)iLight, (void)uIndex;
    LC_ERROR("Not used with directx shaders");
}

void ldxLightManager::ResetFixedLights()
{
    LC_ERROR("Not used with directx shaders");
}

void ldxLightManager::ForceAllLights()
{
    LC_ERROR("ForceAllLights function not implemented");
}

// The previous animation is released before the new one is added, as a light holds one at a time.
// The name "torch" is looked up as Lights/torch.
void ldxLightManager::SetLightAnimation(int32_t iLight, const lcStringAlloc& rName)
{
    ldxLight* pLight = FindLight(iLight);
    LC_ASSERT(pLight);
    if (pLight == nullptr || g_pAnimManager == nullptr)
        return;
    if (pLight->m_uLightAnimID != k_NO_ANIMATION)
        g_pAnimManager->ReleaseAnimation(pLight->m_uLightAnimID);
    lcStringAlloc sName;
    sName.Format("Lights/%s", rName.GetText());
    pLight->m_uLightAnimID = g_pAnimManager->AddAnimation(sName);
}

// A light that is off keeps its animation time and its last colours.
void ldxLightManager::AnimateLight(int32_t iLight, float fSeconds)
{
    ldxLight* pLight = FindLight(iLight);
    LC_ASSERT(pLight && pLight->m_uLightAnimID != k_NO_ANIMATION, "m_uLightAnimID != D_NO_LGANIM");
    if (pLight == nullptr || pLight->m_uLightAnimID == k_NO_ANIMATION || !pLight->m_bOn ||
        g_pAnimManager == nullptr)
        return;
    pLight->m_fAnimTime += fSeconds;
    const float fLength = static_cast<float>(g_pAnimManager->GetTotalTime(pLight->m_uLightAnimID));
    // Wraps round: with a length of 2.0, a time of 1.9 plus a step of 0.3 gives 2.2 and then 0.2.
    if (fLength < pLight->m_fAnimTime)
        pLight->m_fAnimTime -= fLength;
    lgLightAnimFrame sFrame;
    g_pAnimManager->Evaluate(pLight->m_uLightAnimID, pLight->m_fAnimTime, &sFrame);
    const float afColor[3] = {sFrame.m_vColor.x, sFrame.m_vColor.y, sFrame.m_vColor.z};
    const float afSpecular[3] = {sFrame.m_vSpecularColor.x, sFrame.m_vSpecularColor.y,
                                 sFrame.m_vSpecularColor.z};
    for (uint32_t i = 0; i < 3; ++i)
    {
        pLight->m_afColor[i] = afColor[i] / 255.0f;
        pLight->m_afSpecularColor[i] = afSpecular[i] / 255.0f;
    }
    pLight->m_afColor[3] = 1.0f;
    pLight->m_afSpecularColor[3] = 1.0f;
    pLight->m_fRadius = sFrame.m_fRadius;
    if (pLight->m_eLightShape == E_LIGHTSHAPE_SPOT ||
        pLight->m_eLightShape == E_LIGHTSHAPE_SPOTSOFT)
    {
        // Frames give the cone angle in degrees, whereas AddLight takes radians: 45 becomes about
        // 0.785.
        const float fAngle = sFrame.m_fConeAngle * 3.1415927f / 180.0f;
        pLight->m_fCos = std::cos(fAngle);
        pLight->m_fSin = std::sin(fAngle);
    }
}

// rDirection has to be of length 1, since it is stored as given and the cone test relies on it.
// For a directional light with a box, the position is the centre of the box.
void* ldxLightManager::SetLightPlacement(int32_t iLight, const P3d& rPosition,
                                         const P3d& rDirection)
{
    ldxLight* p = FindLight(iLight);
    if (p != nullptr)
    {
        p->m_vPosition = rPosition;
        p->m_vDirection = rDirection;
    }
    return p;
}

void ldxLightManager::GetLightPlacement(int32_t iLight, P3d& rPosition, P3d& rDirection)
{
    const ldxLight* pLight = FindLight(iLight);
    if (pLight == nullptr)
    {
        rPosition = P3d();
        rDirection = P3d();
        return;
    }
    LC_ASSERT(pLight->m_eLightShape != E_LIGHTSHAPE_AMBIENT, "Ambient lights don't have position");
    rPosition = pLight->m_vPosition;
    rDirection = pLight->m_vDirection;
}

// uRanged chooses the layout: 2 clears k_SET_FLOATS_TWO floats, anything else k_SET_FLOATS_ONE,
// and pSet has to be that long. The zeros left in the fourth colour floats mark the slots as
// empty.
void ldxLightManager::ClearSet(float* pSet, uint32_t uRanged)
{
    std::memset(pSet, 0, (uRanged == 2 ? k_SET_FLOATS_TWO : k_SET_FLOATS_ONE) * sizeof(float));
    pSet[3] = 1.0f;
    for (uint32_t d = 0; d < 2; ++d)
        pSet[k_DIRECTIONAL + d * k_DIRECTIONAL_FLOATS + 9] = 1.0f; // direction (0, 1, 0)
    for (uint32_t r = 0; r < uRanged; ++r)
        pSet[k_RANGED + r * k_RANGED_FLOATS + 10] = -1.0f; // radius
}

void ldxLightManager::FillDirectional(const ldxLight& rLight, float* pSlot)
{
    pSlot[0] = rLight.m_afColor[0];
    pSlot[1] = rLight.m_afColor[1];
    pSlot[2] = rLight.m_afColor[2];
    pSlot[3] = 1.0f;
    std::memcpy(pSlot + 4, rLight.m_afSpecularColor, 4 * sizeof(float));
    // Negated, so that the vector points from the surface towards the light.
    pSlot[8] = -rLight.m_vDirection.x;
    pSlot[9] = -rLight.m_vDirection.y;
    pSlot[10] = -rLight.m_vDirection.z;
    P3d vMin, vMax;
    // The x half length alone tells whether there is a box. Position (10, 0, 0) with half lengths
    // (2, 3, 4) gives the corners (8, -3, -4) and (12, 3, 4).
    if (rLight.m_vHalfLengths.x != 0.0f)
    {
        vMin = rLight.m_vPosition - rLight.m_vHalfLengths;
        vMax = rLight.m_vPosition + rLight.m_vHalfLengths;
    }
    const float af[6] = {vMin.x, vMin.y, vMin.z, vMax.x, vMax.y, vMax.z};
    std::memcpy(pSlot + 11, af, sizeof(af));
}

void ldxLightManager::FillRanged(const ldxLight& rLight, float* pSlot)
{
    pSlot[0] = rLight.m_afColor[0];
    pSlot[1] = rLight.m_afColor[1];
    pSlot[2] = rLight.m_afColor[2];
    pSlot[3] = 1.0f;
    pSlot[7] = rLight.m_vPosition.x;
    pSlot[8] = rLight.m_vPosition.y;
    pSlot[9] = rLight.m_vPosition.z;
    pSlot[10] = rLight.m_fRadius;
    if (rLight.m_eLightShape == E_LIGHTSHAPE_POINT)
    {
        // No cosine reaches 2, so the value sets a point light apart from a spot; its direction
        // stays at the zeros of ClearSet.
        pSlot[11] = 2.0f;
        return;
    }
    pSlot[11] = rLight.m_fCos;
    pSlot[4] = -rLight.m_vDirection.x;
    pSlot[5] = -rLight.m_vDirection.y;
    pSlot[6] = -rLight.m_vDirection.z;
}

bool ldxLightManager::SphereInCone(const ldxLight& rLight, const P3d& rCentre, float fRadius)
{
    const P3d& d = rLight.m_vDirection;
    const P3d vApex = rLight.m_vPosition - d * (fRadius / rLight.m_fSin);
    const P3d vDelta = rCentre - vApex;
    const float fAlong = Dot(d, vDelta);
    if (!(fAlong > 0.0f && fAlong * fAlong >= Dot(vDelta, vDelta) * rLight.m_fCos * rLight.m_fCos))
        return false;
    const P3d vFromLight = rCentre - rLight.m_vPosition;
    // The widened cone also takes in room behind the light, where the light's position is the
    // nearest point of the real cone. A centre there counts only if the sphere holds that
    // position: at (-1.5, 0, 0) with radius 1, 2.25 > 1 rejects it.
    const float e = -Dot(d, vFromLight);
    const float fSquared = Dot(vFromLight, vFromLight);
    return !(e > 0.0f && e * e >= rLight.m_fSin * rLight.m_fSin * fSquared &&
             fSquared > fRadius * fRadius);
}

// rDistance is set for spots too, as the ranking needs it. A spot's own radius plays no part in
// whether it reaches, only in the ranking.
bool ldxLightManager::RangedReaches(const ldxLight& rLight, const P3d& rCentre, float fRadius,
                                    float& rDistance)
{
    const P3d vDelta = rCentre - rLight.m_vPosition;
    rDistance = std::sqrt(Dot(vDelta, vDelta));
    if (rLight.m_eLightShape == E_LIGHTSHAPE_POINT)
        return rDistance < rLight.m_fRadius + fRadius;
    return SphereInCone(rLight, rCentre, fRadius);
}

// Without the box test only lights without a box count, and the last one met stays in slot 0. With
// it, the first unboxed light takes slot 0, and boxed lights in reach take slot 1, then slot 0,
// even over an unboxed light. An unboxed light followed by three boxed ones in reach ends with the
// second box in slot 0, the first in slot 1 and the third dropped.
void ldxLightManager::PlaceDirectional(float* pSet, const ldxLight& rLight, const P3d& rCentre,
                                       float fRadius, bool bBoxTest) const
{
    float* pSlot0 = pSet + k_DIRECTIONAL;
    float* pSlot1 = pSet + k_DIRECTIONAL + k_DIRECTIONAL_FLOATS;
    const bool bNoBox = rLight.m_vHalfLengths.x == 0.0f;
    if (!bBoxTest)
    {
        if (bNoBox)
            FillDirectional(rLight, pSlot0);
        return;
    }
    if (bNoBox)
    {
        if (IsEmpty(pSlot0))
            FillDirectional(rLight, pSlot0);
        return;
    }
    // Slot 0 holds a light without box when both its box corners are zero.
    const bool bSlot0Unboxed = !IsEmpty(pSlot0) && pSlot0[11] == 0.0f && pSlot0[12] == 0.0f &&
                               pSlot0[13] == 0.0f && pSlot0[14] == 0.0f && pSlot0[15] == 0.0f &&
                               pSlot0[16] == 0.0f;
    if (!IsEmpty(pSlot1) && !IsEmpty(pSlot0) && !bSlot0Unboxed)
        return;
    const P3d vMin = rLight.m_vPosition - rLight.m_vHalfLengths;
    const P3d vMax = rLight.m_vPosition + rLight.m_vHalfLengths;
    const float afC[3] = {rCentre.x, rCentre.y, rCentre.z};
    const float afMin[3] = {vMin.x, vMin.y, vMin.z}, afMax[3] = {vMax.x, vMax.y, vMax.z};
    // Squared distance from the centre to the box, 0 inside: a box from 8 to 12 in x and a centre
    // at x = 5, within it in y and z, give 9, too far for a radius of 2.
    float fSquared = 0.0f;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const float fOut = afC[i] < afMin[i]   ? afMin[i] - afC[i]
                           : afC[i] > afMax[i] ? afC[i] - afMax[i]
                                               : 0.0f;
        fSquared += fOut * fOut;
    }
    if (fSquared > fRadius * fRadius)
        return;
    FillDirectional(rLight, IsEmpty(pSlot1) ? pSlot1 : pSlot0);
}

// uRanged must not exceed 2, because it bounds the index into apBest.
void ldxLightManager::SelectLights(float* pSet, uint32_t uRanged, const P3d& rCentre, float fRadius,
                                   bool bDynamic, uint32_t uStatic, bool bBoxTest) const
{
    ClearSet(pSet, uRanged);
    const ldxLight* apBest[2] = {};
    float afBest[2] = {}; // distance of each, for the ranking by distance over radius
    for (const auto& rEntry : m_lLights)
    {
        const ldxLight& r = *rEntry.second;
        if (!r.m_bOn)
            continue;
        const bool bDirectional = r.m_eLightShape == E_LIGHTSHAPE_DIRECTIONAL;
        // Dynamic lights pass only with bDynamic. Static lights all pass with uStatic 1, only
        // directional ones with 2 and none with 0; other methods never pass.
        if (r.m_eLightingMethod == E_LIGHTINGMETHOD_DYNAMIC ? !bDynamic
            : r.m_eLightingMethod == E_LIGHTINGMETHOD_STATIC
                ? !(uStatic == 1 || (uStatic == 2 && bDirectional))
                : true)
            continue;
        if (r.m_eLightShape == E_LIGHTSHAPE_AMBIENT)
        {
            // Ambient lights don't add up: the last one met sets the colour.
            std::memcpy(pSet, r.m_afColor, 3 * sizeof(float));
            pSet[3] = 1.0f;
            continue;
        }
        if (bDirectional)
        {
            PlaceDirectional(pSet, r, rCentre, fRadius, bBoxTest);
            continue;
        }
        float fDistance = 0.0f;
        if (!IsRanged(r.m_eLightShape) || !RangedReaches(r, rCentre, fRadius, fDistance))
            continue;
        // Better: a smaller distance over radius, compared without dividing; ties keep the earlier.
        auto Better = [&](uint32_t uSlot)
        { return apBest[uSlot]->m_fRadius * fDistance < afBest[uSlot] * r.m_fRadius; };
        // Distance 6 with radius 10 beats distance 4 with radius 5, since 5 * 6 = 30 < 4 * 10 =
        // 40. With two slots the former best moves to second place and pushes out the light that
        // held it.
        if (apBest[0] == nullptr || Better(0))
        {
            if (uRanged == 2)
                apBest[1] = apBest[0], afBest[1] = afBest[0];
            apBest[0] = &r, afBest[0] = fDistance;
        }
        else if (uRanged == 2 && (apBest[1] == nullptr || Better(1)))
            apBest[1] = &r, afBest[1] = fDistance;
    }
    for (uint32_t i = 0; i < uRanged; ++i)
        if (apBest[i] != nullptr)
            FillRanged(*apBest[i], pSet + k_RANGED + i * k_RANGED_FLOATS);
}

// An object without a light set is skipped, and one without k_LIT keeps what its set held.
void ldxLightManager::SelectLights(const ldxObject& rObject) const
{
    const sLightingDatas& rData = rObject.GetLightingDatas();
    if (rData.m_pLightSet == nullptr || (rData.m_uFlags & sLightingDatas::k_LIT) == 0)
        return;
    P3d vCentre;
    float fRadius = 0.0f;
    rObject.GetBoundingSphere(vCentre, fRadius);
    const bool bLightmapped = rData.m_uLightingMode == 2 || rData.m_uLightingMode == 3;
    uint32_t uStatic = 1;
    // In lighting modes 2 and 3 an object takes all static lights with the bump flag, only
    // directional ones with just the specular flag, and none otherwise.
    if (bLightmapped)
        uStatic = (rObject.GetRenderFlags() & ldxObject::k_RENDER_BUMP)       ? 1
                  : (rObject.GetRenderFlags() & ldxObject::k_RENDER_SPECULAR) ? 2
                                                                              : 0;
    SelectLights(rData.m_pLightSet, rData.m_uMaxRangedLights == 2 ? 2u : 1u, vCentre, fRadius,
                 (rData.m_uFlags & sLightingDatas::k_LIT_BESIDES) != 0, uStatic,
                 (rData.m_uFlags & sLightingDatas::k_FLAG0) != 0);
}
