/*
 * Holds the parts a resident is made of (atomics, sounds, HUD objects, shadow casters) and carries
 * its placement to the engines. Two matrices drive this: m_mMatrix, the simulated place, goes to
 * collision and sounds, while m_mDisplay is blended towards it and goes to drawing; changed flags
 * on the matrices decide what gets pushed. States received by order are queued by loop stamp, and
 * UpdateFromStampedFrames picks one for the current loop and slides the body towards it. Init
 * comes before the adding methods and Close before the destructor. The last part decodes order
 * records and fits collision primitives for the derived kinds.
 */
#include "cresidentobject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cresidentcar.h"
#include "cgamelib.h"
#include "cenginegraph.h"
#include "cshadowmanager.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lgobject.h"
#include "lgreflector.h"
#include "lgshapemanager.h"
#include "sdescriptordatas.h"
#include "screationorders.h"
#include "sorder.h"

#include <cstring>

// Moves this frame part of the way to the target: ratio 0 leaves it alone and 1 reaches the
// target, so a first value of 10 going to 20 at 0.25 becomes 12.5. The stamp is not touched, so a
// blended frame keeps the one it started with.
void sStampedFrame::BlendTo(const sStampedFrame& rTarget, float fRatio)
{
    m_fFirstValue += (rTarget.m_fFirstValue - m_fFirstValue) * fRatio;
    m_fSecondValue += (rTarget.m_fSecondValue - m_fSecondValue) * fRatio;
    for (uint32_t i = 0; i < k_STATES; ++i)
    {
        sPhysicObjectState& r = m_asStates[i];
        const sPhysicObjectState& t = rTarget.m_asStates[i];
        // The pose needs a spherical blend because a component-wise mix of two rotations is in
        // general no rotation any more. Velocities are plain vectors and take the linear mix.
        r.m_mMatrix.BlendSlerp(t.m_mMatrix, fRatio);
        r.m_vLinearVelocity =
            r.m_vLinearVelocity + (t.m_vLinearVelocity - r.m_vLinearVelocity) * fRatio;
        r.m_vAngularVelocity =
            r.m_vAngularVelocity + (t.m_vAngularVelocity - r.m_vAngularVelocity) * fRatio;
    }
}

cResidentObject::~cResidentObject()
{
    // Close is what deletes the atomics and gives the engine ids back. The arrays here hold bare
    // pointers and ids, so dropping them first would lose both.
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    m_apAtomics.FreeAll();
    m_asInterfaceObjects.FreeAll();
    m_apShadowCasters.FreeAll();
    m_asSounds.FreeAll();
}

void cResidentObject::Init(cWorldControllers* pWorldControllers, bool bStatic,
                           const lcStringAlloc& rName)
{
    // Close has to run before m_pWorldControllers is replaced, since it unregisters the resident
    // from the controllers it was registered with.
    if (m_bInit)
    {
        Close();
    }
    m_pWorldControllers = pWorldControllers;
    m_bStatic = bStatic;
    m_bUpdateSubObjects = true;
    m_mDisplay.SetIdentity();
    m_vInterpolated = P3d(0.0f, 0.0f, 0.0f);
    m_uShadowCasters = 0;
    m_uReflectorShapeID = 0;
    m_uAnimationBoxID = 0;
    m_aFrames.clear();
    m_bLagReported = false;
    if (!rName.IsEmpty())
    {
        m_sName.Assign(rName);
        m_sName.MakeOwned();
    }
    // Two empty atomics go in before any other part, so on an empty list they take indexes 0 and 1
    // and later parts start at 2.
    for (uint32_t* pIndex : {&m_uFirstBuiltIn, &m_uSecondBuiltIn})
    {
        cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
        pAtomic->Init(m_pEngines, m_uResidentID, false, false);
        *pIndex = AddAtomic(pAtomic);
    }
    m_pWorldControllers->AddMovingObject(m_uResidentID);
    m_bInit = true;
}

void cResidentObject::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (!m_bInit)
    {
        // Never initialised (or closed twice): nothing is held in the engines.
        if (m_bBaseInit)
        {
            BaseClose();
        }
        return;
    }
    m_bInit = false;
    if (m_uReflectorShapeID != 0)
    {
        m_pEngines->RemoveShape(static_cast<int32_t>(m_uReflectorShapeID));
        m_uReflectorShapeID = 0;
    }
    CloseSounds();
    CloseInterfaceObjects();
    // Casters go before atomics: the caster list points at the same atomics, and RemoveShadows is
    // still called on them before CloseAtomics deletes them.
    CloseShadowCasters();
    CloseAtomics();
    m_pWorldControllers->ClearListenerTarget(m_uResidentID);
    m_pWorldControllers->RemoveMovingObject(m_uResidentID);
    // Comes last, after the steps that still use the resident id and the engines.
    BaseClose();
}

void cResidentObject::CloseSounds()
{
    cEngineSound* pSound = m_pEngines->GetSound();
    for (uint32_t i = 0; i < m_asSounds.GetSize(); ++i)
    {
        if (pSound != nullptr)
        {
            pSound->Unload(m_asSounds[i].m_uSoundID);
        }
        // AddSound takes an id even when there is no sound engine, so it is returned in that case
        // too. Unloading comes first, so that the id is not free for reuse while a sound is still
        // loaded under it.
        m_pEngines->GetSoundIDs().ReleaseID(m_asSounds[i].m_uSoundID);
    }
    m_asSounds.RemoveAll();
}

void cResidentObject::CloseInterfaceObjects()
{
    for (uint32_t i = 0; i < m_asInterfaceObjects.GetSize(); ++i)
    {
        if (m_pEngines->GetGraph() != nullptr)
        {
            m_pEngines->GetGraph()->DestroyHUD(m_asInterfaceObjects[i].m_uHUDID);
        }
        m_pEngines->GetHUDIDs().ReleaseID(m_asInterfaceObjects[i].m_uHUDID);
    }
    m_asInterfaceObjects.RemoveAll();
}

void cResidentObject::CloseShadowCasters()
{
    // The resident is registered once, with its first caster, so it is unregistered once, and not
    // at all if it had none.
    if (m_apShadowCasters.GetSize() != 0)
    {
        m_pWorldControllers->RemoveShadowCaster(m_uResidentID);
    }
    // Runs from last to first. The test comes before the decrement, so the unsigned index ends at
    // 0 inside the loop instead of wrapping round.
    for (uint32_t i = m_apShadowCasters.GetSize(); i-- > 0;)
    {
        m_apShadowCasters[i]->RemoveShadows();
    }
    m_apShadowCasters.RemoveAll();
    m_uShadowCasters = 0;
}

