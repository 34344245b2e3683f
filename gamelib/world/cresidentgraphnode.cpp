/*
 * Places a road graph node in the world and gives it a debug mesh on demand. Init just positions
 * the node; a debug-shape order leads to ShowDebugMesh, which builds the mesh on the first request
 * to show it and afterwards switches that same mesh on or off.
 */
#include "cresidentgraphnode.h"

#include <cfloat>

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "sorder.h"

cResidentGraphNode::~cResidentGraphNode()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentGraphNode::Init(cWorldControllers* pWorldControllers, const P3d& rPosition)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc("Graph node"));
    // Zero means that no mesh has been made, so after a new Init the first show builds one instead
    // of switching an old id.
    m_uDebugMeshObjectID = 0;
    lgMatrix mMatrix;
    mMatrix.SetPosition(rPosition);
    Place(mMatrix);
    m_bInit = true;
}

void cResidentGraphNode::Close()
{
    CloseKind(m_bInit);
}

void cResidentGraphNode::ShowDebugMesh(bool bShow)
{
    if (m_uDebugMeshObjectID != 0)
    {
        // Drawing and collision are switched together, so a hidden node has its collision object
        // disabled too.
        m_pEngines->SetGraphObjectVisible(m_uDebugMeshObjectID, bShow);
        m_pEngines->GetCollision()->EnableObject(m_uDebugMeshObjectID, bShow);
        return;
    }
    if (!bShow)
    {
        return;
    }
    sCollisionObjectSettings sSettings;
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sSettings.m_bStatic = true;
    sSettings.m_uCategoryBits = 0x10000000u;
    cAtomicObject* pAtomic = NewAtomic(false, false);
    pAtomic->CreateMesh(sSettings, "geometry/node.ldo", "", true, true, nullptr, 0, true, false,
                        FLT_MAX);
    m_uDebugMeshObjectID = pAtomic->GetObjectID();
    // The new atomic is the last in the list, and it did not exist when Init placed the node, so
    // its matrices are brought up to date here.
    UpdateCollisionMatrix(GetAtomicCount() - 1);
    UpdateAtomicMatrix(GetAtomicCount() - 1);
}

void cResidentGraphNode::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    case sOrderDebugShape::k_TYPE:
        if (const sOrderDebugShape* pShape = OrderAs<sOrderDebugShape>(pOrder))
        {
            ShowDebugMesh(pShape->m_uShown != 0);
        }
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
