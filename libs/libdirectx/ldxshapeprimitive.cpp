/*
 * Holds the geometry of one debug shape on the Direct3D device and draws it as a line list. The
 * vertices are filled once; the lines then come from an index buffer shared with other shapes,
 * from one filled here, or from the vertex order itself. Render draws on the device kept by
 * CreateVertices, and needs both vertices and a line count before it does anything.
 */
#include "ldxshapeprimitive.h"

#include <cstring>

#include "d3d9.h"
#include "lcglobals.h"

ldxShapePrimitive::ldxShapePrimitive(int32_t iID, E_SHAPE_KIND eKind) : m_eKind(eKind)
{
    m_iID = iID;
}

ldxShapePrimitive::~ldxShapePrimitive()
{
    // Gives back this shape's reference; a shared buffer lives on while others still hold theirs.
    if (m_pIndices != nullptr)
        m_pIndices->Release();
    if (m_pVertices != nullptr)
        m_pVertices->Release();
}

bool ldxShapePrimitive::CreateVertices(IDirect3DDevice9* pDevice, const sShapeVertex* pVertices,
                                       uint32_t uCount)
{
    LC_ASSERT(m_pVertices == nullptr, "!(*_ppVB)");
    if (m_pVertices != nullptr || uCount == 0)
        return false;
    m_pDevice = pDevice;
    // 16 bytes a vertex, so 24 vertices take 384 bytes.
    const UINT uSize = uCount * sizeof(sShapeVertex);
    void* pData = nullptr;
    if (FAILED(pDevice->CreateVertexBuffer(uSize, D3DUSAGE_WRITEONLY, 0x42, D3DPOOL_MANAGED,
                                           &m_pVertices, nullptr)))
        return false;
    if (FAILED(m_pVertices->Lock(0, 0, &pData, 0)))
        return false;
    std::memcpy(pData, pVertices, uSize);
    m_pVertices->Unlock();
    m_iVertexCount = static_cast<int32_t>(uCount);
    return true;
}

void ldxShapePrimitive::ShareIndices(IDirect3DIndexBuffer9* pIndices, uint32_t uLines)
{
    LC_ASSERT(m_pIndices == nullptr, "!(*_ppIB)");
    if (m_pIndices != nullptr || pIndices == nullptr)
        return;
    // Pairs with the Release in the destructor, which treats shared and own buffers alike.
    pIndices->AddRef();
    m_pIndices = pIndices;
    m_iLineCount = static_cast<int32_t>(uLines);
}

bool ldxShapePrimitive::CreateIndices(IDirect3DDevice9* pDevice, const uint16_t* pIndices,
                                      uint32_t uLines)
{
    LC_ASSERT(m_pIndices == nullptr, "!(*_ppIB)");
    if (m_pIndices != nullptr || uLines == 0)
        return false;
    // Two 16-bit indices a line: 12 lines take 48 bytes.
    const UINT uSize = uLines * 2 * sizeof(uint16_t);
    void* pData = nullptr;
    if (FAILED(pDevice->CreateIndexBuffer(uSize, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                          D3DPOOL_MANAGED, &m_pIndices, nullptr)))
        return false;
    if (FAILED(m_pIndices->Lock(0, 0, &pData, 0)))
        return false;
    std::memcpy(pData, pIndices, uSize);
    m_pIndices->Unlock();
    m_iLineCount = static_cast<int32_t>(uLines);
    return true;
}

void ldxShapePrimitive::Render()
{
    if (m_pVertices == nullptr || m_iLineCount <= 0)
        return;
    m_pDevice->SetFVF(0x42);
    m_pDevice->SetStreamSource(0, m_pVertices, 0, sizeof(sShapeVertex));
    if (m_pIndices != nullptr)
    {
        m_pDevice->SetIndices(m_pIndices);
        // The last argument counts lines, not indices: 12 lines read 24 indices.
        m_pDevice->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 0, (UINT)m_iVertexCount, 0,
                                        (UINT)m_iLineCount);
    }
    else
        m_pDevice->DrawPrimitive(D3DPT_LINELIST, 0, (UINT)m_iLineCount);
}
