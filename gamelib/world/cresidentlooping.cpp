/*
 * Builds a track part that also carries an immaterial box, the loop trigger, and keeps the
 * trigger's object id with a force factor and a sound byte for others to read. The order form of
 * Init unpacks the record and hands it to the long form, which lets the generic track part build
 * itself before the trigger is added to it. Close goes through the base and has to run before the
 * destructor.
 */
#include "cresidentlooping.h"

#include "catomicobject.h"
#include "cengineodecollision.h"
#include "lcglobals.h"
#include "screationorders.h"

cResidentLooping::~cResidentLooping()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentLooping::Init(cWorldControllers* pWorldControllers, const lcStringAlloc& rName,
                            const char* pMeshFile, const char* pCollisionMeshFile,
                            const lgMatrix& rPlacement, const P3d& rBoxDown, const P3d& rBoxUp,
                            bool bTransparency, uint32_t uShadowStyle, bool bLightmapShadow,
                            bool bCollisionMeshReceiveFX, float fRoughness, float fLoopForceFactor,
                            uint8_t uPlaySound, bool bInverted)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentGenericTrackPart::Init(pWorldControllers, rName, pMeshFile, pCollisionMeshFile,
                                    rPlacement, bTransparency, uShadowStyle, bLightmapShadow,
                                    bCollisionMeshReceiveFX, fRoughness, bInverted, true, false);
    m_fLoopForceFactor = fLoopForceFactor;
    sCollisionObjectSettings sTrigger;
    sTrigger.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    // This is 0x40000000, the same category bit that AddAnimationBox gives its box.
    sTrigger.m_uCategoryBits = 1u << 30;
    m_uLoopTriggerID = AddBoxAtomic(sTrigger, rBoxDown, rBoxUp)->GetObjectID();
    m_uPlaySound = uPlaySound;
    // The box joins after the base Init, so the matrix is marked changed to make the next call
    // push all the atomics; otherwise it would push number 0 alone.
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    UpdateAtomicMatrix(0);
    m_bInit = true;
}

void cResidentLooping::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    cResidentGenericTrackPart::Close();
}

void cResidentLooping::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (!ProcessGenericOrder(pOrder))
    {
        ReportUnmanagedOrder(pOrder);
    }
}

void cResidentLooping::Init(cWorldControllers* pWorldControllers, const sOrderLoopingCreate& rOrder)
{
    // Named locals keep the texts alive while the raw pointers from GetText are in use below.
    const lcStringFixed<126> sName = FixedStringOf(rOrder.m_aDescriptor);
    const lcStringFixed<126> sMesh = FixedStringOf(rOrder.m_aFileName);
    const lcStringFixed<126> sCollision = FixedStringOf(rOrder.m_aCollisionMesh);
    Init(pWorldControllers, lcStringAlloc(sName.GetText()), sMesh.GetText(), sCollision.GetText(),
         MatrixOf(rOrder.m_aPlacement), PointOf(rOrder.m_aSpecialBoxDown),
         PointOf(rOrder.m_aSpecialBoxUp), rOrder.m_uMayHaveTransparency != 0,
         static_cast<uint32_t>(rOrder.m_iShadowStyle), rOrder.m_uDontCastShadowOnLightMap != 0,
         rOrder.m_uCollisionMeshReceiveFX != 0, rOrder.m_fRoughness, rOrder.m_fLoopForceFactor,
         rOrder.m_uPlaySound, rOrder.m_uInvert != 0);
}
