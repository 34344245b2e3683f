/*
 * Fades one lens flare per view by whether the view's camera can see it. Init creates the drawn
 * object and one collision ray per view. In each simulation step PlaceRays aims the rays from the
 * cameras, the collision pass reports what they touch, and UpdateFade turns candidate flags and
 * reports into intensities, so these three must run in that order. UpdateSubObject hands the asked
 * view's intensity to the graph object.
 */
#include "catomiclensflare.h"

#include <cmath>

#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "clensflaremanager.h"
#include "cresidentcamera.h"
#include "cresidentcontroller.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lgdevice.h"
#include "lgobject.h"
#include "sdescriptordatas.h"

cAtomicLensFlare::~cAtomicLensFlare()
{
    LC_ASSERT_AS(m_bInitFlare == false, "m_bInit==false", "close before destroy");
}

void cAtomicLensFlare::Init(cEngines* pEngines, cWorldControllers* pWorldControllers,
                            cResidentController* pResidentTable, uint32_t uOwner,
                            const sLensFlareDatas& rLensFlare, bool bOccludedByOwnResident,
                            bool bSecondFlag)
{
    // Closing first frees the earlier rays and the manager's entry. It also clears m_bInit, so the
    // base Init below does not call the virtual Close again.
    if (m_bInitFlare)
    {
        Close();
    }
    cAtomicObject::Init(pEngines, uOwner, true, bSecondFlag);
    m_pWorldControllers = pWorldControllers;
    m_pResidentTable = pResidentTable;
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        m_auRayIDs[v] = 0;
        m_afIntensity[v] = 0.0f;
        m_abCandidate[v] = false;
    }
    m_bEnabled = true;
    m_bIgnoreOwnResident = !bOccludedByOwnResident;
    // Intensity gained or lost per step: a loop delay of 0.01 s gives 0.05, so a full fade takes
    // 20 steps.
    m_fFadeStep = static_cast<float>(pEngines->GetDataBank()->GetLoopDelaySim() / k_FADE_SECONDS);
    m_fConeCosine = std::cos(rLensFlare.m_fConeAngle * static_cast<float>(M_PI) / 180.0f);
    m_bHasSubObjects = true;
    pEngines->GetCollision()->CreateDummyWithNamedObject(NewObjectID(), rLensFlare);
    TakeGraphFlags();
    SetDrawSettings(1u | 4u | 8u, 3.4028235e38f, nullptr);
    sCollisionObjectSettings sRay;
    sRay.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sRay.m_uReportFlags = 2;
    sRay.m_uCategoryBits = 0x40000000u;
    sRay.m_uCollideBits = 7;
    sRay.m_uReportBits = 7;
    // The rays start disabled with a length of 1; PlaceRays gives a ray its real pose and length
    // before enabling it.
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        m_auRayIDs[v] = pEngines->GetObjectIDs().GetID();
        pEngines->RegisterObject(m_auRayIDs[v], uOwner);
        pEngines->GetCollision()->CreateRay(m_auRayIDs[v], sRay, 1.0f, false, true, true);
        pEngines->GetCollision()->EnableObject(m_auRayIDs[v], false);
    }
    m_mRelativePosition = rLensFlare.m_mPlacement;
    m_mRelativePosition.SetChanged(true);
    pWorldControllers->GetLensFlareManager()->Add(this);
    m_bInitFlare = true;
}

void cAtomicLensFlare::Close()
{
    LC_ASSERT(m_bInitFlare, "init before close");
    m_bInitFlare = false;
    if (m_pWorldControllers != nullptr)
    {
        m_pWorldControllers->GetLensFlareManager()->Remove(this);
    }
    m_pWorldControllers = nullptr;
    m_pResidentTable = nullptr;
    // CloseAtomic destroys only m_uObjectID, so the rays have to go here.
    for (uint32_t& uRay : m_auRayIDs)
    {
        if (uRay != 0)
        {
            m_pEngines->DestroyObject(uRay);
            uRay = 0;
        }
    }
    CloseAtomic();
}

// A camera that follows a car shows the world from its view matrix, while its resident matrix
// stays where it was created: the eye is the view matrix's position.
P3d cAtomicLensFlare::EyeOf(const cResident& rCamera)
{
    if (rCamera.GetResidentType() == E_RESIDENT_CAMERA)
    {
        return static_cast<const cResidentCamera&>(rCamera).GetViewMatrix().GetPosition();
    }
    return rCamera.GetMatrix().GetPosition();
}

