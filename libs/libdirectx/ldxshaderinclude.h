#pragma once
#include <cstdint>

#include "d3dx9.h"   // ID3DXInclude, the base class
#include "lcarray.h" // buffers, held by value

// Include lines of effect sources: "Bin/shaders/" + name through the file manager. Each buffer
// handed out stays owned here until the compiler closes it. Main thread only.
class ldxShaderInclude : public ID3DXInclude
{
public:
    ldxShaderInclude() = default;
    virtual ~ldxShaderInclude(); // "m_apBuffers.empty()"
    ldxShaderInclude(const ldxShaderInclude&) = delete;
    ldxShaderInclude& operator=(const ldxShaderInclude&) = delete;

    // S_OK with the whole file; E_FAIL when it cannot be opened or read whole.
    HRESULT Open(D3DXINCLUDE_TYPE eType, LPCSTR pName, LPCVOID pParentData, LPCVOID* ppData,
                 UINT* pBytes) override;
    // Frees a buffer of Open; E_FAIL for a pointer it did not hand out.
    HRESULT Close(LPCVOID pData) override;
    uint32_t GetOpenCount() const { return m_apBuffers.GetSize(); }

private:
    lcArray<uint8_t*> m_apBuffers; // owned, LC_ALLOC
};
