#include "cresidentworld.h"

#include <cfloat>

#include "catomicobject.h"
#include "cenginegraph.h"
#include "lgdevice.h"
#include "lgresourcecache.h"
#include "lgskybox.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cengines.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmaths.h"
#include "lcstringfixed.h"
#include "sorder.h"
#include "screationorders.h"

cResidentWorld::~cResidentWorld()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
}

void cResidentWorld::Init(cWorldControllers* pWorldControllers, int32_t iUniverse)
{
    if (m_bInit)
    {
        Close();
    }
    cResidentObject::Init(pWorldControllers, true, lcStringAlloc());
    cDataBank* pBank = m_pEngines->GetDataBank();
    pBank->LoadUniverse(iUniverse);
    const sWorldSettings& w = pBank->m_sWorldSettings;
    SetUpEngines(w);
    ShowSkybox(w);
    if (w.Mesh.GetLength() != 0)
    {
        sCollisionObjectSettings sMesh;
        sMesh.m_bStatic = true;
        sMesh.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_IMMATERIAL;
        sMesh.m_uCategoryBits = 0x20000000u;
        NewAtomic(w.MayHaveTransparency, false)
            ->CreateMesh(sMesh, w.Mesh.GetText(), "", false, true, nullptr, 0, true, false,
                         FLT_MAX);
    }
    AddWorldPlanes();
    if (w.Collision.GetLength() != 0)
    {
        AddCollisionBoxes(w.Collision.GetText());
    }
    Place(lgMatrix());
    PreloadBonusMeshes();
    m_bInit = true;
}

// The universe's physics world and the collision engine's main spaces.
void cResidentWorld::SetUpEngines(const sWorldSettings& w)
{
    sPhysicWorldSettings sWorld;
    sWorld.m_fGravity = w.Gravity;
    sWorld.m_fERP = w.ERP;
    sWorld.m_fCFM = w.CFM;
    m_pEngines->GetPhysics()->SetWorldSettings(sWorld);
    sCollisionSpaceSettings sSpaces;
    sSpaces.m_eSpaceType = static_cast<uint32_t>(w.SpaceCollisionType);
    sSpaces.m_bInternalCollide = true;
    sSpaces.m_iMinHashLevel = w.MinSpaceLevel;
    sSpaces.m_iMaxHashLevel = w.MaxSpaceLevel;
    sSpaces.m_fTreeRootDownPoint = w.TreeRootDownPoint;
    sSpaces.m_fTreeRootUpPoint = w.TreeRootUpPoint;
    sSpaces.m_uTreeDepth = static_cast<uint32_t>(w.TreeSpaceDepth);
    m_pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
}

void cResidentWorld::AddWorldPlanes()
{
    const sWorldSettings& w = m_pEngines->GetDataBank()->m_sWorldSettings;
    const struct
    {
        P3d m_vNormal;
        const P3d& m_rAnchor;
    } aPlanes[k_WORLD_PLANES] = {
        {P3d(0, 1, 0), w.WorldDown}, {P3d(1, 0, 0), w.WorldDown}, {P3d(0, 0, 1), w.WorldDown},
        {P3d(0, -1, 0), w.WorldUp},  {P3d(-1, 0, 0), w.WorldUp},  {P3d(0, 0, -1), w.WorldUp},
    };
    sCollisionObjectSettings sPlane;
    sPlane.m_bStatic = true;
    sPlane.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
    sPlane.m_uCategoryBits = 0x10000001u;
    sPlane.m_fFriction = 1.0f;
    for (const auto& r : aPlanes)
    {
        cAtomicObject* pAtomic = NewAtomic(false, false);
        pAtomic->CreateCollisionPlane(sPlane);
        // Normal as the third row, side and third axis from the basis, anchor as translation.
        P3d vForward, vThird, vSide;
        lcMaths::BuildBasis(r.m_vNormal, vForward, vThird, vSide);
        pAtomic->m_mRelativePosition.SetRow(0, vSide);
        pAtomic->m_mRelativePosition.SetRow(1, vThird);
        pAtomic->m_mRelativePosition.SetRow(2, vForward);
        pAtomic->m_mRelativePosition.SetRow(3, r.m_rAnchor);
    }
}

