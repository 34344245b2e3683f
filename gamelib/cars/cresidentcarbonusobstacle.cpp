/*
 * Builds a row of up to five solid bodies behind the launcher and then lets the physics engine
 * move them. Init creates a mesh atom and a collision atom for each object, gives the collision
 * atom a body and pushes it backwards. EndStep reads the bodies back and rewrites the atoms' local
 * matrices against m_mMatrix, so the atoms follow the simulation. Once the bonus is dying that
 * link is cut, and lowering m_mMatrix sinks the whole row. Close must follow Init, because it
 * takes the bodies out of the simulation.
 */
#include "cresidentcarbonusobstacle.h"

#include <algorithm>

#include "catomicobject.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sorder.h"

namespace
{
// Negative, so the force points out of the launcher's back: with a forward axis of (0, 0, 1) a
// body gets (0, 0, -1000).
constexpr float k_PUSH = -1000.0f;   // times the launcher's forward axis
constexpr uint32_t k_NET_STATES = 3; // bodies carried by order 115

const sCarBonusObstacle& ObstacleData(const cEngines* pEngines)
{
    return pEngines->GetDataBank()->m_sCarBonusData.m_sCarBonusObstacle;
}

// AddObject branches on the same three shapes and takes the capsule in its final else without a
// test, so a shape added here needs its own branch there.
bool IsSupported(int32_t ePrimitive)
{
    return ePrimitive == E_PRIMITIVES::E_PRIMITIVE_SPHERE ||
           ePrimitive == E_PRIMITIVES::E_PRIMITIVE_BOX ||
           ePrimitive == E_PRIMITIVES::E_PRIMITIVE_CAPSULE;
}
} // namespace

cResidentCarBonusObstacle::~cResidentCarBonusObstacle()
{
    LC_ASSERT(m_bObstacleInit == false, "close before destroy");
}

void cResidentCarBonusObstacle::Init(cWorldControllers* pWorldControllers,
                                     cResidentController* pResidents, uint32_t uLauncherID,
                                     int32_t ePlayer)
{
    // The old bodies must leave the physics engine before RemoveAll below forgets which atoms they
    // belong to.
    if (m_bObstacleInit)
    {
        Close();
    }
    // Set before InitBonus can fail, so that the Close that follows a failed Init still passes its
    // assertion.
    m_bObstacleInit = true;
    m_tDyingStart = k_LOWEST_TIME;
    m_asObjects.RemoveAll();
    // On failure the array stays empty, and the loops over it in the step and state methods do
    // nothing.
    if (!InitBonus(pWorldControllers, pResidents, uLauncherID, ePlayer, false))
    {
        return;
    }
    const sCarBonusObstacle& r = ObstacleData(m_pEngines);
    // A negative count becomes 0 before the cast, which would otherwise turn -1 into 4294967295. A
    // count of 7 is reported and cut to 5.
    uint32_t uCount = static_cast<uint32_t>(std::max(0, r.NumObjects));
    if (uCount > k_MAX_OBJECTS)
    {
        LC_ERROR("obstacle NumObjects %u above %u", uCount, k_MAX_OBJECTS);
        uCount = k_MAX_OBJECTS;
    }
    const cResident* pLauncher = FindResident(uLauncherID);
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (!AddObject(i, *pLauncher))
        {
            break; // every object shares the primitive: none can be built
        }
    }
    lgMatrix mLaunch;
    GetLaunchMatrix(mLaunch);
    Place(mLaunch);
    // Seeds the saved matrix, so that an UpdateObjects running before any PreStep does not bring
    // back the placement of an earlier life.
    m_mPreviousDisplay = m_mDisplay;
}

