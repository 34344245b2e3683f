/*
 * Keeps a shared, reference-counted list of mirror planes and prepares the device to draw the
 * scene reflected in them. Objects get an id from AddReflector and pass it to UpdateReflector when
 * they move, which may change it. Each frame RequestReflection groups visible objects by
 * reflector, BeginReflection sets up one group's mirrored pass, and ClearRequests ends the round.
 * BeginReflection leaves the view and render states changed; the saved view and the captured state
 * block are what the caller has to restore them.
 */
#include "ldxreflectionmanager.h"

#include <cmath>
#include <cstring>

#include "d3dx9.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "ldxbatch.h"
#include "ldxdevice.h"
#include "ldxobject.h"
#include "ldxshader.h"
#include "ldxshadermanager.h"

namespace
{
constexpr uint32_t k_KEY_PRE = 0x80000000u;  // "T_Pre": the mirror's pixels into the stencil
constexpr uint32_t k_KEY_POST = 0x40000000u; // "T_Post": their depth to the far plane

float Dot(const P3d& a, const P3d& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The object's plane test: same orientation and the point on the plane.
bool SamePlane(const ldxReflectionManager::sReflector& r, const P3d& vPosition, const P3d& vNormal)
{
    // For unit normals 0.99 allows about 8 degrees between the two. Mirrors set back to back in
    // one plane give -1 and stay separate.
    return Dot(r.m_vWorldNormal, vNormal) >= 0.99f &&
           std::fabs(r.m_afPlane[0] * vPosition.x + r.m_afPlane[1] * vPosition.y +
                     r.m_afPlane[2] * vPosition.z + r.m_afPlane[3]) < 0.001f;
}

P3d WorldNormal(const lgReflector& rSettings, const lgMatrix& rWorld)
{
    return rWorld.TransformNormal(rSettings.m_vNormal);
}
} // namespace

ldxReflectionManager::~ldxReflectionManager()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    if (m_bInit)
        Close();
    m_aReflectors.FreeAll();
    m_aRequests.FreeAll();
}

void ldxReflectionManager::Init(ldxDevice* pDevice, ldxShaderManager* pShaders, bool bStencil)
{
    // A second Init closes the first, so the old state block and requests are not leaked.
    if (m_bInit)
        Close();
    m_pDevice = pDevice;
    m_pShaders = pShaders;
    m_bStencil = bStencil;
    m_sSavedView = ldxRenderView();
    CreateStateBlock();
    m_bInit = true;
}

void ldxReflectionManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    if (!m_bInit)
        return;
    // The reflectors are kept, so ids held by objects stay valid through a Close and a new Init;
    // only the destructor frees them.
    ClearRequests();
    ReleaseStateBlock();
    m_pDevice = nullptr;
    m_pShaders = nullptr;
    m_bInit = false;
}

void ldxReflectionManager::CreateStateBlock()
{
    // The old reference is dropped first, so repeated calls do not leak. Without a device the
    // pointer stays null and BeginReflection skips the capture.
    ReleaseStateBlock();
    if (m_pDevice != nullptr && m_pDevice->GetD3dDevice() != nullptr)
        m_pDevice->GetD3dDevice()->CreateStateBlock(D3DSBT_ALL, &m_pStateBlock);
}

// Direct3D 9 needs state blocks released before a device reset. The pointer is cleared, so calling
// this twice does no harm.
void ldxReflectionManager::ReleaseStateBlock()
{
    if (m_pStateBlock != nullptr)
        m_pStateBlock->Release();
    m_pStateBlock = nullptr;
}

// Returns an id, not an index. The element still counts as free until the caller sets its
// reference counter, and growing the array may move it, so references taken earlier must not be
// used afterwards.
uint32_t ldxReflectionManager::TakeFreeElement()
{
    for (uint32_t i = 0; i < m_aReflectors.GetSize(); ++i)
        if (m_aReflectors[i].m_uRefCounter == 0)
            return i + 1;
    m_aReflectors.EnsureIndex(m_aReflectors.GetSize());
    return m_aReflectors.GetSize();
}

void ldxReflectionManager::PlaceReflector(sReflector& r, const P3d& vPosition, const P3d& vNormal)
{
    r.m_vWorldNormal = vNormal;
    const D3DXVECTOR3 vPoint(vPosition.x, vPosition.y, vPosition.z),
        vDx(vNormal.x, vNormal.y, vNormal.z);
    D3DXPLANE sPlane;
    // The plane is (n, -n.p): the point (0, 2, 0) with normal (0, 1, 0) gives (0, 1, 0, -2), and
    // the reflection then takes y = 5 to y = -1.
    D3DXPlaneFromPointNormal(&sPlane, &vPoint, &vDx);
    std::memcpy(r.m_afPlane, &sPlane, sizeof(r.m_afPlane));
    std::memcpy(r.m_afClipPlane, &sPlane, sizeof(r.m_afClipPlane));
    D3DXMatrixReflect(reinterpret_cast<D3DXMATRIX*>(r.m_mReflection.GetData()), &sPlane);
    r.m_mReflection.SetChanged(true);
}

