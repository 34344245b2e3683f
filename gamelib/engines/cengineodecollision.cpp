#include "cengineodecollision.h"

#include <cfloat>

#include "cengines.h"
#include "cgraphengine.h"
#include "lcglobals.h"
#include "lcmaths.h"

sCollisionObjectSettings::sCollisionObjectSettings()
    : m_eCollisionType(E_COLLISION_TYPES::E_COLLISION_TYPE_NONE), m_uReportFlags(0),
      m_uCategoryBits(0), m_uCollideBits(0), m_uReportBits(0), m_fFriction(0.0f),
      m_fSlipPercent(0.0f), m_fUnused(0.0f), m_fSlipFactor(0.0f), m_fBounce(0.0f),
      m_fSecondBounce(-FLT_MAX), m_fSoftERP(-FLT_MAX), m_fSoftCFM(-FLT_MAX), m_bStatic(false),
      m_uMaxContacts(8)
{
}

cEngineODECollision::~cEngineODECollision()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
    ClearReports();
    m_asReports.FreeAll();
    m_asCollisionObjects.FreeAll();
}

void cEngineODECollision::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_bInit = true;
}

void cEngineODECollision::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    ClearReports();
    m_asCollisionObjects.FreeAll();
}

cEngineODECollision::sCollisionObject*
cEngineODECollision::Create(uint32_t uID, const sCollisionObjectSettings& rSettings,
                            uint32_t ePrimitive, float fRadius)
{
    LC_ASSERT(uID != 0, "_ObjectID.Exist()");
    if (uID == 0)
    {
        return nullptr;
    }
    m_asCollisionObjects.EnsureIndex(uID);
    sCollisionObject& r = m_asCollisionObjects[uID];
    r.m_uObjID = uID;
    r.m_ePrimitive = ePrimitive;
    r.m_sSettings = rSettings;
    r.m_mMatrix.SetIdentity();
    r.m_vSphereCentre = P3d(0.0f, 0.0f, 0.0f);
    r.m_fSphereRadius = fRadius;
    r.m_fRayLength = 0.0f;
    r.m_bEnabled = true;
    return &r;
}

cEngineODECollision::sCollisionObject* cEngineODECollision::Find(uint32_t uID)
{
    if (uID == 0 || uID >= m_asCollisionObjects.GetSize() ||
        m_asCollisionObjects[uID].m_uObjID != uID)
    {
        return nullptr;
    }
    return &m_asCollisionObjects[uID];
}

const cEngineODECollision::sCollisionObject* cEngineODECollision::Find(uint32_t uID) const
{
    return const_cast<cEngineODECollision*>(this)->Find(uID);
}

void cEngineODECollision::CreateRay(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                    bool bFirst, bool bSecond, bool bThird, float fLength)
{
    (void)bFirst;
    (void)bSecond;
    (void)bThird;
    sCollisionObject* p = Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_RAY, fLength);
    if (p != nullptr)
    {
        p->m_fRayLength = fLength;
    }
}

void cEngineODECollision::CreatePlane(uint32_t uID, const sCollisionObjectSettings& rSettings)
{
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_PLANE, FLT_MAX);
}

void cEngineODECollision::CreateBox(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                    const P3d& rLengths)
{
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_BOX, 0.5f * lcMaths::fNorme(rLengths));
}

void cEngineODECollision::CreateSphere(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                       float fRadius)
{
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_SPHERE, fRadius);
}

void cEngineODECollision::CreateCapsule(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                        float fRadius, float fLength)
{
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_CAPSULE, fRadius + 0.5f * fLength);
}

void cEngineODECollision::CreateCylinder(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                         float fRadius, float fLength)
{
    LC_ERROR("Cylinders are not supported yet. Use capsules if possible");
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_CYLINDER, fRadius + 0.5f * fLength);
}

void cEngineODECollision::CreateMesh(uint32_t uID, const sCollisionObjectSettings& rSettings,
                                     const char* pFile, const char* pObject, bool bShown)
{
    (void)pFile;
    (void)pObject;
    Create(uID, rSettings, E_PRIMITIVES::E_PRIMITIVE_NONE, 1.0f);
    if (m_pEngines != nullptr && m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->CreateObject(uID, bShown);
    }
}

void cEngineODECollision::CreateDummy(uint32_t uID)
{
    Create(uID, sCollisionObjectSettings(), E_PRIMITIVES::E_PRIMITIVE_DUMMY, 0.0f);
}

