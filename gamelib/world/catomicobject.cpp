/*
 * Ties one element of a resident to its object in the engines. After Init, a creator takes an id
 * through NewObjectID, has the collision engine build the object under it, then either places it
 * (collision shapes) or reads its graph flags and sends draw settings (drawn objects). The id is
 * the link for later calls: shadows, lighting and destruction all look the object up by it. Close
 * destroys the object and must come before the destructor.
 */
#include "catomicobject.h"

#include <cfloat>
#include <cmath>

#include "cengineodecollision.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cshadowmanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lgobject.h"
#include "sdescriptordatas.h"

namespace
{
constexpr uint8_t k_DRAW_TRANSPARENCY = 1u << 0;
constexpr uint8_t k_DRAW_SECOND = 1u << 1;
constexpr uint8_t k_DRAW_NO_LIGHTMAP_SHADOW = 1u << 2;
constexpr uint8_t k_DRAW_OPTION = 1u << 3;
constexpr uint8_t k_DRAW_DYNAMIC_LIGHTING = 1u << 4;
constexpr float k_FXRAY_FADE_DISTANCE = 600.0f;

uint8_t Bit(bool b, uint8_t uBit)
{
    return b ? uBit : 0u;
}
} // namespace

cAtomicObject::~cAtomicObject()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

// On a second call the virtual Close runs first, so a derived class also releases what it holds.
// The state is then reset, with the relative matrix back at identity, which the creators build on.
void cAtomicObject::Init(cEngines* pEngines, uint32_t uOwner, bool bFirstFlag, bool bSecondFlag)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_uOwner = uOwner;
    m_uObjectID = 0;
    m_bHasGraphObject = false;
    m_bKeyedAnimation = false;
    m_bMaterialFlag = false;
    m_bObjectAnimation = false;
    m_bHasSubObjects = false;
    m_mRelativePosition.SetIdentity();
    m_bFirstFlag = bFirstFlag;
    m_bSecondFlag = bSecondFlag;
    m_bInit = true;
}

void cAtomicObject::Close()
{
    CloseAtomic();
}

// Not virtual, so a derived Close can end with it after freeing its own objects. Zeroing the id
// keeps it from being destroyed twice; m_pEngines stays set.
void cAtomicObject::CloseAtomic()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    if (m_uObjectID != 0)
    {
        m_pEngines->DestroyObject(m_uObjectID);
        m_uObjectID = 0;
    }
}

// Overwrites m_uObjectID without destroying the object it named, so use one creator per Init:
// CloseAtomic destroys only the last id. The owner is registered before the engine object exists.
uint32_t cAtomicObject::NewObjectID()
{
    LC_ASSERT(m_bInit);
    m_uObjectID = m_pEngines->GetObjectIDs().GetID();
    m_pEngines->RegisterObject(m_uObjectID, m_uOwner);
    return m_uObjectID;
}

// Looks the object up by id, so it must follow the engine call that creates it.
void cAtomicObject::TakeGraphFlags()
{
    m_bObjectAnimation = m_pEngines->IsGraphObjectAnimated(m_uObjectID);
    m_bMaterialFlag = m_pEngines->GetGraphObjectMaterialFlag(m_uObjectID);
    m_bHasGraphObject = true;
}

void cAtomicObject::SetDrawSettings(uint8_t uFlags, float fFadeDistance, const char* pProblem,
                                    const char* pFile)
{
    // The record is filled before the graph object is looked up, so GetDrawSettings answers even
    // when there is none.
    m_sDrawSettings.m_uFlags = uFlags;
    m_sDrawSettings.m_uEnabled = 1;
    m_sDrawSettings.m_fFadeDistance = fFadeDistance;
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgObject* pObject = pGraph != nullptr ? pGraph->FindWorldObject(m_uObjectID) : nullptr;
    if (pObject == nullptr)
    {
        return; // a model that could not be loaded was reported by its loader
    }
    const bool bOK = pObject->SetLighting(ToLighting(m_sDrawSettings));
    if (pProblem != nullptr)
    {
        LC_ASSERT_AS(bOK, "bOK", "%s%s", pProblem, pFile);
    }
}

