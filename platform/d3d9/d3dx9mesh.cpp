// D3DX meshes: a vertex buffer, an index buffer and a face attribute array over the device.
#include "d3d9device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace
{
// Holds references on the device and its buffers, and keeps face attributes in plain memory.
// Create must succeed before the other methods are used. Drawing goes through m_aRuns, which has
// to be rebuilt after each change to m_aAttributes, and through DrawnIndices, which picks the
// index buffer.
class cD3dxMesh final : public cD3d9RefCounted<ID3DXMesh>
{
public:
    cD3dxMesh(IDirect3DDevice9* pDevice) : m_pDevice(pDevice) { m_pDevice->AddRef(); }
    ~cD3dxMesh() override;
    HRESULT Create(DWORD uFaces, DWORD uVertices, DWORD uOptions,
                   const D3DVERTEXELEMENT9* pDeclaration);

    HRESULT DrawSubset(DWORD uAttribute) override;
    DWORD GetNumFaces() override { return m_uFaces; }
    DWORD GetNumVertices() override { return m_uVertices; }
    DWORD GetNumBytesPerVertex() override { return m_uStride; }
    DWORD GetOptions() override { return m_uOptions; }
    HRESULT GetDeclaration(D3DVERTEXELEMENT9 aDeclaration[MAX_FVF_DECL_SIZE]) override;
    HRESULT GetVertexBuffer(IDirect3DVertexBuffer9** ppBuffer) override;
    HRESULT GetIndexBuffer(IDirect3DIndexBuffer9** ppBuffer) override;
    HRESULT LockVertexBuffer(DWORD uFlags, LPVOID* ppData) override
    {
        return m_pVertices->Lock(0, 0, ppData, uFlags);
    }
    HRESULT UnlockVertexBuffer() override { return m_pVertices->Unlock(); }
    HRESULT LockIndexBuffer(DWORD uFlags, LPVOID* ppData) override
    {
        return m_pIndices->Lock(0, 0, ppData, uFlags);
    }
    HRESULT UnlockIndexBuffer() override { return m_pIndices->Unlock(); }
    HRESULT LockAttributeBuffer(DWORD uFlags, DWORD** ppData) override;
    HRESULT UnlockAttributeBuffer() override;
    HRESULT ConvertPointRepsToAdjacency(const DWORD* pPointReps, DWORD* pAdjacency) override;
    HRESULT OptimizeInplace(DWORD uFlags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                            DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap) override;

    // Vertex index of corner c of face f.
    DWORD Corner(const uint8_t* pIndices, DWORD f, int c) const
    {
        // pIndices need not be the start of the buffer: with f and c both 0 this reads the single
        // index at the pointer, which is how ShareCorners uses it.
        if (m_b32)
            return reinterpret_cast<const uint32_t*>(pIndices)[f * 3 + c];
        return reinterpret_cast<const uint16_t*>(pIndices)[f * 3 + c];
    }
    const std::vector<D3DVERTEXELEMENT9>& Declaration() const { return m_aDeclaration; }

private:
    // A stretch of consecutive faces with the same attribute, which can go out in one draw call.
    struct sRun
    {
        DWORD m_uAttribute;
        DWORD m_uFirstFace;
        DWORD m_uFaces;
    };
    void BuildRuns();
    IDirect3DIndexBuffer9* DrawnIndices();
    void ShareCorners();

    IDirect3DDevice9* m_pDevice;
    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DIndexBuffer9* m_pIndices = nullptr;
    IDirect3DVertexDeclaration9* m_pDecl = nullptr;
    // Owned. The indices drawn when corners repeat byte for byte: each points at the first of its
    // copies, so that the device shades a vertex once per draw instead of once per corner. The
    // picture is the same; the buffers' writes counted when it was made tell it is stale.
    IDirect3DIndexBuffer9* m_pShared = nullptr;
    // The starting value makes the comparison in DrawnIndices fail at the first draw, so sharing
    // is tried then.
    uint32_t m_uSharedVertexWrites = UINT32_MAX;
    uint32_t m_uSharedIndexWrites = UINT32_MAX;
    // Includes the end marker, which both CreateVertexDeclaration and callers of GetDeclaration
    // rely on.
    std::vector<D3DVERTEXELEMENT9> m_aDeclaration;
    // One entry per face. The size is fixed in Create, so the pointer handed out by
    // LockAttributeBuffer stays valid.
    std::vector<DWORD> m_aAttributes;
    std::vector<sRun> m_aRuns;
    DWORD m_uFaces = 0;
    DWORD m_uVertices = 0;
    DWORD m_uStride = 0;
    // Index width, 4 bytes when set and 2 otherwise; all index arithmetic depends on it.
    bool m_b32 = false;
    DWORD m_uOptions = 0;
    bool m_bAttributesLocked = false;
};

cD3dxMesh::~cD3dxMesh()
{
    // Create can stop half way, so each of these may still be null.
    for (IUnknown* p :
         {(IUnknown*)m_pVertices, (IUnknown*)m_pIndices, (IUnknown*)m_pDecl, (IUnknown*)m_pShared})
        if (p != nullptr)
            p->Release();
    // The device goes last, after the objects that were made from it.
    m_pDevice->Release();
}

// Size in bytes of one vertex element, used to find the stride; a type not listed counts as 0.
UINT DeclTypeSize(BYTE uType)
{
    switch (uType)
    {
    case D3DDECLTYPE_FLOAT1:
        return 4;
    case D3DDECLTYPE_FLOAT2:
        return 8;
    case D3DDECLTYPE_FLOAT3:
        return 12;
    case D3DDECLTYPE_FLOAT4:
        return 16;
    case D3DDECLTYPE_D3DCOLOR:
    case D3DDECLTYPE_UBYTE4:
    case D3DDECLTYPE_UBYTE4N:
    case D3DDECLTYPE_SHORT2:
    case D3DDECLTYPE_FLOAT16_2:
        return 4;
    case D3DDECLTYPE_SHORT4:
    case D3DDECLTYPE_FLOAT16_4:
        return 8;
    default:
        return 0;
    }
}

// Checks the arguments, copies the declaration, then makes the device objects in turn. A failure
// leaves the later ones null, and D3DXCreateMesh then releases the whole mesh.
HRESULT cD3dxMesh::Create(DWORD uFaces, DWORD uVertices, DWORD uOptions,
                          const D3DVERTEXELEMENT9* pDeclaration)
{
    m_b32 = (uOptions & D3DXMESH_32BIT) != 0;
    m_uOptions = uOptions;
    // 16-bit indices reach 0 to 65535, hence at most 65536 vertices. The face limit keeps the
    // index buffer size within 32 bits: 2^24 * 3 * 4 is about 201 million bytes.
    if (uFaces == 0 || uVertices == 0 || pDeclaration == nullptr || uFaces > (1u << 24) ||
        (!m_b32 && uVertices > 65536) || uVertices > (1u << 24))
        return D3DERR_INVALIDCALL;
    for (int i = 0;; ++i)
    {
        // Stops a declaration without an end marker from being read on and on, and guarantees that
        // GetDeclaration fits the caller's array.
        if (i >= MAX_FVF_DECL_SIZE)
            return D3DERR_INVALIDCALL;
        m_aDeclaration.push_back(pDeclaration[i]);
        if (pDeclaration[i].Stream == 0xFF)
            break;
        // The stride is the furthest end of an element, whatever their order. A FLOAT3 at 0, a
        // FLOAT3 at 12 and a FLOAT2 at 24 give 32.
        m_uStride =
            std::max<DWORD>(m_uStride, pDeclaration[i].Offset + DeclTypeSize(pDeclaration[i].Type));
    }
    m_uFaces = uFaces;
    m_uVertices = uVertices;
    m_aAttributes.assign(uFaces, 0);
    HRESULT hr = m_pDevice->CreateVertexDeclaration(m_aDeclaration.data(), &m_pDecl);
    if (SUCCEEDED(hr))
        hr = m_pDevice->CreateVertexBuffer(uVertices * m_uStride, D3DUSAGE_WRITEONLY, 0,
                                           D3DPOOL_MANAGED, &m_pVertices, nullptr);
    if (SUCCEEDED(hr))
        hr = m_pDevice->CreateIndexBuffer(uFaces * 3 * (m_b32 ? 4 : 2), D3DUSAGE_WRITEONLY,
                                          m_b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                          &m_pIndices, nullptr);
    // The attributes are all 0 at this point, so the result is one run over the whole mesh.
    BuildRuns();
    return hr;
}

// Groups neighbouring faces only. Attributes 0, 0, 1, 0 give three runs: faces 0-1, face 2 and
// face 3, so attribute 0 takes two draws until OptimizeInplace sorts the faces.
void cD3dxMesh::BuildRuns()
{
    m_aRuns.clear();
    for (DWORD f = 0; f < m_uFaces; ++f)
    {
        if (m_aRuns.empty() || m_aRuns.back().m_uAttribute != m_aAttributes[f])
            m_aRuns.push_back({m_aAttributes[f], f, 0});
        ++m_aRuns.back().m_uFaces;
    }
}

// Leaves the declaration, stream 0 and indices set on the device. An attribute that no face has
// draws nothing and still succeeds; the first failing draw ends the loop.
HRESULT cD3dxMesh::DrawSubset(DWORD uAttribute)
{
    m_pDevice->SetVertexDeclaration(m_pDecl);
    m_pDevice->SetStreamSource(0, m_pVertices, 0, m_uStride);
    m_pDevice->SetIndices(DrawnIndices());
    for (const sRun& r : m_aRuns)
        if (r.m_uAttribute == uAttribute)
        {
            HRESULT hr = m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, m_uVertices,
                                                         r.m_uFirstFace * 3, r.m_uFaces);
            if (FAILED(hr))
                return hr;
        }
    return D3D_OK;
}

