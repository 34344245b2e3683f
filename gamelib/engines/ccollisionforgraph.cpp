/*
 * Ties projected shadows to the collision engine: a box stands for the shadow's volume, and the
 * meshes it touches supply the triangles that receive the shadow. Create a box, place it with
 * UpdateBoxCollider, let a collision pass run, then call CollectReceiverTriangles, which reads
 * that pass's reports. Nothing is cached between calls; the box is known only by the id its
 * creator holds. Init must come first, because the collider calls go through m_pEngines.
 */
#include "ccollisionforgraph.h"

#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcidmanager.h"
#include "lgmatrix.h"
#include "lgobjectatomic.h"
#include "p3d.h"

namespace
{
// Report flags of a collider: contacts, and the mesh triangles it touched.
constexpr uint32_t k_COLLIDER_REPORTS = k_REPORT_CONTACTS | k_REPORT_TRIANGLES;

// Each mesh keeps three array entries per triangle, hence the division: meshes with 36 and 12
// entries count 12 + 4 = 16 triangles.
uint32_t MeshTriangleCount(const sCollisionObject& rObject)
{
    uint32_t uCount = 0;
    for (uint32_t i = 0; i < rObject.m_apMeshes.GetSize(); ++i)
    {
        uCount += rObject.m_apMeshes.GetData()[i]->m_aTriangles.GetSize() / 3;
    }
    return uCount;
}
} // namespace

cCollisionForGraph::~cCollisionForGraph()
{
    LC_ASSERT(m_bInit == false, "close before destroy");
}

void cCollisionForGraph::Init(cEngines* pEngines, cEngineGraph* pGraphEngine)
{
    m_pEngines = pEngines;
    m_pGraphEngine = pGraphEngine;
    m_bInit = true;
}

// Only drops the flag that the destructor checks. It destroys no collider, so whoever holds an id
// gives it back through DestroyCollider.
void cCollisionForGraph::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
}

void cCollisionForGraph::CreateBoxCollider(uint32_t& rID, bool /*bShowDebug*/)
{
    rID = m_pEngines->GetObjectIDs().GetID();
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uReportFlags = k_COLLIDER_REPORTS;
    s.m_uCategoryBits = k_COLLIDER_CATEGORY;
    // The box carries bit 30 but asks for bit 29 alone, so by these masks boxes do not look for
    // each other, only for receiving meshes.
    s.m_uCollideBits = k_RECEIVER_CATEGORY;
    s.m_uReportBits = k_RECEIVER_CATEGORY;
    m_pEngines->RegisterObject(rID, 0);
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // The unit size only gets the box made; UpdateBoxCollider sets the real lengths.
    pCollision->CreateBox(rID, s, P3d(1.0f, 1.0f, 1.0f));
    // The box-mesh collider's second routine keeps the triangles it touched.
    pCollision->SetBoxMeshMode(rID);
}

void cCollisionForGraph::UpdateBoxCollider(const P3d& rPosition, const P3d& rDirection,
                                           const P3d& rLengths, uint32_t uID, bool /*bShowDebug*/)
{
    LC_ASSERT(rLengths.x >= 0.f && rLengths.y >= 0.f && rLengths.z >= 0.f,
              "_fLengths.x>=0.f && _fLengths.y>=0.f && _fLengths.z>=0.f");
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    pCollision->SetBoxSize(uID, rLengths);
    lgMatrix mBox;
    // rPosition is the middle of the box's starting face, while the matrix holds its centre, so
    // the centre moves half the length along rDirection. From the origin along (0,0,1) with length
    // 10 the centre lies at z = 5. This needs a direction of length 1.
    mBox.SetFromDirection(rDirection, rPosition + rDirection * (rLengths.z * 0.5f));
    pCollision->SetObjectMatrix(uID, mBox);
}

void cCollisionForGraph::DestroyCollider(uint32_t& rID, bool /*bShowDebug*/)
{
    m_pEngines->DestroyObject(rID); // the collision object, then the id
    rID = 0;
}

void cCollisionForGraph::EnableCollider(uint32_t uID, bool bOn)
{
    cEngineODECollision* pCollision = m_pEngines->GetCollision();
    // An id without a collision object is ignored, and a box already in the wanted state is left
    // untouched.
    if (pCollision->HasObject(uID) && pCollision->IsObjectEnabled(uID) != bOn)
    {
        pCollision->EnableObject(uID, bOn);
    }
}

void cCollisionForGraph::GetBoundingSphere(uint32_t uID, P3d& rCenter, float& rRadius)
{
    m_pEngines->GetCollision()->GetBoundingSphere(uID, rCenter, rRadius);
}

bool cCollisionForGraph::IsCasterPart(uint32_t uObjectID, uint32_t uCasterID) const
{
    if (uObjectID == uCasterID)
    {
        return true;
    }
    // A resident's other meshes (a track part's collision mesh under its drawn one) are the
    // caster too: laid over them, its own silhouette would darken the whole piece.
    const uint32_t uOwner = uCasterID != 0 ? m_pEngines->GetObject(uCasterID) : 0;
    // Owner 0 means no owner. Without the first test, all unowned objects would count as parts of
    // an unowned caster and receive no shadow.
    return uOwner != 0 && m_pEngines->GetObject(uObjectID) == uOwner;
}

void cCollisionForGraph::CollectReceiverTriangles(uint32_t uID, lgShadowReceiver& rShadow)
{
    const cEngineODECollision* pCollision = m_pEngines->GetCollision();
    const lcArray<sCollisionReport>& rReports = pCollision->GetCollisionReports();
    for (uint32_t i = rReports.GetSize(); i-- > 0;)
    {
        const sCollisionReport& r = rReports[i];
        if (r.m_uFirstObjectID != uID && r.m_uSecondObjectID != uID)
        {
            continue;
        }
        // The box may stand on either side of a report, so the mesh is the side that is not uID.
        const uint32_t uOther =
            r.m_uFirstObjectID == uID ? r.m_uSecondObjectID : r.m_uFirstObjectID;
        if (uOther == 0 || IsCasterPart(uOther, rShadow.GetCasterID()) ||
            !pCollision->HasObject(uOther) ||
            pCollision->GetObjectType(uOther) != E_PRIMITIVES::E_PRIMITIVE_NONE)
        {
            continue;
        }
        const uint32_t uTriangles = MeshTriangleCount(pCollision->GetCollisionRecord(uOther));
        LC_ASSERT(uTriangles > 0, "NumTriangles > 0");
        // Room is asked for the whole mesh, an upper bound on what the box touched: 12 triangles
        // ask for 36 vertices. A refusal skips this mesh only, and the remaining reports still get
        // their turn.
        if (!rShadow.ReserveVertices(3 * uTriangles))
        {
            continue;
        }
        for (uint32_t t = 0; t < r.m_asTriangles.GetSize(); ++t)
        {
            rShadow.AddReceiverTriangle(r.m_asTriangles[t].m_avVertices,
                                        r.m_asTriangles[t].m_vNormal);
        }
    }
}
