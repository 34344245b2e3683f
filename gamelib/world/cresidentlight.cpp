/*
 * Keeps a light of the world in step with the managers that render it and answers how strongly it
 * lights a point. Init registers the light, adds it to the light manager, adds a projector for
 * projective methods and creates an immaterial sphere; SetPositionDirection then places them. When
 * the settings name a resident to follow, the given placement becomes that resident's anchor
 * offset, and UpdateLight reads the world placement back from the anchor. Close undoes these steps
 * using the same ids and lighting method. The render managers may be absent, so their pointers are
 * tested before use.
 */
#include "cresidentlight.h"

#include <cmath>

#include "catomicobject.h"
#include "cenginegraph.h"
#include "cshadowmanager.h"
#include "cshadowprojlight.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cresidentcontroller.h"
#include "cresidentobject.h"
#include "cworldcontrollers.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgdevice.h"
#include "lglightmanager.h"
#include "lgshapemanager.h"
#include "lcmaths.h"
#include "screationorders.h"
#include "sorder.h"

namespace
{
// Rows third axis, side, forward, then the position.
lgMatrix LightMatrix(const P3d& rPosition, const P3d& rDirection)
{
    // The row order is relied on elsewhere: FollowAttachment and ProcessOrder take the direction
    // from row 2 and ProcessOrder the position from row 3.
    P3d vForward, vThird, vSide;
    lcMaths::BuildBasis(rDirection, vForward, vThird, vSide);
    lgMatrix m;
    m.SetRow(0, vThird);
    m.SetRow(1, vSide);
    m.SetRow(2, vForward);
    m.SetRow(3, rPosition);
    return m;
}

bool IsProjective(int32_t iMethod)
{
    return iMethod == E_LIGHTINGMETHOD_PROJECTIVE_LIGHT ||
           iMethod == E_LIGHTINGMETHOD_PROJECTIVE_PICTURE;
}
} // namespace

cResidentLight::~cResidentLight()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentLight::Init(cWorldControllers* pWorldControllers, cResidentController* pResidentTable,
                          const sOrderLightCreate& rOrder)
{
    const lcStringFixed<126> sName = cResidentObject::FixedStringOf(rOrder.m_aDescriptor);
    // The order's raw fields are unpacked here and the other Init does the work, so both ways of
    // creating a light share one path.
    Init(pWorldControllers, pResidentTable, lcStringAlloc(sName.GetText()),
         cResidentObject::PointOf(rOrder.m_aPosition),
         cResidentObject::PointOf(rOrder.m_aDirection),
         cResidentObject::RecordOf<sLightSettings>(rOrder.m_aLight));
}

void cResidentLight::Init(cWorldControllers* pWorldControllers, cResidentController* pResidentTable,
                          const lcStringAlloc& rName, const P3d& rPosition, const P3d& rDirection,
                          const sLightSettings& rSettings)
{
    if (m_bInit)
    {
        Close();
    }
    m_pWorldControllers = pWorldControllers;
    m_pResidentTable = pResidentTable;
    m_sLightSettings = rSettings;
    if (!rName.IsEmpty())
    {
        m_sName.Assign(rName);
        // The name may come from a temporary, as in the Init above, so the light needs its own
        // copy of the text to keep using it after the call.
        m_sName.MakeOwned();
    }
    // RemoveLight in Close is given the method from the settings again, so the method must not
    // change while the light is registered.
    m_pWorldControllers->RegisterLight(m_uResidentID, m_sLightSettings.m_eLightingMethod);
    m_uGraphLightID = m_pEngines->GetLightIDs().GetID();
    const int32_t iGraphLight = static_cast<int32_t>(m_uGraphLightID);
    // Without a render device (servers, tools, tests) the light lives in the world alone.
    if (g_pLightManager != nullptr)
    {
        g_pLightManager->AddLight(iGraphLight, m_sLightSettings);
    }
    if (IsProjective(m_sLightSettings.m_eLightingMethod) && g_pShadowManager != nullptr &&
        g_pShadowManager->IsInit())
    {
        g_pShadowManager->AddProjLight(iGraphLight, m_sLightSettings, nullptr);
    }
    m_bDummyShown = false;
    // This id serves twice: for the collision sphere and, once ShowDummy has run, for the debug
    // shape.
    m_uSphereID = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(m_uSphereID, m_uResidentID);
    sCollisionObjectSettings s;
    s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
    s.m_uCategoryBits = 0x10000000u;
    s.m_bStatic = true;
    m_pEngines->GetCollision()->CreateSphere(m_uSphereID, s, k_SPHERE_RADIUS);
    // This has to follow the creation of the light and the sphere, since it places both through
    // their ids.
    SetPositionDirection(rPosition, rDirection);
    if (m_sLightSettings.m_bLightAnimate && g_pLightManager != nullptr && !m_sName.IsEmpty())
    {
        g_pLightManager->SetLightAnimation(iGraphLight, m_sName);
    }
    m_bInit = true;
}

