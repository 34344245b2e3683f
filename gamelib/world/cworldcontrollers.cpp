/*
 * Keeps the lists that tie a world's residents together and runs the updates that need several of
 * them at once. Residents register by id, and each update resolves those ids through the resident
 * table, skipping free entries. Per frame it moves displayed objects toward their simulated state,
 * refreshes lights, aims shadows and updates the view of each camera; per simulation step it
 * places the sound listeners. Init must come before any update, since it supplies the engines and
 * the resident table, both borrowed.
 */
#include "cworldcontrollers.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cenginegraph.h"
#include "clensflaremanager.h"
#include "cresidentcontroller.h"
#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cresidentcamera.h"
#include "cresidentlight.h"
#include "cresidentobject.h"
#include "csoundeventmanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"

// The two managers live as long as this object; Init and Close merely open and close them for each
// world.
cWorldControllers::cWorldControllers()
{
    m_pSoundEvents = LC_NEW(cSoundEventManager)();
    m_pLensFlares = LC_NEW(cLensFlareManager)();
}

// Close has to come first: it also closes the sound-event manager, whose own destructor asserts
// the same condition.
cWorldControllers::~cWorldControllers()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    LC_DELETE(m_pSoundEvents);
    LC_DELETE(m_pLensFlares);
    m_asShadows.FreeAll();
    m_auMovingObjects.FreeAll();
    for (lcArray<uint32_t>& r : m_aauLights)
    {
        r.FreeAll();
    }
    m_auObjectsToFollow.FreeAll();
    m_auReplayCameras.FreeAll();
    m_auCameras.FreeAll();
    m_auCars.FreeAll();
}

// Calling it on an open instance closes that one first, so the managers see a Close between two
// Inits.
void cWorldControllers::Init(cEngines* pEngines, cResidentController* pResidentTable)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_pResidentTable = pResidentTable;
    m_pSoundEvents->Init(pEngines);
    m_pLensFlares->Init(pEngines);
    m_fRatio = 0.0f;
    for (sViewRecord& r : m_asViews)
    {
        r = sViewRecord();
    }
    m_uListenerCount = 0;
    for (uint32_t& u : m_auViewCameras)
    {
        u = 0;
    }
    m_uReplayCameraID = 0;
    // -1 matches no view index, so UpdateViews treats every view as an ordinary one.
    m_iReplayView = -1;
    m_asShadows.RemoveAll();
    m_auMovingObjects.RemoveAll();
    m_aauLights[E_LIGHT_LIST_METHOD0].RemoveAll();
    m_aauLights[E_LIGHT_LIST_DYNAMIC].RemoveAll();
    m_auReplayCameras.RemoveAll();
    m_auCameras.RemoveAll();
    m_auObjectsToFollow.RemoveAll();
    m_bInit = true;
}

void cWorldControllers::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_pSoundEvents->Close();
    m_pLensFlares->Close();
}

// Reuses the first zero entry before growing the list: adding 5 to {7, 0, 9} gives {7, 5, 9}.
// Other entries keep their index. Duplicates are not looked for, so an id added twice is listed
// twice.
void cWorldControllers::AddToFirstFree(lcArray<uint32_t>& rList, uint32_t uID)
{
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
    {
        if (rList[i] == 0)
        {
            rList[i] = uID;
            return;
        }
    }
    rList.Add(uID);
}

// Clears one occurrence per call, so an id listed twice needs two removals. The entry stays in
// place as 0, which keeps the indexes of the others valid, even for a loop that is walking the
// list.
bool cWorldControllers::ZeroFirst(lcArray<uint32_t>& rList, uint32_t uID)
{
    for (uint32_t i = 0; i < rList.GetSize(); ++i)
    {
        if (rList[i] == uID)
        {
            rList[i] = 0;
            return true;
        }
    }
    return false;
}

// Gives null for a free entry, for an id the table does not resolve and for a resident that is not
// a cResidentObject, so callers can pass list entries unchecked and test the result once.
cResidentObject* cWorldControllers::FindObject(uint32_t uID) const
{
    if (uID == 0 || m_pResidentTable == nullptr)
    {
        return nullptr;
    }
    return dynamic_cast<cResidentObject*>(m_pResidentTable->GetResident(uID));
}

// The moving objects, cars and cameras take the first free entry, as the other lists do:
// appended, the lists of engines kept from game to game grow with every game.
void cWorldControllers::AddMovingObject(uint32_t uID)
{
    AddToFirstFree(m_auMovingObjects, uID);
}

void cWorldControllers::RemoveMovingObject(uint32_t uID)
{
    if (!ZeroFirst(m_auMovingObjects, uID))
    {
        LC_ERROR("object not found");
    }
}