// The id returned may belong to an older reflector. If id 1 already has this plane and colour, the
// new element 2 is filled, UpdateReflector moves the object to 1 and raises its count, and 2 is
// free again.
uint32_t ldxReflectionManager::AddReflector(const lgReflector& _sReflector, const lgMatrix& rWorld)
{
    LC_ASSERT(_sReflector.Exist());
    const uint32_t NewID = TakeFreeElement();
    sReflector& r = m_aReflectors[NewID - 1];
    std::memset(static_cast<void*>(&r), 0, sizeof(r));
    r.m_sSettings = _sReflector;
    r.m_uBlendFactor = _sReflector.GetBlendFactor();
    r.m_uRefCounter = 1;
    uint32_t uId = NewID;
    PlaceReflector(r, rWorld.GetPosition(), WorldNormal(_sReflector, rWorld));
    UpdateReflector(uId, rWorld);
    LC_ASSERT(NewID > 0);
    return uId;
}

// Gives up one object's share. At zero the element stays in place for reuse, so the other ids do
// not shift.
void ldxReflectionManager::ReleaseReflector(uint32_t _uReflector)
{
    LC_ASSERT(_uReflector > 0);
    if (_uReflector == 0 || _uReflector > m_aReflectors.GetSize())
        return;
    sReflector& r = m_aReflectors[_uReflector - 1];
    if (r.m_uRefCounter > 0)
        --r.m_uRefCounter;
}

void ldxReflectionManager::UpdateReflector(uint32_t& ruReflector, const lgMatrix& rWorld)
{
    LC_ASSERT(ruReflector > 0 && ruReflector <= m_aReflectors.GetSize() &&
                  m_aReflectors[ruReflector - 1].m_uRefCounter > 0,
              "m_aReflectors[_uReflector-1].m_uRefCounter > 0");
    if (ruReflector == 0 || ruReflector > m_aReflectors.GetSize() ||
        m_aReflectors[ruReflector - 1].m_uRefCounter == 0)
        return;
    const P3d vNormal = WorldNormal(m_aReflectors[ruReflector - 1].m_sSettings, rWorld);
    const P3d vPosition = rWorld.GetPosition();
    const uint32_t uBlend = m_aReflectors[ruReflector - 1].m_uBlendFactor;
    // Another reflector of this plane and colour takes the object.
    for (uint32_t i = 0; i < m_aReflectors.GetSize(); ++i)
    {
        sReflector& rOther = m_aReflectors[i];
        if (i + 1 == ruReflector || rOther.m_uRefCounter == 0 || rOther.m_uBlendFactor != uBlend ||
            !SamePlane(rOther, vPosition, vNormal))
            continue;
        ++rOther.m_uRefCounter;
        // When this was the last share, the count reaches 0 and the element becomes free.
        --m_aReflectors[ruReflector - 1].m_uRefCounter;
        ruReflector = i + 1;
        return;
    }
    if (SamePlane(m_aReflectors[ruReflector - 1], vPosition, vNormal))
        return;
    // Others still use this plane, so it must not move with the object. Of three sharers two stay
    // behind, and the copy starts with a count of 1.
    if (m_aReflectors[ruReflector - 1].m_uRefCounter > 1)
    {
        // The count was above 1, so it stays above 0 and TakeFreeElement cannot hand out this same
        // element.
        --m_aReflectors[ruReflector - 1].m_uRefCounter;
        const uint32_t uNew = TakeFreeElement();
        m_aReflectors[uNew - 1] = m_aReflectors[ruReflector - 1]; // after a possible growth
        m_aReflectors[uNew - 1].m_uRefCounter = 1;
        ruReflector = uNew;
    }
    // Reached by a sole owner, whose element moves in place, and by a fresh copy after a split.
    PlaceReflector(m_aReflectors[ruReflector - 1], vPosition, vNormal);
}

void ldxReflectionManager::RequestReflection(uint32_t uReflector, ldxObject* pObject)
{
    LC_ASSERT(uReflector > 0);
    if (uReflector == 0 || uReflector > m_aReflectors.GetSize())
        return;
    for (uint32_t i = 0; i < m_aRequests.GetSize(); ++i)
    {
        if (m_aRequests[i]->m_uReflector != uReflector)
            continue;
        // Later objects join without a facing test, since the first one has passed it for the
        // whole plane.
        m_aRequests[i]->m_apObjects.Add(pObject);
        return;
    }
    lgMatrix mWorld;
    pObject->GetMatrix(mWorld);
    const P3d vEye = m_pDevice != nullptr
                         ? m_pDevice->GetView(m_pDevice->GetCurrentView()).GetCamera().GetPosition()
                         : P3d();
    // With normal (0, 0, 1) and the mirror at the origin, an eye at z = 5 gives -5 and is
    // accepted; one at z = -5 gives 5 and sees the back. Edge-on gives 0 and is refused too.
    if (Dot(m_aReflectors[uReflector - 1].m_vWorldNormal, mWorld.GetPosition() - vEye) >= 0.0f)
        return;
    sRequest* p = LC_NEW(sRequest)();
    p->m_uReflector = uReflector;
    p->m_apObjects.Add(pObject);
    m_aRequests.Add(p);
}