void cResidentLight::SetPositionDirection(const P3d& rPosition, const P3d& rDirection)
{
    m_Position = rPosition;
    m_Direction = rDirection;
    LC_ASSERT_AS(lcMaths::fNorme(rDirection) > 0.f, "lcMaths::fNorme(_fDirection)>0.f");
    if (m_sLightSettings.m_eLightShape != k_SHAPE_AMBIENT && g_pLightManager != nullptr)
    {
        g_pLightManager->SetLightPlacement(static_cast<int32_t>(m_uGraphLightID), rPosition,
                                           rDirection);
    }
    const lgMatrix m = LightMatrix(rPosition, rDirection);
    // Despite its name this field holds the id of the resident to follow, with 0 for none.
    const uint32_t uAttached = m_sLightSettings.m_uUnused;
    if (uAttached != 0)
    {
        m_uAttached = uAttached;
        cResidentObject* pOwner =
            dynamic_cast<cResidentObject*>(m_pResidentTable->GetResident(uAttached));
        cAtomicObject* pAnchor =
            pOwner != nullptr ? pOwner->GetAtomic(pOwner->GetLightAnchor()) : nullptr;
        if (pAnchor != nullptr) // an owner never initialised has no anchor to move
        {
            // For an attached light the given placement is relative to the owner: a position of
            // (0, 2, 0) means two units along the anchor's parent axis, not a world height.
            // FollowAttachment later replaces m_Position with the world value.
            pAnchor->m_mRelativePosition = m;
        }
    }
    m_pEngines->GetCollision()->SetObjectMatrix(m_uSphereID, m);
}

void cResidentLight::UpdateLight()
{
    const int32_t iMethod = m_sLightSettings.m_eLightingMethod;
    LC_ASSERT_AS(iMethod == 1 || iMethod == 2 || iMethod == 4,
                 "(m_sLightSettings.m_eLightingMethod == E_LIGHTINGMETHOD_DYNAMIC) "
                 "||(m_sLightSettings.m_eLightingMethod == E_LIGHTINGMETHOD_PROJECTIVE_LIGHT) "
                 "||(m_sLightSettings.m_eLightingMethod == E_LIGHTINGMETHOD_PROJECTIVE_PICTURE)");
    // Following comes first so that the shadow caster below receives this update's position and
    // not the previous one.
    FollowAttachment();
    const int32_t iGraphLight = static_cast<int32_t>(m_uGraphLightID);
    if (IsProjective(iMethod))
    {
        LC_ASSERT_AS(std::isfinite(m_Position.x), "_finite(m_Position.x)");
        LC_ASSERT_AS(std::isfinite(m_Position.y), "_finite(m_Position.y)");
        LC_ASSERT_AS(std::isfinite(m_Position.z), "_finite(m_Position.z)");
        m_pEngines->SetShadowCasterPosition(iGraphLight, m_Position);
    }
    if (m_sLightSettings.m_bLightAnimate && g_pLightManager != nullptr &&
        m_pEngines->GetGraph() != nullptr)
    {
        g_pLightManager->AnimateLight(iGraphLight, static_cast<float>(m_pEngines->GetGraph()->GetLastFrameDuration()));
    }
}