// Share of the remaining gap to cover in this frame: frame / (frame + time left). With 10 ms
// frames and 30 ms left it gives 1/4, then 1/3 at 20 ms, 1/2 at 10 ms and 1 at 0. Each is taken
// from what is left, so the display advances in equal parts and arrives exactly on the step.
float cWorldControllers::ComputeRatio(double dTimeBeforeStep) const
{
    // Handled first so that the display lands on the simulation state whatever the last frame
    // lasted, even zero.
    if (dTimeBeforeStep == 0.0)
    {
        return 1.0f;
    }
    const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
    // More time left than a whole step lasts: the display holds still for this frame.
    if (dTimeBeforeStep > dStep)
    {
        LC_TRACE("special case : no move");
        return 0.0f;
    }
    const double dFrame = m_pEngines->GetGraph()->GetLastFrameDuration();
    // Without a previous frame duration the division below has no usable divisor.
    if (dFrame == 0.0)
    {
        LC_TRACE("special case : no frame before");
        return 0.0f;
    }
    return static_cast<float>(1.0 / (dTimeBeforeStep / dFrame + 1.0));
}

// The ratio is stored before the loop, so GetRatio already returns this frame's value while the
// objects are being interpolated.
void cWorldControllers::InterpolateMovingObjects(double dTimeBeforeStep)
{
    m_fRatio = ComputeRatio(dTimeBeforeStep);
    for (uint32_t i = 0; i < m_auMovingObjects.GetSize(); ++i)
    {
        cResidentObject* pObject = FindObject(m_auMovingObjects[i]);
        if (pObject != nullptr)
        {
            pObject->InterpolateDisplay(m_fRatio);
        }
    }
}

// Appends without reusing cleared entries, unlike the id lists.
void cWorldControllers::AddShadowCaster(uint32_t uID, uint32_t uStyle)
{
    m_asShadows.Add(sShadowEntry{uID, uStyle});
}

// Searches from the end, so if an id is listed more than once the latest entry goes first. The
// style is left in place; a resident id of 0 is enough for UpdateShadowLights to skip the entry.
void cWorldControllers::RemoveShadowCaster(uint32_t uID)
{
    for (uint32_t i = m_asShadows.GetSize(); i > 0; --i)
    {
        if (m_asShadows[i - 1].m_uResidentID == uID)
        {
            m_asShadows[i - 1].m_uResidentID = 0;
            return;
        }
    }
    LC_ERROR("%d ID not found", static_cast<int32_t>(uID));
}

// Methods 2 and 4 share one list, so a light registered under one of them can also be found under
// the other. Negative values get -1, just like those above 4.
int32_t cWorldControllers::LightListOf(int32_t iLightingMethod)
{
    switch (iLightingMethod)
    {
    case 0:
        return E_LIGHT_LIST_METHOD0;
    case 1:
        return E_LIGHT_LIST_DYNAMIC;
    case 2:
    case 4:
        return E_LIGHT_LIST_PROJECTIVE;
    case 3:
        return E_LIGHT_LIST_METHOD3;
    default:
        return -1;
    }
}

bool cWorldControllers::RegisterLight(uint32_t uLightID, int32_t iLightingMethod)
{
    const int32_t iList = LightListOf(iLightingMethod);
    if (iList < 0)
    {
        LC_ERROR("unknown lighting method");
        return false;
    }
    AddToFirstFree(m_aauLights[iList], uLightID);
    return true;
}

// The method must lead to the same list as at registration, because no other list is searched.
void cWorldControllers::RemoveLight(uint32_t uLightID, int32_t iLightingMethod)
{
    const int32_t iList = LightListOf(iLightingMethod);
    if (iList < 0)
    {
        LC_ERROR("unknown lighting method");
        return;
    }
    if (!ZeroFirst(m_aauLights[iList], uLightID))
    {
        LC_ERROR("object not found");
    }
}

// 0 marks a free entry, so as an id it would be indistinguishable from an empty place.
void cWorldControllers::AddObjectToFollow(uint32_t uID)
{
    LC_ASSERT_AS(uID != 0, "uObjID.Exist()");
    AddToFirstFree(m_auObjectsToFollow, uID);
}

void cWorldControllers::RemoveObjectToFollow(uint32_t uID)
{
    LC_ASSERT_AS(uID != 0, "uObjID.Exist()");
    if (!ZeroFirst(m_auObjectsToFollow, uID))
    {
        LC_ERROR("object not found %d", static_cast<int32_t>(uID));
    }
}