// Returns the shared indices if there are any, otherwise the mesh's own, and rebuilds the shared
// ones first when a write count has moved. The result is borrowed, with no reference added for the
// caller.
IDirect3DIndexBuffer9* cD3dxMesh::DrawnIndices()
{
    if (m_pVertices == nullptr || m_pIndices == nullptr)
        return m_pIndices;
    // The casts rely on the device having created its own buffer classes; the write counts and
    // bytes are not reachable through the interfaces.
    const cD3d9Buffer& rVertices = static_cast<cD3d9VertexBuffer*>(m_pVertices)->m_sBuffer;
    const cD3d9Buffer& rIndices = static_cast<cD3d9IndexBuffer*>(m_pIndices)->m_sBuffer;
    if (rVertices.m_uWrites != m_uSharedVertexWrites || rIndices.m_uWrites != m_uSharedIndexWrites)
    {
        // Recorded before the attempt, so a mesh with nothing to share, or a failed attempt, is
        // not scanned again on each draw but only after another write.
        m_uSharedVertexWrites = rVertices.m_uWrites;
        m_uSharedIndexWrites = rIndices.m_uWrites;
        ShareCorners();
    }
    return m_pShared != nullptr ? m_pShared : m_pIndices;
}

// Maps every vertex to the first one with the same bytes and writes a copy of the indices through
// that map. On each early return m_pShared is null, and drawing falls back to m_pIndices.
void cD3dxMesh::ShareCorners()
{
    if (m_pShared != nullptr)
        m_pShared->Release();
    m_pShared = nullptr;
    const std::vector<uint8_t>& aVertices =
        static_cast<cD3d9VertexBuffer*>(m_pVertices)->m_sBuffer.m_aData;
    const std::vector<uint8_t>& aIndices =
        static_cast<cD3d9IndexBuffer*>(m_pIndices)->m_sBuffer.m_aData;
    if (aVertices.size() < (size_t)m_uVertices * m_uStride)
        return; // a buffer shorter than the mesh says: drawn through its own indices
    std::vector<DWORD> aFirst(m_uVertices);
    // The keys are views into aVertices, not copies, so that data must stay untouched while the
    // map is in use.
    std::unordered_map<std::string_view, DWORD> sSeen;
    sSeen.reserve(m_uVertices);
    bool bShared = false;
    for (DWORD v = 0; v < m_uVertices; ++v)
    {
        const std::string_view sBytes(
            reinterpret_cast<const char*>(aVertices.data()) + (size_t)v * m_uStride, m_uStride);
        // emplace keeps an existing entry, so this yields the lowest index with these bytes. If
        // vertices 0 and 3 match, aFirst[3] is 0. The match is on bytes, so 0.0 and -0.0 count as
        // different.
        aFirst[v] = sSeen.emplace(sBytes, v).first->second;
        bShared = bShared || aFirst[v] != v;
    }
    const size_t uBytes = m_b32 ? 4 : 2;
    // Without duplicates a second buffer would gain nothing. When made, it has the size and format
    // of the original, so the face offsets in the runs fit both.
    if (!bShared || FAILED(m_pDevice->CreateIndexBuffer((UINT)aIndices.size(), D3DUSAGE_WRITEONLY,
                                                        m_b32 ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                                        D3DPOOL_MANAGED, &m_pShared, nullptr)))
        return;
    void* pData = nullptr;
    if (FAILED(m_pShared->Lock(0, 0, &pData, 0)))
    {
        m_pShared->Release();
        m_pShared = nullptr;
        return;
    }
    uint8_t* pOut = static_cast<uint8_t*>(pData);
    for (size_t i = 0; i + uBytes <= aIndices.size(); i += uBytes)
    {
        const DWORD uIndex = Corner(aIndices.data() + i, 0, 0);
        // An index beyond the vertices has no entry in aFirst and is copied unchanged.
        const DWORD uFirst = uIndex < m_uVertices ? aFirst[uIndex] : uIndex;
        if (m_b32)
            std::memcpy(pOut + i, &uFirst, 4);
        else
        {
            const uint16_t uShort = (uint16_t)uFirst;
            std::memcpy(pOut + i, &uShort, 2);
        }
    }
    m_pShared->Unlock();
}