void cResidentObject::CloseAtomics()
{
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        cAtomicObject* pAtomic = m_apAtomics[i];
        pAtomic->Close();
        LC_DELETE(pAtomic);
    }
    m_apAtomics.RemoveAll();
}

// Takes ownership: CloseAtomics closes and deletes whatever was added here. The returned index is
// the atomic's place in the list, so the third one gets 2, and it is what the matrix update
// methods expect.
uint32_t cResidentObject::AddAtomic(cAtomicObject* pAtomic)
{
    m_apAtomics.Add(pAtomic);
    return m_apAtomics.GetSize() - 1;
}

// An index past the end gives null instead of a read outside the list, so the result has to be
// tested.
cAtomicObject* cResidentObject::GetAtomic(uint32_t uIndex) const
{
    return uIndex < m_apAtomics.GetSize() ? m_apAtomics[uIndex] : nullptr;
}

cAtomicObject* cResidentObject::GetShadowCaster(uint32_t uIndex) const
{
    return uIndex < m_apShadowCasters.GetSize() ? m_apShadowCasters[uIndex] : nullptr;
}

void cResidentObject::AddMeshAtomic(const sParticleDatas& rMesh)
{
    cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
    pAtomic->Init(m_pEngines, m_uResidentID, true, false);
    const uint32_t uIndex = AddAtomic(pAtomic);
    sCollisionObjectSettings sSettings;
    // The attached mesh is there to be drawn and takes no part in contacts.
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    pAtomic->CreateMesh(sSettings, rMesh.m_sFileName.GetText(), "", true, true, nullptr, 0, true,
                        false, rMesh.m_fVisibleDist);
    pAtomic->m_mRelativePosition.SetFromDirection(rMesh.m_vDirection, rMesh.m_vPosition);
    // This flag makes UpdateAtomicMatrix handle the new atomic even if the display matrix has not
    // moved. Without it the mesh would wait for the object's next move to get its place.
    pAtomic->m_mRelativePosition.SetChanged(true);
    UpdateCollisionMatrix(uIndex);
    UpdateAtomicMatrix(uIndex);
}

void cResidentObject::AddBillboardAtomic(const sBillboardDatas& rBillboard)
{
    cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
    pAtomic->Init(m_pEngines, m_uResidentID, false, false);
    const uint32_t uIndex = AddAtomic(pAtomic);
    pAtomic->CreateBillboard(rBillboard, P3d(0.0f, 0.0f, 0.0f));
    // UpdateSubObjects switches itself off after a pass that finds no sub-objects, so a new
    // billboard has to switch it on again.
    m_bUpdateSubObjects = true;
    UpdateCollisionMatrix(uIndex);
    UpdateAtomicMatrix(uIndex);
}

void cResidentObject::AddAnimationBox(const sAnimationDatas& rDatas)
{
    // An animated object has to move, so the static state is lifted from the object and from the
    // atomics it already has; those with id 0 have no engine object to tell. This happens even
    // when the box turns out empty below.
    if (m_bStatic)
    {
        m_bStatic = false;
        for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
        {
            if (m_apAtomics[i]->GetObjectID() != 0)
            {
                m_pEngines->GetCollision()->SetStatic(m_apAtomics[i]->GetObjectID(), false);
            }
        }
    }
    // Lengths of (0, 0, 0) have norm 0: the object is then movable but gets no box, and
    // m_uAnimationBoxID keeps its value.
    if (lcMaths::fNorme(rDatas.m_vBoxLengths) <= 0.0f)
    {
        return;
    }
    cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
    pAtomic->Init(m_pEngines, m_uResidentID, false, false);
    const uint32_t uIndex = AddAtomic(pAtomic);
    sCollisionObjectSettings sSettings;
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sSettings.m_uCategoryBits = 0x40000000u;
    pAtomic->CreateCollisionBox(sSettings, rDatas.m_vBoxCenter, rDatas.m_vBoxLengths);
    m_uAnimationBoxID = pAtomic->GetObjectID();
    UpdateCollisionMatrix(uIndex);
}

void cResidentObject::PushAtomicToCollision(cEngineODECollision* pCollision,
                                            const cAtomicObject* pAtomic)
{
    const uint32_t uID = pAtomic->GetObjectID();
    // A mesh that is only drawn takes no matrix from the collision engine: no product for it.
    if (uID != 0 && !pCollision->IgnoresMatrix(uID))
    {
        // With row vectors the left matrix applies first: the atomic's offset inside the object,
        // then the object's place. An atomic at (1, 0, 0) in an unturned object at (10, 0, 0) ends
        // at (11, 0, 0).
        pCollision->SetObjectMatrix(uID, pAtomic->m_mRelativePosition * m_mMatrix);
    }
}

// Works in two ways. If the object moved, all atomics are pushed, uIndex is ignored and the flag
// is cleared; if not, the atomic at uIndex alone is pushed. That is why callers set the flag and
// then pass 0 to move the whole object. The flag is cleared even without a collision engine.
void cResidentObject::UpdateCollisionMatrix(uint32_t uIndex)
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (m_mMatrix.IsChanged())
    {
        for (uint32_t i = 0; pCollision != nullptr && i < m_apAtomics.GetSize(); ++i)
        {
            PushAtomicToCollision(pCollision, m_apAtomics.GetData()[i]);
        }
        m_mMatrix.SetChanged(false);
    }
    else if (uIndex < m_apAtomics.GetSize() && pCollision != nullptr)
    {
        PushAtomicToCollision(pCollision, m_apAtomics.GetData()[uIndex]);
    }
}

// Used while looping over atomics, with rAllPushed shared by the loop. Once one call has pushed
// the whole object, later calls can skip their own push; as long as the object has not moved, each
// changed atomic is pushed by itself.
void cResidentObject::PushChangedAtom(uint32_t uIndex, bool& rAllPushed)
{
    if (!rAllPushed)
    {
        // Has to be read before UpdateCollisionMatrix, which clears the flag.
        rAllPushed = m_mMatrix.IsChanged();
        UpdateCollisionMatrix(uIndex);
        return;
    }
    // Every atom was just pushed on the moved matrix: a push of this one again lands where it
    // is, unless its body also carries an object that a later atom placed.
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (pCollision != nullptr &&
        !pCollision->IsPlacedAlone(m_apAtomics.GetData()[uIndex]->GetObjectID()))
    {
        UpdateCollisionMatrix(uIndex);
    }
}