void cResidentLight::FollowAttachment()
{
    if (m_uAttached == 0)
    {
        return;
    }
    LC_ASSERT_AS(m_sLightSettings.m_eLightShape != k_SHAPE_AMBIENT,
                 "m_sLightSettings.m_eLightShape != E_LIGHTSHAPE_AMBIENT",
                 "an ambiant light is attached to an object");
    cResidentObject* pOwner =
        dynamic_cast<cResidentObject*>(m_pResidentTable->GetResident(m_uAttached));
    if (pOwner == nullptr)
    {
        return; // the resident it followed is gone; the light keeps its last place
    }
    const cAtomicObject* pAnchor = pOwner->GetAtomic(pOwner->GetLightAnchor());
    if (pAnchor == nullptr)
    {
        return; // an owner never initialised: nothing to follow yet
    }
    // The anchor's world matrix is refreshed before it is read; otherwise the light could trail
    // behind an owner that has just moved.
    pOwner->UpdateAtomicMatrix(pOwner->GetLightAnchor());
    const lgMatrix& rWorld = pAnchor->m_mWorld;
    m_Position = rWorld.GetPosition();
    LC_ASSERT_AS(std::isfinite(m_Position.x), "_finite(m_Position.x)");
    LC_ASSERT_AS(std::isfinite(m_Position.y), "_finite(m_Position.y)");
    LC_ASSERT_AS(std::isfinite(m_Position.z), "_finite(m_Position.z)");
    m_Direction = rWorld.GetRow(2);
    if (g_pLightManager != nullptr)
    {
        g_pLightManager->SetLightPlacement(static_cast<int32_t>(m_uGraphLightID), m_Position,
                                           m_Direction);
    }
}

float cResidentLight::IntensityAt(const P3d& rPoint) const
{
    const uint8_t* pColor = reinterpret_cast<const uint8_t*>(&m_sLightSettings.m_uColor);
    // The mean of the three colour bytes is the full strength, from 0 to 255: bytes 30, 60 and 90
    // give 60.
    const float m = (pColor[0] + pColor[1] + pColor[2]) / 3.0f;
    const float d = lcMaths::fNorme(rPoint - m_Position);
    const float r = m_sLightSettings.m_fRadius;
    if (m_sLightSettings.m_bDontCastShadow)
    {
        return 0.0f;
    }
    switch (m_sLightSettings.m_eLightShape)
    {
    // Shape 0 gives full strength at any distance; neither the radius nor the box lengths are
    // looked at.
    case 0:
        return m;
    case k_SHAPE_POINT:
        // Strength falls in a straight line to zero at the radius: with m = 60, r = 10 and d = 4
        // the result is 60 * 6 / 10 = 36.
        return d > r ? 0.0f : m * (r - d) / r;
    case k_SHAPE_SPOT:
    case k_SHAPE_SPOTSOFT:
    {
        // At the light's own position there is no direction to the point, and the cosine below
        // would divide by zero.
        if (d == 0.0f)
        {
            return m;
        }
        if (d > r)
        {
            return 0.0f;
        }
        const float c = lcMaths::fDotProduct(m_Direction, rPoint - m_Position) /
                        (lcMaths::fNorme(m_Direction) * d);
        // c is the cosine of the angle between the light's direction and the point, and a larger
        // cosine means nearer the axis. The cone angle is therefore measured from the axis, in
        // radians: for 0.5 the limit is about 0.878, so a point 0.3 off the axis (about 0.955) is
        // lit and one 0.6 off (about 0.825) is not.
        return c > std::cos(m_sLightSettings.m_fConeAngle) ? m * (r - d) / r : 0.0f;
    }
    default:
        return 0.0f;
    }
}

// The debug shape lives under the sphere id, so it is drawn where the light is.
void cResidentLight::ShowDummy(bool bVisible)
{
    lgShapeManager* pShapes = ShapeManager();
    // Once the shape exists, it is only shown or hidden, not built again.
    if (m_bDummyShown)
    {
        if (pShapes != nullptr)
        {
            pShapes->SetShapeVisible(static_cast<int32_t>(m_uSphereID), bVisible);
        }
        return;
    }
    if (!bVisible || pShapes == nullptr)
    {
        return;
    }
    const sLightSettings& r = m_sLightSettings;
    const uint32_t uColor = r.m_uColor;
    // The lowest byte becomes the first component: 0x000080FF gives about (1.0, 0.5, 0.0).
    const P3d vColor(static_cast<float>(uColor & 0xFF) / 255.0f,
                     static_cast<float>((uColor >> 8) & 0xFF) / 255.0f,
                     static_cast<float>((uColor >> 16) & 0xFF) / 255.0f);
    const int32_t iID = static_cast<int32_t>(m_uSphereID);
    if (r.m_eLightShape == 0 && r.m_vLengths.x > 0.0f)
    {
        // The box is centred on the light: lengths (4, 2, 2) span (-2, -1, -1) to (2, 1, 1).
        pShapes->AddBox(iID, r.m_vLengths * -0.5f, r.m_vLengths * 0.5f, vColor);
    }
    else if (r.m_eLightShape == k_SHAPE_POINT)
    {
        pShapes->AddSphere(iID, P3d(0.0f, 0.0f, 0.0f), r.m_fRadius, vColor);
    }
    else if (r.m_eLightShape == k_SHAPE_SPOT || r.m_eLightShape == k_SHAPE_SPOTSOFT)
    {
        pShapes->AddCone(iID, r.m_fConeAngle, r.m_fRadius, vColor);
    }
    else
    {
        // Leaving before m_bDummyShown is set means Close has no shape to remove and a later
        // request tries again.
        return; // an ambient light, or a box without size, shows nothing
    }
    m_bDummyShown = true;
}