HRESULT cD3dxMesh::GetDeclaration(D3DVERTEXELEMENT9 aDeclaration[MAX_FVF_DECL_SIZE])
{
    if (aDeclaration == nullptr)
        return D3DERR_INVALIDCALL;
    // The caller's array needs room for the end marker too; Create has limited the total to
    // MAX_FVF_DECL_SIZE.
    std::copy(m_aDeclaration.begin(), m_aDeclaration.end(), aDeclaration);
    return D3D_OK;
}

HRESULT cD3dxMesh::GetVertexBuffer(IDirect3DVertexBuffer9** ppBuffer)
{
    if (ppBuffer == nullptr)
        return D3DERR_INVALIDCALL;
    // The caller receives a reference of its own and has to release it.
    m_pVertices->AddRef();
    *ppBuffer = m_pVertices;
    return D3D_OK;
}

HRESULT cD3dxMesh::GetIndexBuffer(IDirect3DIndexBuffer9** ppBuffer)
{
    if (ppBuffer == nullptr)
        return D3DERR_INVALIDCALL;
    m_pIndices->AddRef();
    *ppBuffer = m_pIndices;
    return D3D_OK;
}

// Gives direct access to the face attributes, one lock at a time. Drawing keeps using the old runs
// until the unlock.
HRESULT cD3dxMesh::LockAttributeBuffer(DWORD uFlags, DWORD** ppData)
{
    if (ppData == nullptr || m_bAttributesLocked)
        return D3DERR_INVALIDCALL;
    m_bAttributesLocked = true;
    *ppData = m_aAttributes.data();
    return D3D_OK;
}