// A car keeps its index in the list until it is removed; the next car registered may then take
// that place.
void cWorldControllers::RegisterCar(uint32_t uID)
{
    AddToFirstFree(m_auCars, uID);
}

void cWorldControllers::RemoveCar(uint32_t uID)
{
    if (!ZeroFirst(m_auCars, uID))
    {
        LC_ERROR("target not found");
    }
}

void cWorldControllers::RegisterCamera(uint32_t uCameraID, uint32_t uKind)
{
    if (uKind == k_REPLAY_CAMERA_KIND)
    {
        AddToFirstFree(m_auReplayCameras, uCameraID);
        // The first replay camera becomes the id that stands for replay mode as a whole. After
        // registering 12 and then 15, it is SetViewCamera with 12 that switches a view to replay;
        // 15 is merely one more candidate for ChooseReplayCamera.
        m_uReplayCameraID = m_uReplayCameraID == 0 ? uCameraID : m_uReplayCameraID;
        return;
    }
    AddToFirstFree(m_auCameras, uCameraID);
}

void cWorldControllers::RemoveCamera(uint32_t uCameraID, uint32_t uKind)
{
    if (uKind == k_REPLAY_CAMERA_KIND)
    {
        m_uReplayCameraID = 0;
        if (!ZeroFirst(m_auReplayCameras, uCameraID))
        {
            LC_ERROR("object not found");
        }
        return;
    }
    // Views showing this camera are detached before it leaves the list, so no view keeps the id of
    // a removed camera. Going through SetViewCamera drops their listener target as well.
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        if (m_auViewCameras[v] == uCameraID)
        {
            SetViewCamera(0, v);
        }
    }
    if (!ZeroFirst(m_auCameras, uCameraID))
    {
        LC_ERROR("object not found");
    }
}

void cWorldControllers::SetViewCamera(uint32_t uCameraID, uint32_t uView)
{
    if (uView >= k_MAX_VIEWS || m_auViewCameras[uView] == uCameraID)
    {
        return;
    }
    // Tested before the replay comparison: with no replay camera registered m_uReplayCameraID is 0
    // too, and detaching a view would be taken for a switch to replay.
    if (uCameraID == 0)
    {
        m_asViews[uView].m_uListenerTarget = 0;
        m_auViewCameras[uView] = 0;
        return;
    }
    // Replay only marks the view. Its ordinary camera stays in m_auViewCameras, where it serves as
    // fallback in UpdateViews and as listener in UpdateListeners.
    if (uCameraID == m_uReplayCameraID)
    {
        m_iReplayView = static_cast<int32_t>(uView);
        return;
    }
    m_auViewCameras[uView] = uCameraID;
    GiveCameraSettings(uCameraID, uView);
    m_iReplayView = -1;
}

// Does nothing without a graph engine, a device or a camera behind the id, so cameras can be
// assigned in a run that renders nothing.
void cWorldControllers::GiveCameraSettings(uint32_t uCameraID, uint32_t uView) const
{
    const cResidentCamera* pCamera =
        dynamic_cast<const cResidentCamera*>(m_pResidentTable->GetResident(uCameraID));
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    if (pCamera != nullptr && pDevice != nullptr)
    {
        pDevice->SetViewCamera(uView, pGraph->GetViewRect(uView), pCamera->GetCameraSettings());
    }
}

uint32_t cWorldControllers::GetViewCamera(uint32_t uView) const
{
    return uView < k_MAX_VIEWS ? m_auViewCameras[uView] : 0;
}

void cWorldControllers::SetListenerTarget(uint32_t uView, uint32_t uResidentID)
{
    if (uView < k_MAX_VIEWS)
    {
        sViewRecord& r = m_asViews[uView];
        // A pending reset is kept: setting the same target again before the next UpdateListeners
        // must not cancel it.
        r.m_bReset = r.m_bReset || r.m_uListenerTarget != uResidentID; // a new target: no velocity
        r.m_uListenerTarget = uResidentID;
    }
}

void cWorldControllers::ClearListenerTarget(uint32_t uResidentID)
{
    for (sViewRecord& r : m_asViews)
    {
        r.m_uListenerTarget = r.m_uListenerTarget == uResidentID ? 0 : r.m_uListenerTarget;
    }
}

// Views without a camera do not count, even if a target is still recorded for them. Asking for 0
// tells whether some view listens from its own camera.
bool cWorldControllers::IsViewTarget(uint32_t uResidentID) const
{
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        if (m_auViewCameras[v] != 0 && m_asViews[v].m_uListenerTarget == uResidentID)
        {
            return true;
        }
    }
    return false;
}