void cResidentWorld::AddCollisionBoxes(const char* pCollisionFile)
{
    lcStringAlloc sPath;
    sPath.AssignText("Bin/Levels/");
    sPath.AppendText(pCollisionFile);
    lcIni* pIni = g_pIniManager != nullptr ? g_pIniManager->Open(sPath) : nullptr;
    if (pIni == nullptr)
    {
        return;
    }
    for (uint32_t i = 0; i < pIni->GetSectionCount(); ++i)
    {
        pIni->SelectSection(i);
        P3d vUp, vDown;
        pIni->FindKey("UpPoint");
        pIni->ReadVector3(vUp);
        pIni->FindKey("DownPoint");
        pIni->ReadVector3(vDown);
        sCollisionObjectSettings sBox;
        sBox.m_bStatic = true;
        sBox.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        sBox.m_uCategoryBits = 1;
        sBox.m_fFriction = 0.7f;
        AddBoxAtomic(sBox, vDown, vUp);
    }
    g_pIniManager->Release(pIni);
}

void cResidentWorld::PreloadMesh(const char* pFile, bool bTransparency)
{
    if (pFile == nullptr || pFile[0] == 0)
    {
        return; // a bonus without a mesh: the bonus file is missing or leaves it out
    }
    sCollisionObjectSettings sNone;
    sNone.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_NONE;
    cAtomicObject* pAtomic = NewAtomic(bTransparency, false);
    pAtomic->m_mRelativePosition.SetPosition(P3d(0, 0, 0));
    pAtomic->CreateMesh(sNone, pFile, "", true, true, nullptr, 0, false, false, FLT_MAX);
}

// The texture keeps a reference until Close. The files preloaded so are the teams' HUD pictures:
// they are looked up where the HUD finds them, since the cache files a texture by its name alone.
void cResidentWorld::PreloadTexture(const char* pFile)
{
    lgDevice* pDevice = GetRenderDevice();
    lgTexture* pTexture =
        pDevice != nullptr ? pDevice->GetPictureTexture(lcStringAlloc(pFile)) : nullptr;
    if (pTexture != nullptr)
    {
        m_apPreloadedTextures.Add(pTexture);
    }
}

void cResidentWorld::PreloadBonusMeshes()
{
    cDataBank* pBank = m_pEngines->GetDataBank();
    const auto* pRocket = static_cast<const sCarBonusRocket*>(
        pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_ROCKET));
    const auto* pOil = static_cast<const sCarBonusOil*>(
        pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_OIL));
    const sCarBonus* pTrap = pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_TRAP);
    const sCarBonus* pObstacle = pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_OBSTACLE);
    const auto* pMortar = static_cast<const sCarBonusMortar*>(
        pBank->GetCarBonusData(E_CARBONUS_TYPE::E_CARBONUS_TYPE_MORTAR));
    // Without the bonus file (tools, tests) a record is missing: its mesh is not preloaded.
    if (pRocket != nullptr)
    {
        PreloadMesh(pRocket->m_BonusMeshFileName.GetText(), pRocket->m_bBonusMayHaveTransparency);
        PreloadMesh(pRocket->ExplosionMesh.GetText(), true);
    }
    PreloadMesh("geometry/rocket.ldo", true);
    PreloadMesh("geometry/Bonus_Freeze_Living.ldo", true);
    PreloadMesh("geometry/Bonus_Freeze_Item_Dead1.ldo", true);
    if (pOil != nullptr)
    {
        PreloadMesh(pOil->DummyMeshForTexturePreload.GetText(), true);
    }
    for (const sCarBonus* p : {pTrap, pObstacle})
    {
        if (p != nullptr)
        {
            PreloadMesh(p->m_BonusMeshFileName.GetText(), p->m_bBonusMayHaveTransparency);
        }
    }
    if (pMortar != nullptr)
    {
        PreloadMesh(pMortar->ExplosionMesh.GetText(), true);
    }
    m_mMatrix.SetChanged(true);
    UpdateCollisionMatrix(0);
    m_mDisplay.SetChanged(true);
    UpdateAtomicMatrix(0);
}