void cAtomicLensFlare::PlaceRays()
{
    const P3d P = m_mWorld.GetPosition();
    lgDevice* pDevice = m_pEngines->GetDevice();
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        const uint32_t c = m_pWorldControllers->GetViewCamera(v);
        const cResident* pCamera = m_pResidentTable->GetResident(c);
        if (c == 0 || pCamera == nullptr)
        {
            // The ray and candidate flag keep their last state; UpdateFade also skips a view whose
            // camera id is 0.
            continue;
        }
        bool bCandidate = false;
        float fDistance = 0.0f;
        // The visibility test fills fDistance, so it must come before the range check.
        if (m_bEnabled && pDevice != nullptr && pDevice->IsSphereVisible(v, P, 0.0f, fDistance) &&
            fDistance <= k_MAX_VIEW_DISTANCE)
        {
            const P3d C = EyeOf(*pCamera);
            P3d D = P - C;
            const float d = lcMaths::fNorme(D);
            if (d != 0.0f)
            {
                D = D * (1.0f / d);
            }
            // D runs from the eye to the flare, so the negated product is the cosine of the angle
            // between row 2 of the flare's matrix and the way back to the eye. A cone angle of 60
            // degrees gives 0.5: an eye 45 degrees off (0.707) passes, one 70 degrees off (0.342)
            // does not.
            if (-lcMaths::fDotProduct(m_mWorld.GetRow(2), D) >= m_fConeCosine)
            {
                bCandidate = true;
                lgMatrix mRay;
                mRay.SetFromDirection(D, C);
                m_pEngines->GetCollision()->SetObjectMatrix(m_auRayIDs[v], mRay);
                // Ending the ray at the flare keeps objects behind it from counting as cover.
                m_pEngines->GetCollision()->SetRayLength(m_auRayIDs[v], d);
            }
        }
        m_pEngines->GetCollision()->EnableObject(m_auRayIDs[v], bCandidate);
        m_abCandidate[v] = bCandidate;
    }
}

bool cAtomicLensFlare::IsHidden(uint32_t uView) const
{
    const lcArray<sCollisionReport>& rReports = m_pEngines->GetCollision()->GetCollisionReports();
    for (uint32_t i = 0; i < rReports.GetSize(); ++i)
    {
        const sCollisionReport& r = rReports[i];
        uint32_t uOther = 0;
        if (r.m_uFirstObjectID == m_auRayIDs[uView])
        {
            uOther = r.m_uSecondObjectID;
        }
        else if (r.m_uSecondObjectID == m_auRayIDs[uView])
        {
            uOther = r.m_uFirstObjectID;
        }
        // With m_bIgnoreOwnResident set, a contact with an object of the flare's own resident is
        // passed over and the search goes on; any other contact hides the flare.
        if (uOther != 0 && (!m_bIgnoreOwnResident || m_pEngines->GetObject(uOther) != m_uOwner))
        {
            return true;
        }
    }
    return false;
}

void cAtomicLensFlare::UpdateFade()
{
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        if (m_pWorldControllers->GetViewCamera(v) == 0)
        {
            continue; // a view without camera keeps its intensity
        }
        float& f = m_afIntensity[v];
        if (!m_abCandidate[v] || IsHidden(v))
        {
            // The clamps hold the value within 0 to 1: with a step of 0.05, 0.03 falls to 0, not
            // to -0.02.
            f = f > 0.0f ? std::fmax(f - m_fFadeStep, 0.0f) : f;
        }
        else
        {
            f = f < 1.0f ? std::fmin(f + m_fFadeStep, 1.0f) : f;
        }
    }
}

void cAtomicLensFlare::UpdateSubObject(uint32_t uView)
{
    // The single graph object holds the value of the view updated last; a view number of 4 or more
    // gives 0.
    m_fShownIntensity = uView < k_MAX_VIEWS ? m_afIntensity[uView] : 0.0f;
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgObject* pObject = pGraph != nullptr ? pGraph->FindWorldObject(m_uObjectID) : nullptr;
    if (pObject != nullptr)
    {
        pObject->SetLensFlareIntensity(m_fShownIntensity);
    }
}