HRESULT cD3dxMesh::UnlockAttributeBuffer()
{
    if (!m_bAttributesLocked)
        return D3DERR_INVALIDCALL;
    m_bAttributesLocked = false;
    // The caller may have changed any attribute, so the runs are derived afresh.
    BuildRuns();
    return D3D_OK;
}

// Writes three entries per face: entry f * 3 + c is the face across the edge from corner c to the
// next corner, or 0xFFFFFFFF if there is none. Faces (0, 1, 2) and (2, 1, 3) share edge 1-2, so
// entry 1 is face 1 and entry 3 is face 0.
HRESULT cD3dxMesh::ConvertPointRepsToAdjacency(const DWORD* pPointReps, DWORD* pAdjacency)
{
    if (pAdjacency == nullptr)
        return D3DERR_INVALIDCALL;
    void* pData = nullptr;
    if (FAILED(m_pIndices->Lock(0, 0, &pData, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    const uint8_t* pIndices = static_cast<const uint8_t*>(pData);
    // Point representatives let vertices that differ only in, say, texture coordinates count as
    // one point. Without them, or for an index out of range, the vertex stands for itself.
    auto Rep = [&](DWORD v)
    { return pPointReps != nullptr && v < m_uVertices ? pPointReps[v] : v; };
    // Each directed edge (a, b) of a face meets the face holding (b, a).
    std::map<std::pair<DWORD, DWORD>, DWORD> mEdges;
    // When several faces have the same directed edge, emplace keeps the first of them.
    for (DWORD f = 0; f < m_uFaces; ++f)
        for (int c = 0; c < 3; ++c)
            mEdges.emplace(
                std::make_pair(Rep(Corner(pIndices, f, c)), Rep(Corner(pIndices, f, (c + 1) % 3))),
                f);
    for (DWORD f = 0; f < m_uFaces; ++f)
        for (int c = 0; c < 3; ++c)
        {
            auto it = mEdges.find(
                std::make_pair(Rep(Corner(pIndices, f, (c + 1) % 3)), Rep(Corner(pIndices, f, c))));
            // A face with a repeated corner can find its own edge reversed; it must not become its
            // own neighbour.
            pAdjacency[f * 3 + c] =
                (it != mEdges.end() && it->second != f) ? it->second : 0xFFFFFFFF;
        }
    m_pIndices->Unlock();
    return D3D_OK;
}

// Reorders faces only, by attribute if asked, and moves indices, attributes and adjacency
// together. Vertices stay in place, which is why the vertex remap comes back null.
HRESULT cD3dxMesh::OptimizeInplace(DWORD uFlags, const DWORD* pAdjacencyIn, DWORD* pAdjacencyOut,
                                   DWORD* pFaceRemap, ID3DXBuffer** ppVertexRemap)
{
    if (ppVertexRemap != nullptr)
        *ppVertexRemap = nullptr;
    std::vector<DWORD> aOrder(m_uFaces);
    // aOrder[n] is the old number of the face that ends up at place n; without sorting it stays
    // the identity.
    std::iota(aOrder.begin(), aOrder.end(), 0);
    // The stable sort keeps the existing order within an attribute. Attributes 2, 0, 1 give the
    // order 1, 2, 0.
    if (uFlags & D3DXMESHOPT_ATTRSORT)
        std::stable_sort(aOrder.begin(), aOrder.end(),
                         [&](DWORD a, DWORD b) { return m_aAttributes[a] < m_aAttributes[b]; });
    void* pData = nullptr;
    if (FAILED(m_pIndices->Lock(0, 0, &pData, 0)))
        return D3DERR_INVALIDCALL;
    size_t uCorner = m_b32 ? 4 : 2;
    // The faces are rewritten in the same buffer, so they must be read from a copy.
    std::vector<uint8_t> aOld(static_cast<uint8_t*>(pData),
                              static_cast<uint8_t*>(pData) + m_uFaces * 3 * uCorner);
    std::vector<DWORD> aOldAttributes = m_aAttributes;
    std::vector<DWORD> aNewIndexOf(m_uFaces);
    for (DWORD n = 0; n < m_uFaces; ++n)
    {
        std::memcpy(static_cast<uint8_t*>(pData) + n * 3 * uCorner,
                    aOld.data() + aOrder[n] * 3 * uCorner, 3 * uCorner);
        m_aAttributes[n] = aOldAttributes[aOrder[n]];
        // The inverse of aOrder: for the order 1, 2, 0 it holds 2, 0, 1, so old face 0 is now face
        // 2.
        aNewIndexOf[aOrder[n]] = n;
        if (pFaceRemap != nullptr)
            pFaceRemap[n] = aOrder[n];
    }
    m_pIndices->Unlock();
    if (pAdjacencyOut != nullptr && pAdjacencyIn != nullptr)
    {
        // The copy lets the caller pass the same array for input and output.
        std::vector<DWORD> aIn(pAdjacencyIn, pAdjacencyIn + m_uFaces * 3);
        for (DWORD n = 0; n < m_uFaces; ++n)
            for (int c = 0; c < 3; ++c)
            {
                DWORD uOld = aIn[aOrder[n] * 3 + c];
                // The neighbours are face numbers too, so the values need translating as well as
                // the places. The "no neighbour" mark is beyond m_uFaces and stays 0xFFFFFFFF.
                pAdjacencyOut[n * 3 + c] = uOld < m_uFaces ? aNewIndexOf[uOld] : 0xFFFFFFFF;
            }
    }
    // Attributes have moved, so the old runs no longer describe the faces.
    BuildRuns();
    return D3D_OK;
}

// Looks in stream 0 only and demands the exact type, so callers can copy the element's bytes
// without converting. The pointer leads into rDecl and lives no longer than it.
const D3DVERTEXELEMENT9* FindElement(const std::vector<D3DVERTEXELEMENT9>& rDecl, BYTE uUsage,
                                     BYTE uIndex, BYTE uType)
{
    for (const D3DVERTEXELEMENT9& r : rDecl)
        if (r.Stream == 0 && r.Usage == uUsage && r.UsageIndex == uIndex && r.Type == uType)
            return &r;
    return nullptr;
}
} // namespace

HRESULT D3DXCreateMesh(DWORD uFaces, DWORD uVertices, DWORD uOptions,
                       const D3DVERTEXELEMENT9* pDeclaration, IDirect3DDevice9* pDevice,
                       ID3DXMesh** ppMesh)
{
    if (pDevice == nullptr || ppMesh == nullptr)
        return D3DERR_INVALIDCALL;
    *ppMesh = nullptr;
    // Kept from the caller until Create has succeeded; on failure *ppMesh stays null.
    cD3dxMesh* pMesh = new cD3dxMesh(pDevice);
    HRESULT hr = pMesh->Create(uFaces, uVertices, uOptions, pDeclaration);
    if (FAILED(hr))
    {
        // Also frees whatever device objects Create had made before it failed.
        pMesh->Release();
        return hr;
    }
    *ppMesh = pMesh;
    return D3D_OK;
}

// Sums a tangent and a binormal from each face into its three corners, then straightens the sums
// against the normal, normalises them and writes them into the vertices. Positions, one set of
// FLOAT2 coordinates, tangent and binormal are required; the normal is optional.
HRESULT D3DXComputeTangent(ID3DXMesh* pMesh, DWORD uTexStage, DWORD uTangentIndex,
                           DWORD uBinormalIndex, DWORD uWrap, const DWORD* pAdjacency)
{
    if (pMesh == nullptr)
        return D3DERR_INVALIDCALL;
    // Valid only for a mesh made by D3DXCreateMesh, since Corner and Declaration are not part of
    // the interface.
    cD3dxMesh* p = static_cast<cD3dxMesh*>(pMesh);
    const auto& rDecl = p->Declaration();
    const D3DVERTEXELEMENT9* pPosition =
        FindElement(rDecl, D3DDECLUSAGE_POSITION, 0, D3DDECLTYPE_FLOAT3);
    const D3DVERTEXELEMENT9* pUv =
        FindElement(rDecl, D3DDECLUSAGE_TEXCOORD, (BYTE)uTexStage, D3DDECLTYPE_FLOAT2);
    const D3DVERTEXELEMENT9* pNormal =
        FindElement(rDecl, D3DDECLUSAGE_NORMAL, 0, D3DDECLTYPE_FLOAT3);
    const D3DVERTEXELEMENT9* pTangent =
        FindElement(rDecl, D3DDECLUSAGE_TANGENT, (BYTE)uTangentIndex, D3DDECLTYPE_FLOAT3);
    const D3DVERTEXELEMENT9* pBinormal =
        FindElement(rDecl, D3DDECLUSAGE_BINORMAL, (BYTE)uBinormalIndex, D3DDECLTYPE_FLOAT3);
    if (pPosition == nullptr || pUv == nullptr || pTangent == nullptr || pBinormal == nullptr)
        return D3DERR_INVALIDCALL;
    void* pVertexData = nullptr;
    void* pIndexData = nullptr;
    if (FAILED(pMesh->LockVertexBuffer(0, &pVertexData)))
        return D3DERR_INVALIDCALL;
    if (FAILED(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &pIndexData)))
    {
        // The vertex lock is already held and must not outlive this failure.
        pMesh->UnlockVertexBuffer();
        return D3DERR_INVALIDCALL;
    }
    uint8_t* pVertices = static_cast<uint8_t*>(pVertexData);
    const uint8_t* pIndices = static_cast<const uint8_t*>(pIndexData);
    DWORD uStride = pMesh->GetNumBytesPerVertex(), uVertices = pMesh->GetNumVertices();
    // Reads one element as a vector; a FLOAT2 fills only x and y and leaves z at 0. memcpy avoids
    // any demand on alignment.
    auto Vec = [&](DWORD v, const D3DVERTEXELEMENT9* pE)
    {
        float a[3] = {0, 0, 0};
        std::memcpy(a, pVertices + v * uStride + pE->Offset,
                    pE->Type == D3DDECLTYPE_FLOAT2 ? 8 : 12);
        return D3DXVECTOR3(a[0], a[1], a[2]);
    };
    // The sums start at zero, so a vertex that no usable face touches ends with a zero tangent and
    // binormal.
    std::vector<D3DXVECTOR3> aT(uVertices, D3DXVECTOR3(0, 0, 0)),
        aB(uVertices, D3DXVECTOR3(0, 0, 0));
    for (DWORD f = 0; f < pMesh->GetNumFaces(); ++f)
    {
        DWORD v[3] = {p->Corner(pIndices, f, 0), p->Corner(pIndices, f, 1),
                      p->Corner(pIndices, f, 2)};
        // A face with an index out of range is skipped, as it would read and write beyond the
        // arrays.
        if (v[0] >= uVertices || v[1] >= uVertices || v[2] >= uVertices)
            continue;
        D3DXVECTOR3 e1 = Vec(v[1], pPosition) - Vec(v[0], pPosition);
        D3DXVECTOR3 e2 = Vec(v[2], pPosition) - Vec(v[0], pPosition);
        D3DXVECTOR3 t1 = Vec(v[1], pUv) - Vec(v[0], pUv), t2 = Vec(v[2], pUv) - Vec(v[0], pUv);
        // Twice the signed area of the face in texture space. Zero means the coordinates fall on a
        // line or a point and fix no direction, so the face adds nothing.
        float fDet = t1.x * t2.y - t2.x * t1.y;
        if (fDet == 0.0f)
            continue;
        float k = 1.0f / fDet;
        // Solves e1 = t1.x * T + t1.y * B and e2 = t2.x * T + t2.y * B. With e1 = (2, 0, 0), e2 =
        // (0, 2, 0), t1 = (1, 0) and t2 = (0, 1), fDet is 1, T is (2, 0, 0) and B is (0, 2, 0).
        D3DXVECTOR3 vT = (e1 * t2.y - e2 * t1.y) * k;
        D3DXVECTOR3 vB = (e2 * t1.x - e1 * t2.x) * k;
        for (DWORD c : v)
        {
            aT[c] = aT[c] + vT;
            aB[c] = aB[c] + vB;
        }
    }
    for (DWORD i = 0; i < uVertices; ++i)
    {
        D3DXVECTOR3 vT = aT[i], vB = aB[i];
        if (pNormal != nullptr)
        {
            D3DXVECTOR3 vN = Vec(i, pNormal);
            // The projection below is right only for a unit normal. This changes the local copy,
            // not the one in the vertex.
            D3DXVec3Normalize(&vN, &vN);
            // Takes out the part along the normal, leaving the vector in the surface. The binormal
            // is treated the same way, but it is not made perpendicular to the tangent.
            vT = vT - vN * D3DXVec3Dot(&vN, &vT);
            vB = vB - vN * D3DXVec3Dot(&vN, &vB);
        }
        D3DXVec3Normalize(&vT, &vT);
        D3DXVec3Normalize(&vB, &vB);
        std::memcpy(pVertices + i * uStride + pTangent->Offset, &vT, 12);
        std::memcpy(pVertices + i * uStride + pBinormal->Offset, &vB, 12);
    }
    pMesh->UnlockIndexBuffer();
    pMesh->UnlockVertexBuffer();
    return D3D_OK;
}

HRESULT D3DXSaveMeshToX(LPCSTR pPath, ID3DXMesh* pMesh, const DWORD* pAdjacency,
                        const void* pMaterials, const void* pEffectInstances, DWORD uMaterials,
                        DWORD uFormat)
{
    return E_NOTIMPL;
}