// Pushes one atomic whatever the changed flags say, and leaves the flags as they are. A null
// atomic or a missing collision engine makes it do nothing.
void cResidentObject::PushAtomCollision(const cAtomicObject* pAtom)
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    if (pAtom != nullptr && pCollision != nullptr)
    {
        PushAtomicToCollision(pCollision, pAtom);
    }
}

void cResidentObject::PushAtomicWorld(uint32_t uIndex, bool& rAllPushed)
{
    cAtomicObject* pAtomic = m_apAtomics[uIndex];
    // Drawing follows m_mDisplay while collision follows m_mMatrix, so between two steps the drawn
    // place may differ from the one contacts are tested at.
    pAtomic->m_mWorld = pAtomic->m_mRelativePosition * m_mDisplay;
    pAtomic->m_mWorld.SetChanged(true);
    // Collision is told here only when the atomic moved inside the object; a move of the whole
    // object reaches it through UpdateCollisionMatrix.
    if (pAtomic->m_mRelativePosition.IsChanged())
    {
        PushChangedAtom(uIndex, rAllPushed);
        pAtomic->m_mRelativePosition.SetChanged(false);
    }
    if (pAtomic->GetObjectID() != 0)
    {
        m_pEngines->SetGraphObjectMatrix(pAtomic->GetObjectID(), pAtomic->m_mWorld);
    }
}

// A changed display matrix refreshes all atomics and ignores uIndex. Otherwise the atomic at
// uIndex alone is looked at, and it is skipped unless its relative matrix changed.
void cResidentObject::UpdateAtomicMatrix(uint32_t uIndex)
{
    bool bAllPushed = false;
    if (m_mDisplay.IsChanged())
    {
        for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
        {
            PushAtomicWorld(i, bAllPushed);
        }
        m_mDisplay.SetChanged(false);
    }
    else if (uIndex < m_apAtomics.GetSize() && m_apAtomics[uIndex]->m_mRelativePosition.IsChanged())
    {
        PushAtomicWorld(uIndex, bAllPushed);
    }
}

// Does just the collision half of UpdateAtomicMatrix. World matrices and drawn objects are not
// refreshed although the flags are cleared, so drawing catches up only after m_mDisplay is marked
// changed again.
void cResidentObject::UpdateAtomicCollisionOnly()
{
    if (!m_mDisplay.IsChanged())
    {
        return;
    }
    bool bAllPushed = false;
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        lgMatrix& rRelative = m_apAtomics.GetData()[i]->m_mRelativePosition;
        if (rRelative.IsChanged())
        {
            PushChangedAtom(i, bAllPushed);
            rRelative.SetChanged(false);
        }
    }
    m_mDisplay.SetChanged(false);
}

void cResidentObject::SetVisible(bool bVisible)
{
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        if (m_apAtomics[i]->HasGraphObject())
        {
            m_pEngines->SetGraphObjectVisible(m_apAtomics[i]->GetObjectID(), bVisible);
        }
    }
}

void cResidentObject::AddShadowCaster(cAtomicObject* pAtomic, uint32_t uShadowStyle,
                                      const sShadowSettings& rSettings)
{
    LC_ASSERT_AS(pAtomic != nullptr, "_pAtomic");
    if (pAtomic == nullptr)
    {
        return;
    }
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    // The shadow itself depends on the graph engine and its settings, but the atomic is listed as
    // a caster below in either case.
    if (pGraph != nullptr && pGraph->AreCasterShadowsOn() && pAtomic->GetObjectID() != 0)
    {
        pGraph->GetShadowManager()->AddShadow(pAtomic->GetObjectID(), rSettings);
    }
    // The world hears of the resident with its first caster and learns that caster's style. If
    // casters of styles 1 and 2 are added in this order, 1 is the one passed on.
    if (m_uShadowCasters == 0)
    {
        m_pWorldControllers->AddShadowCaster(m_uResidentID, uShadowStyle);
    }
    ++m_uShadowCasters;
    m_apShadowCasters.Add(pAtomic);
}

void cResidentObject::AddSound(const char* pName, const P3d& rOffset, int32_t iPlayStyle,
                               uint8_t uRestart, uint8_t uStop, uint32_t& rSoundID, bool bIgnored,
                               int32_t iLoadArgument)
{
    (void)bIgnored;
    LC_ASSERT_AS(pName != nullptr && pName[0] != 0, "_szSoundName.GetLength() > 0");
    // The id is taken and the sound listed even without a sound engine, so the caller has a valid
    // handle and ActivateSound will find it.
    rSoundID = m_pEngines->GetSoundIDs().GetID();
    sResidentSound sSound = {rSoundID, iPlayStyle, uRestart, uStop, rOffset};
    m_asSounds.Add(sSound);
    cEngineSound* pSound = m_pEngines->GetSound();
    if (pSound != nullptr)
    {
        pSound->Load3DSound(rSoundID, pName, iLoadArgument != 0);
        // The offset is in the object's space and is turned into a world position with the matrix
        // of this moment. Later moves need UpdateSoundPositions.
        pSound->Set3DAttributes(rSoundID, m_mMatrix.TransformCoord(rOffset), P3d(0, 0, 0));
        pSound->SetPlayStyle(rSoundID, static_cast<uint32_t>(iPlayStyle));
    }
}

void cResidentObject::ActivateSound(uint32_t uSoundID, bool bOn, bool bIgnored)
{
    (void)bIgnored;
    uint32_t i = 0;
    // If the id is not found, the index ends equal to the list size. The assert reports that, and
    // the test after it turns the call into a no-op where asserts do not stop.
    while (i < m_asSounds.GetSize() && m_asSounds[i].m_uSoundID != uSoundID)
    {
        ++i;
    }
    LC_ASSERT_AS(i < m_asSounds.GetSize(), "i<m_asSounds.size()", "can't activate an unknown sound");
    cEngineSound* pSound = m_pEngines->GetSound();
    if (i >= m_asSounds.GetSize() || pSound == nullptr)
    {
        return;
    }
    if (bOn)
    {
        pSound->Play(uSoundID, m_asSounds[i].m_uRestart != 0, 0);
    }
    else
    {
        pSound->Stop(uSoundID, m_asSounds[i].m_uStop != 0);
    }
}

// Sounds do not follow the object by themselves, so this has to be called after a move. The one
// velocity is given to all of them.
void cResidentObject::UpdateSoundPositions(const P3d& rVelocity)
{
    cEngineSound* pSound = m_pEngines->GetSound();
    for (uint32_t i = 0; i < m_asSounds.GetSize() && pSound != nullptr; ++i)
    {
        pSound->Set3DAttributes(m_asSounds[i].m_uSoundID,
                                m_mMatrix.TransformCoord(m_asSounds[i].m_vOffset), rVelocity);
    }
}