// The record is the graph object's lighting settings as they are: bit 1 draws it late among
// transparent objects, bit 3 keeps it off the lightmaps, bit 4 lights it by the dynamic lights
// besides its lightmap; transparency and the lightmap-shadow bit concern the making of the
// lightmaps and the loaders only.
sObjectLighting cAtomicObject::ToLighting(const sAtomicDrawSettings& rSettings)
{
    sObjectLighting s;
    s.m_uFlags = rSettings.m_uFlags;
    s.m_uRangedLights = rSettings.m_uEnabled;
    s.m_fVisibleDistance = rSettings.m_fFadeDistance;
    return s;
}

// Drops any earlier rotation or offset, then passes the local matrix straight to the collision
// object, which must exist already. The resident's own matrix is not applied here.
void cAtomicObject::PlaceAt(const P3d& rPosition)
{
    m_mRelativePosition.SetIdentity();
    m_mRelativePosition.SetPosition(rPosition);
    m_pEngines->SetCollisionObjectMatrix(m_uObjectID, m_mRelativePosition);
}

void cAtomicObject::CreateCollisionRay(const sCollisionObjectSettings& rSettings,
                                       const P3d& rPosition, float fLength, bool bRayFlag)
{
    const uint32_t uID = NewObjectID();
    m_pEngines->GetCollision()->CreateRay(uID, rSettings, fLength, true, bRayFlag, false);
    PlaceAt(rPosition);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateCollisionPlane(const sCollisionObjectSettings& rSettings)
{
    // There is no PlaceAt here: the relative matrix stays as Init left it.
    m_pEngines->GetCollision()->CreatePlane(NewObjectID(), rSettings);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateCollisionBox(const sCollisionObjectSettings& rSettings,
                                       const P3d& rPosition, const P3d& rLengths)
{
    // NewObjectID runs while the arguments are evaluated, so the owner is registered before
    // CreateBox starts. The other shapes rely on the same order.
    m_pEngines->GetCollision()->CreateBox(NewObjectID(), rSettings, rLengths);
    PlaceAt(rPosition);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateCollisionSphere(const sCollisionObjectSettings& rSettings,
                                          const P3d& rPosition, float fRadius)
{
    m_pEngines->GetCollision()->CreateSphere(NewObjectID(), rSettings, fRadius);
    PlaceAt(rPosition);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateCollisionCylinder(const sCollisionObjectSettings& rSettings,
                                            const P3d& rPosition, float fRadius, float fLength)
{
    m_pEngines->GetCollision()->CreateCylinder(NewObjectID(), rSettings, fRadius, fLength);
    PlaceAt(rPosition);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateCollisionCapsule(const sCollisionObjectSettings& rSettings,
                                           const P3d& rPosition, float fRadius, float fLength)
{
    m_pEngines->GetCollision()->CreateCapsule(NewObjectID(), rSettings, fRadius, fLength);
    PlaceAt(rPosition);
    m_bHasGraphObject = false;
}

void cAtomicObject::CreateFXRay(const P3d& rOffset)
{
    m_pEngines->GetCollision()->CreateDummyWithObject(NewObjectID());
    TakeGraphFlags();
    // Must follow TakeGraphFlags, which would overwrite it.
    m_bMaterialFlag = true;
    // The flags come to 13 (1 + 4 + 8), or 15 when m_bSecondFlag adds 2.
    SetDrawSettings(k_DRAW_TRANSPARENCY | Bit(m_bSecondFlag, k_DRAW_SECOND) |
                        k_DRAW_NO_LIGHTMAP_SHADOW | k_DRAW_OPTION,
                    k_FXRAY_FADE_DISTANCE, " problem with FXRay");
    // Moves the present matrix instead of replacing it as PlaceAt does; from Init's identity the
    // result is a placement at rOffset.
    m_mRelativePosition.Translate(rOffset, lgMatrix::k_TRANSLATE_LOCAL);
}

void cAtomicObject::CreateBillboard(const sBillboardDatas& rBillboard, const P3d& rOffset)
{
    const uint32_t uID = NewObjectID();
    m_pEngines->GetCollision()->CreateDummyWithBillboard(uID, rBillboard);
    TakeGraphFlags();
    // Transparency follows the billboard's data, not m_bFirstFlag: 13 with it, 12 without.
    SetDrawSettings(Bit(rBillboard.m_bHasTransparency, k_DRAW_TRANSPARENCY) |
                        k_DRAW_NO_LIGHTMAP_SHADOW | k_DRAW_OPTION,
                    FLT_MAX, " problem with billboard");
    m_mRelativePosition.Translate(rOffset, lgMatrix::k_TRANSLATE_LOCAL);
}

void cAtomicObject::CreateMesh(const sCollisionObjectSettings& rSettings, const char* pFile,
                               const char* pSecondFile, bool bDrawBit3, bool bDrawBit2,
                               const char* pPartName, uint32_t uPartObjectID, bool bCollisionMesh,
                               bool bDrawBit4, float fFadeDistance)
{
    const uint32_t uID = NewObjectID();
    m_pEngines->GetCollision()->CreateMesh(uID, rSettings, pFile, pSecondFile, bCollisionMesh);
    TakeGraphFlags();
    // FLT_MAX stands for no distance given. A mesh with the material flag then gets 600, while an
    // explicit 250 stays 250. TakeGraphFlags must have run, since it sets that flag.
    const float fFade =
        m_bMaterialFlag && fFadeDistance == FLT_MAX ? k_MATERIAL_FADE_DISTANCE : fFadeDistance;
    // For example, m_bFirstFlag, bDrawBit3 and bDrawBit4 alone give 1 + 8 + 16 = 25.
    SetDrawSettings(Bit(m_bFirstFlag, k_DRAW_TRANSPARENCY) | Bit(m_bSecondFlag, k_DRAW_SECOND) |
                        Bit(bDrawBit2, k_DRAW_NO_LIGHTMAP_SHADOW) | Bit(bDrawBit3, k_DRAW_OPTION) |
                        Bit(bDrawBit4, k_DRAW_DYNAMIC_LIGHTING),
                    fFade, "problem with object ", pFile);
    // Runs after the mesh is created because the part may be looked up in this very object. A
    // negative index means no such part.
    if (pPartName != nullptr && pPartName[0] != 0)
    {
        const uint32_t uPartOf = uPartObjectID != 0 ? uPartObjectID : uID;
        const int32_t iPart = m_pEngines->GetGraphObjectAtomicIndex(uPartOf, pPartName);
        if (iPart >= 0)
        {
            m_pEngines->GetGraphObjectAtomicMatrix(uPartOf, iPart, m_mRelativePosition);
        }
    }
}

void cAtomicObject::CreateMeshEx(const sCollisionObjectSettings& rSettings, const char* pFile,
                                 const char* pSecondFile, bool bDrawBit2, bool bCollisionMesh,
                                 bool bDrawBit4, float fFadeDistance)
{
    CreateMesh(rSettings, pFile, pSecondFile, true, bDrawBit2, nullptr, 0, bCollisionMesh,
               bDrawBit4, fFadeDistance);
    // CreateMesh leaves this flag alone; it stays set until the next Init.
    m_bKeyedAnimation = true;
}

void cAtomicObject::UpdateShadowCaster(const P3d& rLightPosition, const P3d& rLightDirection,
                                       const sLightSettings& rLight)
{
    const P3d Pos = m_mWorld.GetPosition();
    LC_ASSERT_AS(std::isfinite(Pos.x), "_finite(Pos.x)");
    LC_ASSERT_AS(std::isfinite(Pos.y), "_finite(Pos.y)");
    LC_ASSERT_AS(std::isfinite(Pos.z), "_finite(Pos.z)");
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    // The finite tests are repeated so that a bad position stays out of the shadow code even if
    // the asserts above let execution go on.
    if (pGraph != nullptr && pGraph->AreCasterShadowsOn() && std::isfinite(Pos.x) &&
        std::isfinite(Pos.y) && std::isfinite(Pos.z))
    {
        pGraph->UpdateObjectShadows(m_uObjectID, Pos, rLightPosition, rLightDirection, rLight);
    }
}

// Finds the shadows by m_uObjectID, so call it before Close, which zeroes the id and would turn
// this into a no-op.
void cAtomicObject::RemoveShadows()
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph == nullptr || m_uObjectID == 0)
    {
        return;
    }
    cShadowManager* pManager = pGraph->GetShadowManager();
    while (cShadow* pShadow = pManager->FindCasterShadow(m_uObjectID))
    {
        // The shadow must leave the manager before it is deleted, or the next search could return
        // the freed pointer.
        pManager->RemoveShadow(pShadow);
        if (pShadow->IsInit())
        {
            pShadow->Close();
        }
        LC_DELETE(pShadow);
    }
}