lgShapeManager* cResidentLight::ShapeManager() const
{
    // Each link may be missing, such as the graph on a server, and a null at any step gives a null
    // result, which ShowDummy checks for.
    const cEngineGraph* pGraph = m_pEngines != nullptr ? m_pEngines->GetGraph() : nullptr;
    const lgDevice* pDevice = pGraph != nullptr ? pGraph->GetDevice() : nullptr;
    return pDevice != nullptr ? pDevice->GetShapeManager() : nullptr;
}

void cResidentLight::GetInfo(sComDatas& rInfo) const
{
    LC_ASSERT_AS(lcMaths::fNorme(m_Direction) > 0.f, "lcMaths::fNorme(m_Direction)>0.f");
    // For an attached light this is the world placement from the last update, not the offset it
    // was created with.
    rInfo.mPosition.SetFromDirection(m_Direction, m_Position);
    rInfo.m_sFileName.AssignString(m_sName);
    rInfo.bPositionGiven = true;
}

void cResidentLight::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (m_bInit)
    {
        m_pWorldControllers->RemoveLight(m_uResidentID, m_sLightSettings.m_eLightingMethod);
        // Projectors are looked up by the graph light id, so they must go before that id is
        // released and set to zero.
        RemoveLightShadows();
        if (g_pLightManager != nullptr)
        {
            g_pLightManager->RemoveLight(static_cast<int32_t>(m_uGraphLightID));
        }
        m_pEngines->GetLightIDs().ReleaseID(m_uGraphLightID);
    }
    m_bInit = false;
    m_uGraphLightID = 0;
    // The sphere is tracked by its own id and not by m_bInit; clearing the id keeps a repeated
    // Close from destroying it twice.
    if (m_uSphereID != 0)
    {
        if (m_bDummyShown)
        {
            m_pEngines->RemoveShape(static_cast<int32_t>(m_uSphereID));
            m_bDummyShown = false;
        }
        m_pEngines->DestroyObject(m_uSphereID);
        m_uSphereID = 0;
    }
    if (m_bBaseInit)
    {
        BaseClose();
    }
}

void cResidentLight::ProcessOrder(const sOrder* pOrder)
{
    LC_ASSERT(m_bInit);
    lgMatrix m;
    switch (pOrder->GetType())
    {
    case sOrderSetMatrix::k_TYPE:
        if (const sOrderSetMatrix* pSet = OrderAs<sOrderSetMatrix>(pOrder))
        {
            m = cResidentObject::MatrixOf(pSet->m_aMatrix);
            // For an attached light this matrix is again taken as the offset from its owner.
            SetPositionDirection(m.GetRow(3), m.GetRow(2));
        }
        break;
    case sOrderDebugShape::k_TYPE:
        if (const sOrderDebugShape* pShape = OrderAs<sOrderDebugShape>(pOrder))
        {
            ShowDummy(pShape->m_uShown != 0);
        }
        break;
    default:
        cResidentObject::ReportUnmanagedOrder(pOrder);
        break;
    }
}

// The projectors of this light, last first; none of them may be a caster shadow.
void cResidentLight::RemoveLightShadows()
{
    if (!IsProjective(m_sLightSettings.m_eLightingMethod) || g_pShadowManager == nullptr)
    {
        return;
    }
    const int32_t iGraphLight = static_cast<int32_t>(m_uGraphLightID);
    // The lookup is repeated after each removal, since the projector just found has been deleted,
    // and it ends when none is left for this light.
    for (cShadowProjLight* pShadow = g_pShadowManager->FindLightShadow(iGraphLight);
         pShadow != nullptr; pShadow = g_pShadowManager->FindLightShadow(iGraphLight))
    {
        LC_ASSERT_AS(!pShadow->IsCaster(), "!m_bShadow");
        // The manager lets go of the projector before it is closed and deleted, so that it does
        // not keep a pointer to freed memory.
        g_pShadowManager->RemoveShadow(pShadow);
        pShadow->Close();
        LC_DELETE(pShadow);
    }
}