// The resident takes over the HUD id: CloseInterfaceObjects destroys the HUD object and releases
// the id, so the caller must do neither.
void cResidentObject::AddInterfaceObject(uint32_t uHUDID, bool bVisible)
{
    m_asInterfaceObjects.Add(sInterfaceObject{uHUDID, static_cast<uint8_t>(bVisible ? 1 : 0)});
}

void cResidentObject::ShowInterfaceObject(uint32_t uHUDID, bool bVisible)
{
    for (uint32_t i = 0; i < m_asInterfaceObjects.GetSize(); ++i)
    {
        if (m_asInterfaceObjects[i].m_uHUDID == uHUDID)
        {
            m_asInterfaceObjects[i].m_uVisible = bVisible ? 1 : 0;
            return;
        }
    }
    LC_ERROR("interface object not found");
}

void cResidentObject::DrawInterfaceObjects(uint32_t uView)
{
    for (uint32_t i = 0; i < m_asInterfaceObjects.GetSize(); ++i)
    {
        if (m_asInterfaceObjects[i].m_uVisible != 0 && m_pEngines->GetGraph() != nullptr)
        {
            m_pEngines->GetGraph()->DrawHUD(m_asInterfaceObjects[i].m_uHUDID, uView);
        }
    }
}

void cResidentObject::InterpolateDisplay(float fRatio)
{
    PreInterpolate();
    // A moving object slides from its present display place towards the simulated one, and a ratio
    // of 1 lands on it. A static one keeps the matrix it was placed with, except under the editor,
    // where it is copied directly.
    if (!m_bStatic)
    {
        m_mDisplay.BlendSlerp(m_mMatrix, fRatio);
    }
    else if (m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR)
    {
        m_mDisplay = m_mMatrix;
    }
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        // If the display matrix changed, the first pass refreshes all atomics and clears its flag;
        // later passes handle just those whose own matrix is still marked. Either way this
        // atomic's flag is clear by the assert below.
        UpdateAtomicMatrix(i);
        cAtomicObject* pAtomic = m_apAtomics[i];
        LC_ASSERT_AS(pAtomic->IsInit(), "m_bInit");
        LC_ASSERT_AS(!pAtomic->m_mRelativePosition.IsChanged(), "!m_mRelativePosition.IsDirty()");
        pAtomic->PreUpdate();
        // A mesh made to be animated plays its key frames (looping) whatever the object's own
        // animation flag says.
        const bool bAtomics = pAtomic->HasObjectAnimation() || pAtomic->HasKeyedAnimation();
        if (pAtomic->HasGraphObject() && pAtomic->GetObjectID() != 0 &&
            m_pEngines->GetGraph() != nullptr && (bAtomics || pAtomic->HasMaterialFlag()))
        {
            m_pEngines->GetGraph()->AnimateObject(pAtomic->GetObjectID(), bAtomics,
                                                  pAtomic->HasMaterialFlag());
        }
        pAtomic->PostUpdate();
    }
    if (!m_bStatic)
    {
        m_vInterpolated = m_mDisplay.GetPosition();
    }
    PostInterpolate();
}

void cResidentObject::UpdateSubObjects(uint32_t uView)
{
    if (!m_bUpdateSubObjects)
    {
        return;
    }
    // The flag is dropped first and raised again by any atomic that has sub-objects. An object
    // without them costs one scan, then returns at once until Init or AddBillboardAtomic raises
    // the flag.
    m_bUpdateSubObjects = false;
    for (uint32_t i = 0; i < m_apAtomics.GetSize(); ++i)
    {
        if (m_apAtomics[i]->HasSubObjects())
        {
            m_apAtomics[i]->UpdateSubObject(uView);
            m_bUpdateSubObjects = true;
        }
    }
}

// --- Stamped frames ---

cResidentObject::sSmoothing cResidentObject::GetSmoothing() const
{
    // The rules are read anew at each call, so a change in the data bank counts at once. Without a
    // bank the struct keeps its initial values.
    sSmoothing s;
    const cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pBank != nullptr)
    {
        const sCoreRules& r = pBank->m_sCoreRules;
        s.m_fSlideRatio = r.NetSlideRatioLowPing;
        s.m_fSlideRatioMin = r.NetSlideRatioLowPingMin;
        s.m_uDelay = static_cast<uint32_t>(r.NetSlideRatioLowPingDelay);
        s.m_fMaxTeleport = r.NetMaxTeleport;
        s.m_fNoCorrection = r.NetNoCorrection;
    }
    return s;
}

// Without a data bank the loop is 0, which UpdateFromStampedFrames takes as a reason to do
// nothing.
uint32_t cResidentObject::GetSimulationLoop() const
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    return pBank != nullptr ? static_cast<uint32_t>(pBank->GetLocalGameParams().m_iSimLoop) : 0;
}

// Keeps the queue in rising order with one frame per stamp, even when orders arrive late or twice.
// With 10, 20 and 30 queued, 40 is appended, 30 replaces the last, 20 replaces the second and 25
// goes between 20 and 30. pStates must point to k_STATES entries, as all of them are copied.
void cResidentObject::AddStampedFrame(const sPhysicObjectState* pStates, uint32_t uStamp,
                                      float fFirstValue, float fSecondValue)
{
    sStampedFrame sFrame;
    sFrame.uStamp = uStamp;
    sFrame.m_fFirstValue = fFirstValue;
    sFrame.m_fSecondValue = fSecondValue;
    for (uint32_t i = 0; i < sStampedFrame::k_STATES; ++i)
    {
        sFrame.m_asStates[i] = pStates[i];
    }
    if (m_aFrames.empty() || m_aFrames.back().uStamp < uStamp)
    {
        m_aFrames.push_back(sFrame);
    }
    else if (m_aFrames.back().uStamp == uStamp)
    {
        m_aFrames.back() = sFrame;
    }
    else
    {
        // The last stamp is known to be greater than uStamp here, so the search stops inside the
        // queue.
        size_t i = 0;
        while (i < m_aFrames.size() && m_aFrames[i].uStamp < uStamp)
        {
            ++i;
        }
        LC_ASSERT_AS(i < m_aFrames.size(), "i<m_aFrames.size()", "unable to Add a stamped frame");
        if (i < m_aFrames.size() && m_aFrames[i].uStamp == uStamp)
        {
            m_aFrames[i] = sFrame;
        }
        else if (i < m_aFrames.size())
        {
            m_aFrames.insert(m_aFrames.begin() + static_cast<std::ptrdiff_t>(i), sFrame);
        }
    }
    // The limit does not shorten the queue; it triggers one trace per overrun. The report is armed
    // again when a frame is added and the size is back within the limit.
    if (m_aFrames.size() <= k_MAX_FRAMES)
    {
        m_bLagReported = false;
    }
    else if (!m_bLagReported)
    {
        m_bLagReported = true;
        LC_TRACE("suspiciously long lag !");
    }
}