// Sizes the collision shape from the bounds of the loaded mesh, so the mesh atom has to come
// first. An unsupported shape is refused before anything is created, which leaves nothing to undo.
bool cResidentCarBonusObstacle::AddObject(uint32_t uIndex, const cResident& rLauncher)
{
    const sCarBonusObstacle& r = ObstacleData(m_pEngines);
    const int32_t ePrimitive = r.ColPrimitiveType.Get();
    if (!IsSupported(ePrimitive))
    {
        LC_ERROR("Unsupported obstacle primitive");
        return false;
    }
    lgMatrix mObject;
    // The row runs backwards in the bonus's own axes, one unit apart: object 0 lies at z = -4 and
    // object 4 at z = -8.
    mObject.SetPosition(P3d(0.0f, 0.0f, -4.0f - static_cast<float>(uIndex)));
    sObstacleObject o;
    sCollisionObjectSettings sNone;
    o.m_pMesh = AddMeshOf(r.m_BonusMeshFileName.GetText(), false, r.m_bBonusAnimate, sNone);
    o.m_pMesh->m_mRelativePosition = mObject;
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    // cResidentCar::OnCollision tests this category bit and leaves such objects out of its side
    // contact.
    s.m_uCategoryBits = 4;
    s.m_uCollideBits = 7;
    s.m_uReportBits = 4;
    s.m_fFriction = r.Friction;
    s.m_fBounce = r.Bounce;
    sPhysicObjectSettings sBody;
    sBody.m_fMass = r.Mass;
    sBody.m_eAutoDisableMode = 1;
    sBody.m_bWakeOnForce = true;
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    const uint32_t uMesh = o.m_pMesh->GetObjectID();
    o.m_pCollision = NewAtomic(false, false);
    P3d c, l;
    pCollision->GetBoundingBox(uMesh, c, l);
    if (ePrimitive == E_PRIMITIVES::E_PRIMITIVE_SPHERE)
    {
        float fRadius = 0.0f;
        // Overwrites c, so the sphere is centred on the bounding sphere and not on the box
        // measured above.
        pCollision->GetBoundingSphere(uMesh, c, fRadius);
        o.m_pCollision->CreateCollisionSphere(s, c, fRadius);
        sBody.m_mInertia = cEngineODEPhysics::GetSphereInertia(r.Mass, fRadius);
    }
    else if (ePrimitive == E_PRIMITIVES::E_PRIMITIVE_BOX)
    {
        o.m_pCollision->CreateCollisionBox(s, c, l);
        sBody.m_mInertia = cEngineODEPhysics::GetBoxInertia(l, r.Mass);
    }
    else
    {
        // The mesh's x length is the long axis and includes both round ends. Lengths (4, 1, 1.6)
        // give a radius of 0.8 and a straight part of 4 - 1.6 = 2.4. The lower bounds keep both
        // values positive for a thin mesh or one shorter than it is wide.
        const float fRadius = std::max(0.5f, std::max(l.y, l.z) * 0.5f);
        const float fLength = std::max(0.01f, l.x - 2.0f * fRadius);
        o.m_pCollision->CreateCollisionCapsule(s, c, fRadius, fLength);
        sBody.m_mInertia =
            cEngineODEPhysics::GetBoxInertia(P3d(2.0f * fRadius, l.z, 2.0f * fRadius), r.Mass);
        // The capsule's axis along the mesh's x axis.
        o.m_pCollision->m_mRelativePosition.SetRow(0, P3d(0.0f, 0.0f, -1.0f));
        // The capsule's local z now points along the mesh's x and its local x along -z. The y row
        // is untouched, so the rows still form a proper rotation.
        o.m_pCollision->m_mRelativePosition.SetRow(2, P3d(1.0f, 0.0f, 0.0f));
        // Taken before the place in the row is multiplied in, so it undoes the capsule's turn
        // alone. UpdateObjects uses it to get the mesh's matrix from the turned capsule's.
        o.m_pCollision->m_mRelativePosition.Invert(o.m_mMeshOffset);
    }
    const uint32_t uID = o.m_pCollision->GetObjectID();
    m_pEngines->GetPhysics()->AddPhysicObject(uID, sBody);
    o.m_pCollision->m_mRelativePosition = o.m_pCollision->m_mRelativePosition * mObject;
    o.m_mCollisionLocal = o.m_pCollision->m_mRelativePosition;
    // Stored only after its body was added, since Close expects to find a body for each entry.
    m_asObjects.Add(o);
    m_pEngines->AddPhysicObjectForce(uID, rLauncher.GetMatrix().GetRow(2) * k_PUSH);
    return true;
}

// The body ids are read from the atoms, so the bodies go first and CloseBonus comes last. The
// array holds borrowed pointers, and emptying it frees no atom.
void cResidentCarBonusObstacle::Close()
{
    LC_ASSERT(m_bObstacleInit, "init before close");
    m_bObstacleInit = false;
    for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
    {
        const uint32_t uID = m_asObjects[i].m_pCollision->GetObjectID();
        // A missing body is reported and the loop goes on, so one lost body does not leave the
        // others in the simulation.
        if (HasBody(uID))
        {
            m_pEngines->GetPhysics()->RemovePhysicObject(uID);
        }
        else
        {
            LC_ERROR("physic object not found : unable to remove it");
        }
    }
    m_asObjects.RemoveAll();
    CloseBonus();
}