void ldxReflectionManager::ClearRequests()
{
    for (uint32_t i = 0; i < m_aRequests.GetSize(); ++i)
    {
        m_aRequests[i]->m_apObjects.FreeAll();
        LC_DELETE(m_aRequests[i]);
    }
    m_aRequests.RemoveAll();
}

// Draws nothing when the technique cannot be set. Begin and End, like BeginPass and EndPass, must
// stay paired. The index b picks both the atomic's matrix and its batch.
void ldxReflectionManager::DrawRequest(uint32_t uRequest, const ldxRenderView& rView,
                                       uint32_t eShader, uint32_t uKey)
{
    const E_SHADER e = static_cast<E_SHADER>(eShader);
    if (m_pShaders == nullptr || !m_pShaders->SetTechnique(e, uKey))
        return;
    const uint32_t uPasses = m_pShaders->Begin(e);
    ID3DXEffect* pEffect = m_pShaders->GetShader(e)->GetEffect();
    const sRequest& rRequest = *m_aRequests[uRequest];
    for (uint32_t p = 0; p < uPasses; ++p)
    {
        pEffect->BeginPass(p);
        for (uint32_t o = 0; o < rRequest.m_apObjects.GetSize(); ++o)
        {
            const ldxObject& rObject = *rRequest.m_apObjects[o];
            for (uint32_t b = 0; b < rObject.GetBatchCount(); ++b)
            {
                lgMatrix mWorld;
                rObject.GetAtomicMatrix(b, mWorld);
                m_pShaders->SetMatrices(e, mWorld, rView.GetView(),
                                        mWorld * rView.GetViewProjection());
                // Parameters changed inside an open pass reach the device only through
                // CommitChanges; without it a batch would be drawn with earlier matrices.
                pEffect->CommitChanges();
                rObject.GetBatch(b)->DrawAllSubsets();
            }
        }
        pEffect->EndPass();
    }
    m_pShaders->End(e);
}

// Needs a device and a uRequest below GetRequestCount(). Both mirror draws come first because they
// use the view before it is mirrored.
uint32_t ldxReflectionManager::BeginReflection(uint32_t uRequest, ldxRenderView& rView)
{
    IDirect3DDevice9* pDevice = m_pDevice->GetD3dDevice();
    m_sSavedView = rView;
    if (m_pStateBlock != nullptr)
        m_pStateBlock->Capture();
    DrawRequest(uRequest, rView, E_SHADER_REFLECTION, k_KEY_PRE);
    const D3DVIEWPORT9 sViewport = rView.GetViewport();
    D3DVIEWPORT9 sFar = sViewport;
    // With MinZ equal to MaxZ each depth maps to MaxZ, so the mirror's own surface does not hide
    // the reflected scene drawn later.
    sFar.MinZ = sFar.MaxZ;
    pDevice->SetViewport(&sFar);
    DrawRequest(uRequest, rView, E_SHADER_REFLECTION, k_KEY_POST);
    pDevice->SetViewport(&sViewport);
    const uint32_t uReflector = m_aRequests[uRequest]->m_uReflector;
    const sReflector& r = m_aReflectors[uReflector - 1];
    rView.SetMirror(r.m_mReflection);
    rView.ClipFrustum(r.m_afClipPlane);
    D3DXMATRIX mInverse, mInverseTranspose;
    // Computed after SetMirror because, with vertex shaders, Direct3D 9 takes clip planes in clip
    // space, here that of the mirrored view. Planes transform by the inverse transpose of the
    // matrix that transforms points.
    D3DXMatrixInverse(&mInverse, nullptr,
                      reinterpret_cast<const D3DXMATRIX*>(rView.GetViewProjection().GetData()));
    D3DXMatrixTranspose(&mInverseTranspose, &mInverse);
    D3DXPLANE sClip;
    D3DXPlaneTransform(&sClip, reinterpret_cast<const D3DXPLANE*>(r.m_afClipPlane),
                       &mInverseTranspose);
    pDevice->SetClipPlane(0, reinterpret_cast<const float*>(&sClip));
    // Drawing is limited to pixels whose lowest stencil bit is set, and KEEP leaves the marks
    // intact as pixels pass.
    pDevice->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    pDevice->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    pDevice->SetRenderState(D3DRS_STENCILMASK, 1);
    pDevice->SetRenderState(D3DRS_STENCILREF, 1);
    pDevice->SetRenderState(D3DRS_STENCILWRITEMASK, 1);
    pDevice->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // Bit 0 enables clip plane 0, the one set above.
    pDevice->SetRenderState(D3DRS_CLIPPLANEENABLE, 1);
    pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    return uReflector;
}
