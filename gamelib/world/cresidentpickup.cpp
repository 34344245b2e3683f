/*
 * Runs a marker made of a drawn mesh without collision and an immaterial trigger sphere, with a
 * looping sound when one is named. Init builds these parts from a creation order, then
 * ProcessOrder drives them until Close. The taken flag, the sphere and the visibility change
 * together in SetTaken.
 */
#include "cresidentpickup.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "lcglobals.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "sorder.h"

cResidentPickUp::~cResidentPickUp()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentPickUp::Init(cWorldControllers* pWorldControllers, const sOrderDefiCreate& rOrder)
{
    if (m_bInit)
    {
        // A second Init releases the first build, so its atomics and sounds do not pile up.
        Close();
    }
    const sComDatas sCom = RecordOf<sComDatas>(rOrder.m_aComDatas);
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc(sCom.m_sFileName.GetText()));
    m_eDefiIndex = rOrder.m_iDefi;
    sCollisionObjectSettings sSettings;
    sSettings.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    sSettings.m_bStatic = true;
    m_bTaken = false;
    m_eRole = rOrder.m_iMarkerKind;
    const lcStringFixed<126> sMesh = FixedStringOf(rOrder.m_aFileName);
    LC_ASSERT_AS(sMesh.GetLength() != 0, "sDatas.szMeshFile.GetLength()!=0");
    m_uMeshObjectID = AddMeshOf(sMesh.GetText(), rOrder.m_uMayHaveTransparency != 0,
                                rOrder.m_uAnimate != 0, sSettings)
                          ->GetObjectID();
    sCollisionObjectSettings sZone;
    sZone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    sZone.m_uCategoryBits = 0x50000000u;
    sZone.m_bStatic = true;
    m_uZoneObjectID =
        AddSphereAtomic(sZone, PointOf(rOrder.m_aValidationCenter), rOrder.m_fValidationRadius)
            ->GetObjectID();
    // Comes after both atomics, because Place pushes those that exist: without rotation, a sphere
    // centre of (0, 1, 0) and a matrix at (10, 0, 5) give (10, 1, 5).
    Place(sCom.mPosition);
    const lcStringFixed<126> sSound = FixedStringOf(rOrder.m_aSound);
    AddLoopingSound(sSound.GetText(), PointOf(rOrder.m_aSoundPosition), m_uSound);
    m_bInit = true;
}

void cResidentPickUp::Close()
{
    // This is the class's own m_bInit, which hides the base member of the same name.
    CloseKind(m_bInit);
}

void cResidentPickUp::SetTaken(bool bTaken)
{
    // Sets a given state rather than toggling, so a repeated order leaves the marker as it was.
    m_pEngines->GetCollision()->EnableObject(m_uZoneObjectID, !bTaken);
    SetVisible(!bTaken);
    m_bTaken = bTaken;
}

void cResidentPickUp::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    switch (pOrder->GetType())
    {
    case sOrderParticlesAttach::k_TYPE:
        ProcessAttachMesh(pOrder);
        break;
    case sOrderBillboardAttach::k_TYPE:
        ProcessAttachBillboard(pOrder);
        break;
    case sOrderPickUpTaken::k_TYPE:
        SetTaken(true);
        break;
    case sOrder104::k_TYPE:
        SetTaken(false);
        break;
    case sOrderSetMatrix::k_TYPE:
        ProcessSetMatrix(pOrder);
        break;
    default:
        ReportUnmanagedOrder(pOrder);
        break;
    }
}