uint32_t cResidentCarBonusObstacle::GetCollisionID(uint32_t uIndex) const
{
    return uIndex < m_asObjects.GetSize() ? m_asObjects[uIndex].m_pCollision->GetObjectID() : 0;
}

// No size is passed: the caller's array must hold GetObjectCount() states, at most k_MAX_OBJECTS.
void cResidentCarBonusObstacle::GetPhysicState(sPhysicObjectState* pStates)
{
    for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
    {
        m_pEngines->GetPhysics()->GetPhysicObjectState(GetCollisionID(i), pStates[i]);
    }
}

// Init caps the object count at k_MAX_OBJECTS, which keeps the index inside the frame's states.
void cResidentCarBonusObstacle::SetPhysicState(const sStampedFrame& rFrame)
{
    for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
    {
        m_pEngines->SetPhysicObjectState(GetCollisionID(i), rFrame.m_asStates[i]);
    }
}

// One enabled body is enough for true. A missing body is reported and counts as not enabled, and
// an obstacle without objects gives false.
bool cResidentCarBonusObstacle::IsPhysicEnabled() const
{
    for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
    {
        if (!HasBody(GetCollisionID(i)))
        {
            LC_ERROR("physic object not found");
        }
        else if (IsBodyEnabled(GetCollisionID(i)))
        {
            return true;
        }
    }
    return false;
}

void cResidentCarBonusObstacle::PreStep()
{
    // Must be saved before the next line overwrites it: UpdateObjects puts this value back at the
    // end of the step.
    m_mPreviousDisplay = m_mDisplay;
    m_mDisplay = m_mMatrix;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
}

// Only rotation is damped.
void cResidentCarBonusObstacle::PostPhysics()
{
    const float fAirFriction = ObstacleData(m_pEngines).AirFriction;
    for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
    {
        if (IsBodyEnabled(GetCollisionID(i)))
        {
            DampRotation(GetCollisionID(i), fAirFriction);
        }
    }
}

void cResidentCarBonusObstacle::EndStep()
{
    UpdateObjects();
    UpdateFromStampedFrames();
}

bool cResidentCarBonusObstacle::ProcessOwnOrder(const sOrder* pOrder)
{
    if (pOrder->GetType() != sOrder115::k_TYPE)
    {
        return false;
    }
    AddPackedBodyStates(pOrder, 8, k_NET_STATES);
    return true;
}

// Runs in three phases: the first call stamps the time and switches the bodies off, later calls
// lower the row, and the first call at least one second after the stamp reports the bonus dead.
void cResidentCarBonusObstacle::DyingStep()
{
    // k_LOWEST_TIME is negative and stands for "not started yet"; it is put back once the bonus is
    // dead.
    if (m_tDyingStart < 0.0)
    {
        m_tDyingStart = Now();
        for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
        {
            m_pEngines->GetCollision()->EnableObject(GetCollisionID(i), false);
            m_pEngines->SetPhysicObjectEnabled(GetCollisionID(i), false);
        }
        return;
    }
    if (Now() - m_tDyingStart >= 1.0)
    {
        m_eLifeStatus = E_CARBONUS_STATUS_DEAD;
        m_tDyingStart = k_LOWEST_TIME;
        return;
    }
    // Sinks one unit per second.
    m_mMatrix.SetPosition(m_mMatrix.GetPosition() - P3d(0.0f, static_cast<float>(StepPeriod()), 0.0f));
    UpdateCollisionMatrix(0);
}

// Expresses each body's world matrix relative to m_mMatrix, so that local times m_mMatrix gives
// the world matrix again. With an unrotated bonus at (10, 0, 0) and a body at (13, 1, 0), the
// local position is (3, 1, 0).
void cResidentCarBonusObstacle::UpdateObjects()
{
    // Outside the living state the local matrices stay frozen, so the atoms go down with m_mMatrix
    // in DyingStep.
    if (m_eLifeStatus == E_CARBONUS_STATUS_LIVING)
    {
        lgMatrix mInverse;
        m_mMatrix.Invert(mInverse);
        for (uint32_t i = 0; i < m_asObjects.GetSize(); ++i)
        {
            sObstacleObject& o = m_asObjects[i];
            lgMatrix mWorld;
            m_pEngines->GetCollision()->GetObjectMatrix(o.m_pCollision->GetObjectID(), mWorld);
            o.m_pCollision->m_mRelativePosition = mWorld * mInverse;
            o.m_pMesh->m_mRelativePosition = o.m_mMeshOffset * o.m_pCollision->m_mRelativePosition;
        }
    }
    // Ends the temporary display placement that PreStep set for the length of the step.
    m_mDisplay = m_mPreviousDisplay;
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
}