// Returns how far the frame used lies after uStamp, 0 for an exact match. With frames at 100 and
// 110, stamp 104 blends the first towards the second at 4 / 10 = 0.4 and returns 6; rOut then
// still bears stamp 100.
uint32_t cResidentObject::GetFrameAtStamp(uint32_t uStamp, sStampedFrame& rOut) const
{
    for (size_t i = 0; i < m_aFrames.size(); ++i)
    {
        const sStampedFrame& F = m_aFrames[i];
        if (F.uStamp == uStamp)
        {
            rOut = F;
            return 0;
        }
        if (F.uStamp > uStamp)
        {
            // Before the oldest frame there is nothing to blend from, so that frame is given as it
            // is.
            if (i == 0)
            {
                rOut = F;
            }
            else
            {
                const sStampedFrame& P = m_aFrames[i - 1];
                rOut = P;
                rOut.BlendTo(F, static_cast<float>(uStamp - P.uStamp) /
                                    static_cast<float>(F.uStamp - P.uStamp));
            }
            return F.uStamp - uStamp;
        }
    }
    // Reached when uStamp is later than all frames or the queue is empty; rOut is left untouched.
    // UpdateFromStampedFrames avoids this by comparing with the newest stamp first.
    LC_ERROR("%s", "");
    return 0;
}

uint32_t cResidentObject::GetLastFrameStamp() const
{
    return m_aFrames.empty() ? 0 : m_aFrames.back().uStamp;
}

void cResidentObject::DropFramesBefore(uint32_t uStamp)
{
    // The oldest frame goes when the third one is also before the limit, so two older frames
    // remain to blend from, and three frames stay in any case. With 10, 20, 30, 40 and a limit of
    // 35, 10 is dropped; with a limit of 25 nothing is.
    while (m_aFrames.size() > 3 && m_aFrames[2].uStamp < uStamp)
    {
        m_aFrames.pop_front();
    }
}

void cResidentObject::Interpolate(const sStampedFrame& rSource1, const sStampedFrame& rSource2,
                                  sStampedFrame& rOut)
{
    LC_ASSERT_AS(rSource2.uStamp > rSource1.uStamp, "Source2Frame.uStamp > Source1Frame.uStamp");
    // The newer source is taken unchanged, so when no frame reaches the current loop the target is
    // the last received state. The older source serves the order check.
    rOut = rSource2;
}

void cResidentObject::ApplyStampedFrame(const sStampedFrame& rTarget)
{
    const sSmoothing s = GetSmoothing();
    const uint32_t uNow = GetSimulationLoop();
    sStampedFrame sCurrent;
    GetPhysicState(sCurrent.m_asStates);
    // The position of the first state alone chooses between jump, no correction and slide. A body
    // in the right spot but with another rotation or speed is therefore left alone.
    const float fDistance = lcMaths::fNorme(rTarget.m_asStates[0].m_mMatrix.GetPosition() -
                                            sCurrent.m_asStates[0].m_mMatrix.GetPosition());
    if (fDistance > s.m_fMaxTeleport)
    {
        SetPhysicState(rTarget);
        return;
    }
    if (fDistance < s.m_fNoCorrection)
    {
        return;
    }
    float fRatio = s.m_fSlideRatio;
    // While the queue reaches the current loop the full slide ratio holds. Once it runs behind,
    // the correction weakens with the age of the last frame but one; with fewer than two frames
    // that stamp counts as 0.
    if (GetLastFrameStamp() < uNow)
    {
        const uint32_t uPrevious =
            m_aFrames.size() >= 2 ? m_aFrames[m_aFrames.size() - 2].uStamp : 0;
        if (uPrevious < uNow)
        {
            const uint32_t uAge = uNow - uPrevious;
            const float fD = static_cast<float>(s.m_uDelay);
            // Linear fade from the slide ratio to its minimum. With a delay of 20, ratios 0.5 and
            // 0.1 and an age of 5: (15 * 0.5 + 5 * 0.1) / 20 = 0.4. The age is at least 1, so a
            // delay of 0 takes the minimum and does not reach the division.
            fRatio = uAge > s.m_uDelay ? s.m_fSlideRatioMin
                                       : ((fD - static_cast<float>(uAge)) * s.m_fSlideRatio +
                                          static_cast<float>(uAge) * s.m_fSlideRatioMin) /
                                             fD;
        }
    }
    sStampedFrame sBlended = sCurrent;
    sBlended.BlendTo(rTarget, fRatio);
    SetPhysicState(sBlended);
}

void cResidentObject::UpdateFromStampedFrames()
{
    const uint32_t uNow = GetSimulationLoop();
    if (m_aFrames.empty() || uNow == 0)
    {
        return;
    }
    const uint32_t uDelay = GetSmoothing().m_uDelay;
    const uint32_t uNewest = m_aFrames.back().uStamp;
    sStampedFrame sFrame;
    // Three cases: frames reach the current loop and are sampled at it; they ended recently and
    // the last ones are used; or they are too old or too few and the body is left to the
    // simulation. At loop 100 with a delay of 20, a newest stamp of 85 still counts and 75 does
    // not.
    if (uNewest >= uNow)
    {
        GetFrameAtStamp(uNow, sFrame);
    }
    else if (uNewest + uDelay < uNow || m_aFrames.size() <= 2)
    {
        return;
    }
    else
    {
        Interpolate(m_aFrames[m_aFrames.size() - 2], m_aFrames.back(), sFrame);
    }
    ApplyStampedFrame(sFrame);
    DropFramesBefore(uNow - uDelay);
}

// --- Shared steps of the kinds ---

bool cResidentObject::ReadPayload(const sOrder* pOrder, uint32_t uOffset, void* pOut,
                                  uint32_t uSize)
{
    // The size is checked before the copy, and on failure pOut keeps its content, so callers must
    // test the result. The bytes are copied with memcpy because a payload at this offset need not
    // be aligned for its type.
    if (pOrder == nullptr || pOrder->GetSize() < uOffset + uSize)
    {
        LC_ERROR("order %u too short", pOrder != nullptr ? pOrder->GetType() : 0u);
        return false;
    }
    std::memcpy(pOut, reinterpret_cast<const uint8_t*>(pOrder) + uOffset, uSize);
    return true;
}