// Listeners are numbered without gaps while views may have some: with cameras on views 0 and 2,
// view 2 becomes listener 1. The listener count passed to the engine grows along with them.
void cWorldControllers::UpdateListeners()
{
    uint32_t n = 0;
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        const cResident* pCamera = m_pResidentTable->GetResident(m_auViewCameras[v]);
        if (m_auViewCameras[v] == 0 || pCamera == nullptr)
        {
            continue;
        }
        sViewRecord& rView = m_asViews[v];
        const cResident* pTarget = m_pResidentTable->GetResident(rView.m_uListenerTarget);
        lgMatrix M = pCamera->GetMatrix();
        // The listener sits on the target, offset along the target's own axes, so it turns with
        // it. A target that no longer resolves falls back to the camera.
        if (rView.m_uListenerTarget != 0 && pTarget != nullptr)
        {
            M = pTarget->GetMatrix();
            M.Translate(P3d(0.0f, 2.0f, 1.0f), lgMatrix::k_TRANSLATE_LOCAL);
        }
        // Displacement since the last call divided by the step length: 0.5 units in a 0.01 s step
        // is 50 units per second. This holds only if the method runs once per simulation step.
        // After a change of target the jump between the two places is no real movement, hence the
        // zero.
        const P3d vVelocity =
            rView.m_bReset
                ? P3d(0, 0, 0)
                : (M.GetPosition() - rView.m_vLastListenerPosition) *
                      static_cast<float>(1.0 / m_pEngines->GetDataBank()->GetLoopDelaySim());
        if (cEngineSound* pSound = m_pEngines->GetSound())
        {
            pSound->SetCurrentListener(static_cast<int32_t>(n), static_cast<int32_t>(n + 1));
            pSound->SetListener(M.GetPosition(), vVelocity, M.GetRow(2), M.GetRow(1));
        }
        ++n;
        // Recorded with or without a sound engine, so the next velocity starts from the right
        // place.
        rView.m_vLastListenerPosition = M.GetPosition();
        rView.m_bReset = false;
    }
    // Compared with the previous count before that is overwritten below. A single listener that
    // was also there last time needs no call here.
    if ((n != m_uListenerCount || n > 1) && m_pEngines->GetSound() != nullptr)
    {
        m_pEngines->GetSound()->Update3D();
    }
    m_uListenerCount = n;
}

void cWorldControllers::UpdateLights()
{
    for (uint32_t eList : {E_LIGHT_LIST_DYNAMIC, E_LIGHT_LIST_PROJECTIVE})
    {
        for (uint32_t i = 0; i < m_aauLights[eList].GetSize(); ++i)
        {
            const uint32_t uID = m_aauLights[eList][i];
            if (uID == 0)
            {
                continue;
            }
            cResidentLight* pLight =
                dynamic_cast<cResidentLight*>(m_pResidentTable->GetResident(uID));
            // A listed id must still belong to a light, so a light has to leave its list before
            // its resident goes.
            LC_ASSERT(pLight);
            if (pLight != nullptr)
            {
                pLight->UpdateLight();
            }
        }
    }
}

// One best value runs across both lists, so a dynamic light wins only if strictly brighter than
// the best of method 0: 0.7 beats 0.4, while at 0.4 each the method 0 light stays. Starting from 0
// means a light with no intensity at this position is never chosen, and the result is then 0.
uint32_t cWorldControllers::ChooseShadowLight(const P3d& rPosition, uint32_t uStyle) const
{
    uint32_t uBest = 0;
    float fBest = 0.0f;
    for (uint32_t eList : {E_LIGHT_LIST_METHOD0, E_LIGHT_LIST_DYNAMIC})
    {
        if (eList == E_LIGHT_LIST_METHOD0 && uStyle == 1)
        {
            continue; // style 1 takes its light from the dynamic lights only
        }
        const lcArray<uint32_t>& rList = m_aauLights[eList];
        for (uint32_t i = rList.GetSize(); i > 0; --i)
        {
            const cResidentLight* pLight = rList[i - 1] != 0
                                               ? dynamic_cast<const cResidentLight*>(
                                                     m_pResidentTable->GetResident(rList[i - 1]))
                                               : nullptr;
            const float f = pLight != nullptr ? pLight->IntensityAt(rPosition) : 0.0f;
            if (f > fBest)
            {
                fBest = f;
                uBest = rList[i - 1];
            }
        }
    }
    return uBest;
}