void cEngineODECollision::CreateDummyWithObject(uint32_t uID)
{
    CreateDummy(uID);
    if (m_pEngines != nullptr && m_pEngines->GetGraph() != nullptr)
    {
        m_pEngines->GetGraph()->CreateObject(uID, true);
    }
}

void cEngineODECollision::CreateDummyWithNamedObject(uint32_t uID,
                                                     const sLensFlareDatas& rLensFlare)
{
    (void)rLensFlare;
    CreateDummyWithObject(uID);
}

void cEngineODECollision::DestroyObject(uint32_t uID)
{
    sCollisionObject* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    p->m_uObjID = 0;
    EnableObject(uID, false);
}

void cEngineODECollision::SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix)
{
    sCollisionObject* p = Find(uID);
    LC_ASSERT(p != nullptr, "collision object not found");
    if (p != nullptr)
    {
        p->m_mMatrix = rMatrix;
    }
}

void cEngineODECollision::GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const
{
    const sCollisionObject* p = Find(uID);
    LC_ASSERT(p != nullptr, "collision object not found");
    if (p != nullptr)
    {
        rOut = p->m_mMatrix;
    }
}

E_PRIMITIVES cEngineODECollision::GetObjectType(uint32_t uID) const
{
    const sCollisionObject* p = Find(uID);
    return E_PRIMITIVES(p != nullptr ? static_cast<int32_t>(p->m_ePrimitive) : 0);
}

bool cEngineODECollision::HasObject(uint32_t uID) const
{
    return Find(uID) != nullptr;
}

void cEngineODECollision::GetBoundingSphere(uint32_t uID, P3d& rCentre, float& rRadius) const
{
    const sCollisionObject* p = Find(uID);
    if (p == nullptr || p->m_ePrimitive == E_PRIMITIVES::E_PRIMITIVE_DUMMY)
    {
        LC_ERROR("No bounding sphere for dummy objects");
        return;
    }
    rCentre = p->m_vSphereCentre;
    rRadius = p->m_fSphereRadius;
}

const sCollisionObjectSettings& cEngineODECollision::GetCollisionObjectSettings(uint32_t uID) const
{
    const sCollisionObject* p = Find(uID);
    LC_ASSERT(p != nullptr, "collision object not found");
    return p != nullptr ? p->m_sSettings : m_asCollisionObjects[0].m_sSettings;
}

void cEngineODECollision::SetObjectSettings(uint32_t uID, const sCollisionObjectSettings& rSettings)
{
    sCollisionObject* p = Find(uID);
    if (p != nullptr)
    {
        p->m_sSettings = rSettings;
    }
}

void cEngineODECollision::SetStatic(uint32_t uID, bool bStatic)
{
    sCollisionObject* p = Find(uID);
    if (p != nullptr)
    {
        p->m_sSettings.m_bStatic = bStatic;
    }
}

void cEngineODECollision::EnableObject(uint32_t uID, bool bEnabled)
{
    sCollisionObject* p = Find(uID);
    if (p != nullptr)
    {
        p->m_bEnabled = bEnabled;
    }
    if (bEnabled)
    {
        return;
    }
    for (uint32_t i = 0; i < m_asReports.GetSize(); ++i)
    {
        sCollisionReport& r = m_asReports[i];
        r.m_uFirstObjectID = r.m_uFirstObjectID == uID ? 0 : r.m_uFirstObjectID;
        r.m_uSecondObjectID = r.m_uSecondObjectID == uID ? 0 : r.m_uSecondObjectID;
    }
}

bool cEngineODECollision::IsObjectEnabled(uint32_t uID) const
{
    const sCollisionObject* p = Find(uID);
    return p != nullptr && p->m_bEnabled;
}

void cEngineODECollision::SetRayLength(uint32_t uID, float fLength)
{
    sCollisionObject* p = Find(uID);
    if (p != nullptr)
    {
        p->m_fRayLength = fLength;
    }
}

float cEngineODECollision::GetRayLength(uint32_t uID) const
{
    const sCollisionObject* p = Find(uID);
    return p != nullptr ? p->m_fRayLength : 0.0f;
}

void cEngineODECollision::ComputeCollisions()
{
    ClearReports();
}

void cEngineODECollision::ClearReports()
{
    for (uint32_t i = m_asReports.GetSize(); i > 0; --i)
    {
        m_asReports[i - 1].m_asContactPoints.FreeAll();
    }
    m_asReports.RemoveAll();
}