void cResidentObject::ReportUnmanagedOrder(const sOrder* pOrder)
{
    (void)pOrder;
    LC_TRACE("unmanaged order");
}

void cResidentObject::ProcessSetMatrix(const sOrder* pOrder)
{
    const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder);
    if (pSet == nullptr)
    {
        return;
    }
    // Just the simulated matrix is set; m_mDisplay is left for InterpolateDisplay, so a moving
    // object is seen sliding to the new place.
    m_mMatrix = MatrixOf(pSet->m_aMatrix);
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
}

// Sets both matrices, so the object appears at the new place at once with nothing to blend. Both
// need their flag for the two updates to reach all atomics and not just number 0.
void cResidentObject::Place(const lgMatrix& rMatrix)
{
    m_mMatrix = rMatrix;
    m_mMatrix.SetChanged(true);
    m_mDisplay = rMatrix;
    m_mDisplay.SetChanged(true);
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
}

// The atomic is listed before anything is created in it, so Close will delete it whatever happens
// next. Callers use the pointer but do not own it.
cAtomicObject* cResidentObject::NewAtomic(bool bFirstFlag, bool bSecondFlag)
{
    cAtomicObject* pAtomic = LC_NEW(cAtomicObject)();
    pAtomic->Init(m_pEngines, m_uResidentID, bFirstFlag, bSecondFlag);
    AddAtomic(pAtomic);
    return pAtomic;
}

cAtomicObject* cResidentObject::AddMeshOf(const char* pFile, bool bTransparency, bool bAnimated,
                                          const sCollisionObjectSettings& rSettings)
{
    cAtomicObject* pAtomic = NewAtomic(bTransparency, false);
    if (bAnimated)
    {
        pAtomic->CreateMeshEx(rSettings, pFile, "", true, true, false, FLT_MAX);
    }
    else
    {
        // The last argument is where AddMeshAtomic passes the mesh's visible distance; FLT_MAX in
        // effect sets no limit.
        pAtomic->CreateMesh(rSettings, pFile, "", bTransparency, false, nullptr, 0, true, false,
                            FLT_MAX);
    }
    return pAtomic;
}

cAtomicObject* cResidentObject::AddSphereAtomic(const sCollisionObjectSettings& rSettings,
                                                const P3d& rCentre, float fRadius)
{
    cAtomicObject* pAtomic = NewAtomic(false, false);
    pAtomic->CreateCollisionSphere(rSettings, rCentre, fRadius);
    return pAtomic;
}

cAtomicObject* cResidentObject::AddBoxAtomic(const sCollisionObjectSettings& rSettings,
                                             const P3d& rDown, const P3d& rUp)
{
    cAtomicObject* pAtomic = NewAtomic(false, false);
    // The engine takes a centre and full lengths: corners (1, 0, 0) and (3, 4, 2) give centre (2,
    // 2, 1) and lengths (2, 4, 2). rDown must be the lower corner on each axis, or a length turns
    // negative.
    pAtomic->CreateCollisionBox(rSettings, (rDown + rUp) * 0.5f, rUp - rDown);
    return pAtomic;
}

void cResidentObject::AddLoopingSound(const char* pFile, const P3d& rPosition, uint32_t& rSoundID,
                                      float fMinDistance)
{
    // An empty file name is accepted and means no sound; rSoundID then keeps the caller's value.
    if (pFile == nullptr || pFile[0] == 0)
    {
        return;
    }
    AddSound(pFile, rPosition, 1, 0, 1, rSoundID, false, 0);
    ActivateSound(rSoundID, true, false);
    UpdateSoundPositions(P3d(0.0f, 0.0f, 0.0f));
    // A negative distance leaves the engine's own setting in place, while 0 is passed on.
    if (fMinDistance >= 0.0f && m_pEngines->GetSound() != nullptr)
    {
        m_pEngines->GetSound()->Set3DMinDistance(rSoundID, fMinDistance);
    }
}

void cResidentObject::AddShadowCasterStyled(cAtomicObject* pAtomic, uint32_t uShadowStyle,
                                            int32_t iShadowMode)
{
    // Style 0 stands for no shadow, so the atomic is not even listed as a caster.
    if (uShadowStyle == 0)
    {
        return;
    }
    LC_ASSERT_AS(uShadowStyle < k_SHADOWCASTER_MAX, "uShadowStyle < E_SHADOWCASTER_MAX");
    // This is a copy, so the mode set below affects this caster and not the data bank. A negative
    // mode keeps the bank's value.
    sShadowSettings sSettings = m_pEngines->GetDataBank()->m_sShadowSettings;
    if (iShadowMode >= 0)
    {
        sSettings.m_iSpare = iShadowMode; // the shadow-mode field
    }
    AddShadowCaster(pAtomic, uShadowStyle, sSettings);
}

lcStringFixed<126> cResidentObject::FixedStringOf(const uint8_t (&aBytes)[128])
{
    return RecordOf<lcStringFixed<126>>(aBytes);
}

lgMatrix cResidentObject::MatrixOf(const uint8_t (&aBytes)[68])
{
    lgMatrix m;
    // The record has 68 bytes, but the sixteen floats take just the first 64. The last four are
    // not read, and the changed flag is set by hand instead.
    std::memcpy(m.GetData(), aBytes, 16 * sizeof(float));
    m.SetChanged(true);
    return m;
}

P3d cResidentObject::PointOf(const uint8_t (&aBytes)[12])
{
    P3d v;
    std::memcpy(static_cast<void*>(&v), aBytes, sizeof(v));
    return v;
}

void cResidentObject::ProcessAttachMesh(const sOrder* pOrder)
{
    // The fields are read straight from the order after the cast, so the size has to cover the
    // whole record first. pOrder must not be null.
    if (pOrder->GetSize() < sizeof(sOrderParticlesAttach))
    {
        LC_ERROR("order %u too short", pOrder->GetType());
        return;
    }
    const sOrderParticlesAttach& r = *static_cast<const sOrderParticlesAttach*>(pOrder);
    sParticleDatas sMesh;
    sMesh.m_sFileName = FixedStringOf(r.m_aFileName);
    sMesh.m_vPosition = PointOf(r.m_aPosition);
    sMesh.m_vDirection = PointOf(r.m_aDirection);
    sMesh.m_fVisibleDist = r.m_fVisibleDist;
    AddMeshAtomic(sMesh);
}