void cWorldControllers::UpdateShadowLights()
{
    for (uint32_t i = m_asShadows.GetSize(); i > 0; --i)
    {
        const sShadowEntry& r = m_asShadows[i - 1];
        cResidentObject* pObject = FindObject(r.m_uResidentID);
        if (pObject == nullptr)
        {
            continue;
        }
        // A moving object is taken where it is displayed, not where it is simulated, so its light
        // is chosen for the place where it is seen. Interpolation should therefore run earlier in
        // the frame.
        const P3d vAt = pObject->IsStatic() ? pObject->GetMatrix().GetPosition()
                                            : pObject->GetDisplayMatrix().GetPosition();
        const cResidentLight* pLight = dynamic_cast<const cResidentLight*>(
            m_pResidentTable->GetResident(ChooseShadowLight(vAt, r.m_uStyle)));
        if (pLight == nullptr)
        {
            continue; // far from every light: the shadows keep their last direction
        }
        // Ambient light comes from no particular direction, so it cannot aim a shadow.
        LC_ASSERT_AS(pLight->GetSettings().m_eLightShape != cResidentLight::k_SHAPE_AMBIENT,
                     "m_sLightSettings.m_eLightShape != E_LIGHTSHAPE_AMBIENT");
        for (uint32_t k = pObject->GetShadowCasterCount(); k > 0; --k)
        {
            pObject->GetShadowCaster(k - 1)->UpdateShadowCaster(
                pLight->GetPosition(), pLight->GetDirection(), pLight->GetSettings());
        }
    }
}

// Scores every replay camera against the bounding spheres of the followed objects and their
// average centre. It returns an index into m_auReplayCameras, not a resident id.
int32_t cWorldControllers::ChooseReplayCamera()
{
    lcArray<sTargetSphere> aSpheres;
    P3d vSum(0, 0, 0);
    for (uint32_t i = 0; i < m_auObjectsToFollow.GetSize(); ++i)
    {
        const uint32_t uID = m_auObjectsToFollow[i];
        if (uID == 0)
        {
            continue;
        }
        sTargetSphere s = {P3d(0, 0, 0), 0.0f};
        m_pEngines->GetCollision()->GetBoundingSphere(uID, s.m_vCentre, s.m_fRadius);
        lgMatrix m;
        m_pEngines->GetObjectMatrix(uID, m);
        // The object's position moves the centre from the collision engine into the world, so all
        // spheres share one space for the cameras and the average.
        s.m_vCentre = s.m_vCentre + m.GetPosition();
        aSpheres.Add(s);
        vSum = vSum + s.m_vCentre;
    }
    const uint32_t siz = aSpheres.GetSize();
    LC_ASSERT(siz > 0, "no objects to follow for replay camera");
    // Average of the centres: 0 and 10 on an axis give 5. The test avoids dividing by zero where
    // the assertion does not stop the program.
    const P3d vCentroid = siz > 0 ? vSum * (1.0f / static_cast<float>(siz)) : P3d(0, 0, 0);
    // Starting below zero lets a camera that scores 0 still win. On equal scores the earlier one
    // in the list stays.
    float fBest = -1.0f;
    int32_t iBest = -1;
    for (uint32_t i = 0; i < m_auReplayCameras.GetSize(); ++i)
    {
        cResidentCamera* pCamera = m_auReplayCameras[i] != 0
                                       ? dynamic_cast<cResidentCamera*>(
                                             m_pResidentTable->GetResident(m_auReplayCameras[i]))
                                       : nullptr;
        if (pCamera == nullptr)
        {
            continue;
        }
        const float fScore = pCamera->FitTargets(aSpheres, vCentroid);
        if (fScore > fBest)
        {
            fBest = fScore;
            iBest = static_cast<int32_t>(i);
        }
    }
    aSpheres.FreeAll();
    return iBest;
}

void cWorldControllers::UpdateViews()
{
    for (uint32_t v = 0; v < k_MAX_VIEWS; ++v)
    {
        uint32_t uCamera = m_auViewCameras[v];
        // This also applies to the replay view: without an ordinary camera assigned it is skipped.
        if (uCamera == 0)
        {
            continue;
        }
        if (static_cast<int32_t>(v) == m_iReplayView)
        {
            // Chosen anew each frame, since the best camera changes as the objects move; its
            // settings therefore have to be given to the device again. With no candidate the
            // view's ordinary camera is used.
            const int32_t i = ChooseReplayCamera();
            uCamera = i >= 0 ? m_auReplayCameras[static_cast<uint32_t>(i)] : uCamera;
            GiveCameraSettings(uCamera, v);
        }
        cResidentCamera* pCamera =
            dynamic_cast<cResidentCamera*>(m_pResidentTable->GetResident(uCamera));
        if (pCamera != nullptr)
        {
            pCamera->UpdateView(v);
        }
    }
}