void cResidentWorld::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    lgResourceCache* pCache = pGraph != nullptr ? pGraph->GetResourceCache() : nullptr;
    for (uint32_t i = 0; i < m_apPreloadedTextures.GetSize(); ++i)
    {
        if (pCache != nullptr)
        {
            pCache->ReleaseTexture(m_apPreloadedTextures[i]);
        }
    }
    m_apPreloadedTextures.RemoveAll();
    cResidentObject::Close();
    m_pEngines->GetDataBank()->m_bInitWorld = false;
    ReleaseLevelCaches();
}

// The level's models go from the cache, the skybox from the device, and the table of the world's
// graph objects is emptied. Residents closed after the world (a map unloaded with its cars or
// road graph still standing) keep their objects: the cache and the table are then left to them,
// and each object goes back to the cache with its resident.
void cResidentWorld::ReleaseLevelCaches()
{
    if (GetRenderDevice() != nullptr)
    {
        GetRenderDevice()->DeleteSkybox();
    }
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    if (pGraph == nullptr)
    {
        return;
    }
    for (uint32_t uID = 0; uID < pGraph->GetWorldObjectTableSize(); ++uID)
    {
        if (pGraph->FindWorldObject(uID) != nullptr)
        {
            return;
        }
    }
    if (pGraph->GetResourceCache() != nullptr)
    {
        pGraph->GetResourceCache()->FreeObjects();
    }
    pGraph->EmptyWorldObjects();
}

// The device receives the world box and builds and shows the universe's skybox (none for a
// scale of 0).
void cResidentWorld::ShowSkybox(const sWorldSettings& w)
{
    lgDevice* pDevice = GetRenderDevice();
    if (pDevice == nullptr)
    {
        return;
    }
    // The data bank keeps the faces as Back, Front, Up, Down, Left, Right.
    static const uint32_t k_auFACES[lgSkybox::E_FACE_MAX] = {0, 5, 2, 3, 4, 1};
    lgSkybox sSkybox;
    sSkybox.m_vWorldUp = w.WorldUp;
    sSkybox.m_vWorldDown = w.WorldDown;
    sSkybox.m_vPosition = w.SkyboxPosition;
    sSkybox.m_fScale = w.SkyboxScale;
    for (uint32_t u = 0; u < lgSkybox::E_FACE_MAX; ++u)
    {
        sSkybox.m_asFaces[u].AssignText(w.SkyboxFaces[k_auFACES[u]].GetText());
    }
    pDevice->CreateSkybox(sSkybox);
}

// The graph engine's device: the one the level is drawn on.
lgDevice* cResidentWorld::GetRenderDevice() const
{
    return m_pEngines->GetGraph() != nullptr ? m_pEngines->GetGraph()->GetDevice() : nullptr;
}

void cResidentWorld::ProcessOrder(const sOrder* pOrder)
{
    if (pOrder->GetType() != sOrderPreload::k_TYPE)
    {
        ReportUnmanagedOrder(pOrder);
        return;
    }
    const sOrderPreload* pPreload = OrderAs<sOrderPreload>(pOrder);
    if (pPreload == nullptr)
    {
        return;
    }
    const lcStringFixed<126> sFile = FixedStringOf(pPreload->m_aFileName);
    const uint8_t uKind = pPreload->m_uFlag;
    if (uKind != 0)
    {
        PreloadTexture(sFile.GetText());
        return;
    }
    sCollisionObjectSettings sNone;
    NewAtomic(false, false)
        ->CreateMesh(sNone, sFile.GetText(), "", true, true, nullptr, 0, false, false, FLT_MAX);
}