void cResidentObject::ProcessAttachBillboard(const sOrder* pOrder)
{
    if (pOrder->GetSize() < sizeof(sOrderBillboardAttach))
    {
        LC_ERROR("order %u too short", pOrder->GetType());
        return;
    }
    const sOrderBillboardAttach& r = *static_cast<const sOrderBillboardAttach*>(pOrder);
    sBillboardDatas sBillboard;
    sBillboard.m_afLengths[0] = r.m_afLengths[0];
    sBillboard.m_afLengths[1] = r.m_afLengths[1];
    std::memcpy(static_cast<void*>(&sBillboard.m_sFileName), r.m_aFileName, sizeof(r.m_aFileName));
    sBillboard.m_bHasTransparency = r.m_uHasTransparency != 0;
    // A NaN, infinite, zero or negative length fails this test, and the billboard is then dropped
    // with a trace before an atomic is made for it.
    const bool bSized = std::isfinite(r.m_afLengths[0]) && std::isfinite(r.m_afLengths[1]) &&
                        r.m_afLengths[0] > 0.0f && r.m_afLengths[1] > 0.0f;
    if (sBillboard.m_sFileName.GetLength() == 0 || !bSized)
    {
        LC_TRACE("billboard of %u ignored: no picture or no size", m_uResidentID);
        return;
    }
    AddBillboardAtomic(sBillboard);
}

namespace
{
bool IsFinitePoint(const P3d& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.z);
}

// Corners beyond the float range (the reader's default box) are kept as the largest floats.
bool IsBoxCorner(const P3d& r)
{
    return !std::isnan(r.x) && !std::isnan(r.y) && !std::isnan(r.z);
}
} // namespace

void cResidentObject::SetReflector(const sReflectorDatas& rSettings, uint32_t uObjectID)
{
    LC_ASSERT_AS(uObjectID != 0, "_uObjID.Exist()");
    if (uObjectID == 0)
    {
        return;
    }
    lgReflector sReflector;
    sReflector.m_vNormal = rSettings.m_vNormal;
    sReflector.m_vBoxDown = rSettings.m_vBoxDown;
    sReflector.m_vBoxUp = rSettings.m_vBoxUp;
    std::memcpy(&sReflector.m_BlendColor, &rSettings.m_uBlendColor, sizeof(uint32_t));
    // Checked before anything is changed, so a refused reflector leaves the previous one and its
    // editor box as they were.
    if (!IsFinitePoint(sReflector.m_vNormal) || !sReflector.Exist() ||
        !IsBoxCorner(sReflector.m_vBoxDown) || !IsBoxCorner(sReflector.m_vBoxUp))
    {
        LC_TRACE("reflector of %u refused: no plane", m_uResidentID);
        return;
    }
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgObject* pObject = pGraph != nullptr ? pGraph->FindWorldObject(uObjectID) : nullptr;
    if (pObject != nullptr)
    {
        pObject->SetReflector(sReflector);
    }
    lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    lgShapeManager* pShapes = pDevice != nullptr ? pDevice->GetShapeManager() : nullptr;
    if (m_pEngines->m_eLauncher == E_LAUNCHER_EDITOR && pShapes != nullptr)
    {
        // A resident has one reflector box, so the old shape goes before the new id is stored. The
        // mesh's object id doubles as the shape id, and the box starts hidden until
        // ShowReflectorBox shows it.
        if (m_uReflectorShapeID != 0)
        {
            m_pEngines->RemoveShape(static_cast<int32_t>(m_uReflectorShapeID));
        }
        m_uReflectorShapeID = uObjectID;
        pShapes->AddBox(static_cast<int32_t>(uObjectID), sReflector.m_vBoxDown,
                        sReflector.m_vBoxUp, P3d(0.0f, 1.0f, 1.0f));
        pShapes->SetShapeVisible(static_cast<int32_t>(uObjectID), false);
    }
}

void cResidentObject::ShowReflectorBox(bool bVisible)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    lgShapeManager* pShapes = pDevice != nullptr ? pDevice->GetShapeManager() : nullptr;
    // The shape id is set by SetReflector under the editor, so elsewhere it stays 0 and this does
    // nothing.
    if (m_uReflectorShapeID != 0 && pShapes != nullptr)
    {
        pShapes->SetShapeVisible(static_cast<int32_t>(m_uReflectorShapeID), bVisible);
    }
}

void cResidentObject::ProcessReflector(const sOrder* pOrder, uint32_t uObjectID)
{
    const sOrderReflectorAttach* pAttach = OrderAs<sOrderReflectorAttach>(pOrder);
    if (pAttach == nullptr)
    {
        return;
    }
    // Caught here so that an order for a resident without a mesh ends in a trace and not in the
    // assert of SetReflector.
    if (uObjectID == 0)
    {
        LC_TRACE("reflector of %u ignored: no mesh to carry it", m_uResidentID);
        return;
    }
    sReflectorDatas sSettings;
    sSettings.m_vNormal = PointOf(pAttach->m_aNormal);
    sSettings.m_vBoxDown = PointOf(pAttach->m_aBoxDown);
    sSettings.m_vBoxUp = PointOf(pAttach->m_aBoxUp);
    sSettings.m_uBlendColor = pAttach->m_uBlendColor;
    SetReflector(sSettings, uObjectID);
}

void cResidentObject::ProcessReflectorBox(const sOrder* pOrder)
{
    if (const sOrderDebugShape* pShow = OrderAs<sOrderDebugShape>(pOrder))
    {
        ShowReflectorBox(pShow->m_uShown != 0);
    }
}

void cResidentObject::ProcessSwitchCollision(const sOrder* pOrder, uint32_t uObjectID)
{
    const sOrderTriggerEnable* pSwitch = OrderAs<sOrderTriggerEnable>(pOrder);
    if (pSwitch != nullptr)
    {
        m_pEngines->GetCollision()->EnableObject(uObjectID, pSwitch->m_uOn != 0);
    }
}

void cResidentObject::CloseKind(bool& rbInit)
{
    LC_ASSERT(rbInit, "init before close");
    rbInit = false;
    // The qualified name calls this class's Close directly. A plain call would go to the override
    // of the derived kind, which may be the caller.
    cResidentObject::Close();
}

// --- Physical kinds ---

