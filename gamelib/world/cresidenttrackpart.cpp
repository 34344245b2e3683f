/*
 * Puts an initialised flag around the generic track part: Init unpacks a creation order for the
 * generic Init, and orders that the generic part does not take are reported.
 */
#include "cresidenttrackpart.h"

#include "lcglobals.h"
#include "screationorders.h"

cResidentTrackPart::~cResidentTrackPart()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentTrackPart::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    cResidentGenericTrackPart::Close();
}

void cResidentTrackPart::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    if (!ProcessGenericOrder(pOrder))
    {
        ReportUnmanagedOrder(pOrder);
    }
}

void cResidentTrackPart::Init(cWorldControllers* pWorldControllers,
                              const sOrderTrackPartCreate& rOrder)
{
    if (m_bInit)
    {
        Close();
    }
    // These fixed strings must outlive the generic Init call, which receives the mesh and
    // collision names as pointers into them.
    const lcStringFixed<126> sName = FixedStringOf(rOrder.m_aDescriptor);
    const lcStringFixed<126> sMesh = FixedStringOf(rOrder.m_aFileName);
    const lcStringFixed<126> sCollision = FixedStringOf(rOrder.m_aCollisionMesh);
    cResidentGenericTrackPart::Init(
        pWorldControllers, lcStringAlloc(sName.GetText()), sMesh.GetText(), sCollision.GetText(),
        MatrixOf(rOrder.m_aPlacement), rOrder.m_uMayHaveTransparency != 0,
        static_cast<uint32_t>(rOrder.m_iShadowStyle), rOrder.m_uDontCastShadowOnLightMap != 0,
        rOrder.m_uCollisionMeshReceiveFX != 0, rOrder.m_fRoughness, rOrder.m_uInvert != 0, true,
        rOrder.m_uAllowDynamicLighting != 0);
    // Set only once the generic Init has returned, because ProcessOrder and Close assert this flag
    // and the destructor expects it cleared again.
    MarkInit();
}