bool cResidentObject::FitBodyPrimitive(cAtomicObject* pBody,
                                       const sCollisionObjectSettings& rSettings, uint32_t uMeshID,
                                       int32_t eKind, float fScale, float fBodyScale,
                                       sPhysicObjectSettings& rPhysic, bool bCapsuleAsBox,
                                       bool bCylinder, const char* pUnsupported)
{
    // Measures the mesh and builds a primitive around it. fScale sizes the collision shape, while
    // fBodyScale comes on top for the inertia: a sphere of radius 2 with scales 0.5 and 1.5
    // collides at radius 1 and gets the inertia of radius 1.5.
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    P3d c, d, vSphere;
    float r = 0.0f;
    pCollision->GetBoundingBox(uMeshID, c, d);
    const float s = fScale;
    const float b = fBodyScale;
    const float m = rPhysic.m_fMass;
    switch (eKind)
    {
    case E_PRIMITIVES::E_PRIMITIVE_SPHERE:
        pCollision->GetBoundingSphere(uMeshID, vSphere, r);
        pBody->CreateCollisionSphere(rSettings, vSphere, r * s);
        rPhysic.m_mInertia = cEngineODEPhysics::GetSphereInertia(m, r * s * b);
        return true;
    case E_PRIMITIVES::E_PRIMITIVE_BOX:
        pBody->CreateCollisionBox(rSettings, c, d * s);
        rPhysic.m_mInertia = cEngineODEPhysics::GetBoxInertia(d * (s * b), m);
        return true;
    case E_PRIMITIVES::E_PRIMITIVE_CYLINDER:
        // A kind that does not allow cylinders leaves the switch here and ends at the error below,
        // like an unknown primitive.
        if (!bCylinder)
        {
            break;
        }
        // The cylinder lies along z, and its radius is half the wider of x and y: lengths (2, 3,
        // 5) at scale 1 give radius 1.5 and length 5. Its inertia is approximated by that of a
        // box.
        pBody->CreateCollisionCylinder(rSettings, c, 0.5f * std::max(d.x * s, d.y * s), d.z * s);
        rPhysic.m_mInertia = cEngineODEPhysics::GetBoxInertia(d * (s * b), m);
        return true;
    case E_PRIMITIVES::E_PRIMITIVE_CAPSULE:
    {
        const float R = 0.5f * std::max(d.x * s, d.z * s);
        // The two round caps take 2R off the height, and the floor keeps the straight part
        // positive. Lengths (1, 3, 0.8) give R 0.5 and L 2; a squat (2, 1, 2) gives R 1 and would
        // give L -1, so 0.01 is used.
        const float L = std::max(0.01f, d.y * s - 2.0f * R);
        pBody->CreateCollisionCapsule(rSettings, c, R, L);
        rPhysic.m_mInertia =
            bCapsuleAsBox
                ? cEngineODEPhysics::GetBoxInertia(P3d(2 * R * b, d.z * s * b, 2 * R * b), m)
                : cEngineODEPhysics::GetCapsuleInertia(m, R, L);
        // ODE capsules run along their own z axis, while the measured height is along y. These
        // rows turn local z onto the object's y.
        lgMatrix& rTurn = pBody->m_mRelativePosition;
        rTurn.SetRow(0, P3d(1, 0, 0));
        rTurn.SetRow(1, P3d(0, 0, -1));
        rTurn.SetRow(2, P3d(0, 1, 0));
        rTurn.SetRow(3, c);
        const P3d g = rPhysic.m_fCenterOffset;
        rPhysic.m_fCenterOffset = P3d(g.x, g.z, g.y);
        return true;
    }
    default:
        break;
    }
    // No shape has been created and the inertia is unchanged here, so the caller must stop
    // building the body on false.
    LC_ERROR("%s", pUnsupported);
    return false;
}

bool cResidentObject::IsBodyEnabled(uint32_t uID) const
{
    return m_pEngines->IsPhysicObjectEnabled(uID);
}

bool cResidentObject::HasBody(uint32_t uID) const
{
    return m_pEngines->GetPhysics()->HasPhysicObject(uID);
}

// Fills the first state only, and only if the body exists. Otherwise the array keeps its content,
// so the caller has to give it sensible values beforehand.
void cResidentObject::ReadBodyState(uint32_t uID, sPhysicObjectState* pStates) const
{
    if (HasBody(uID))
    {
        m_pEngines->GetPhysics()->GetPhysicObjectState(uID, pStates[0]);
    }
}

void cResidentObject::PostStepBody(uint32_t uID, lgMatrix& rSaved, float fAirFriction)
{
    if (!IsBodyEnabled(uID))
    {
        return;
    }
    // The display matrix of before this step is kept for the caller, since the next line
    // overwrites it with the simulated one. For a disabled body neither changes.
    rSaved = m_mDisplay;
    m_mDisplay = m_mMatrix;
    UpdateAtomicMatrix(0);
    DampRotation(uID, fAirFriction);
}

void cResidentObject::DampRotation(uint32_t uID, float fAirFriction)
{
    sPhysicObjectState sState;
    m_pEngines->GetPhysics()->GetPhysicObjectState(uID, sState);
    // The torque opposes the spin in proportion to it: an angular velocity of (0, 2, 0) with
    // friction 0.1 gives (0, -0.2, 0).
    m_pEngines->AddPhysicObjectTorque(uID, sState.m_vAngularVelocity * -fAirFriction);
}

void cResidentObject::AddPackedBodyStates(const sOrder* pOrder, uint32_t uOffset, uint32_t uCount)
{
    constexpr uint32_t k_HALVES = cResidentCar::k_PACKED_BODY_STATE;
    uint16_t auPacked[k_HALVES * sStampedFrame::k_STATES];
    // The order of these tests matters: the count is bounded before that many halves are copied
    // into the fixed array, and the values are examined after they have been read. One bad value
    // drops the whole order.
    if (uCount > sStampedFrame::k_STATES ||
        !ReadPayload(pOrder, uOffset, auPacked, uCount * k_HALVES * sizeof(uint16_t)) ||
        !cResidentCar::IsPackedStateFinite(auPacked, uCount * k_HALVES))
    {
        return;
    }
    sPhysicObjectState asStates[sStampedFrame::k_STATES];
    for (uint32_t i = 0; i < uCount; ++i)
    {
        cResidentCar::UnpackBodyState(auPacked + i * k_HALVES, asStates[i]);
    }
    // The stamp is the loop the order carries, which UpdateFromStampedFrames compares with the
    // local simulation loop. States beyond uCount are stored as they were constructed.
    AddStampedFrame(asStates, pOrder->GetLoop(), 0.0f, 0.0f);
}
