// Fuzz target of the effect-file parser: every input is a whole effect text, created on a device
// of a hidden window as the render device creates its effects, with "Common.fxh" of the sample
// effects for its include. A created effect runs its first technique's passes once.
#include "fuzzdevice.h"
#include "sourcetree.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
class cInclude final : public ID3DXInclude
{
public:
    cInclude()
    {
        std::ifstream tFile(SourceTree() / "tools/sampledata/effects/Common.fxh", std::ios::binary);
        m_sCommon.assign(std::istreambuf_iterator<char>(tFile), std::istreambuf_iterator<char>());
    }
    HRESULT Open(D3DXINCLUDE_TYPE, LPCSTR pName, LPCVOID, LPCVOID* ppData, UINT* pBytes) override
    {
        if (pName == nullptr || std::string(pName) != "Common.fxh")
            return E_FAIL;
        *ppData = m_sCommon.data();
        *pBytes = static_cast<UINT>(m_sCommon.size());
        return D3D_OK;
    }
    HRESULT Close(LPCVOID) override { return D3D_OK; }

private:
    std::string m_sCommon;
};

// The device and the include handler, made once.
struct sDevice : sFuzzDevice
{
    cInclude m_tInclude;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sDevice s_tDevice; // kept for the whole run
    if (s_tDevice.m_pDevice == nullptr || uSize > 0x10000)
        return 0;
    ID3DXEffect* pEffect = nullptr;
    ID3DXBuffer* pErrors = nullptr;
    D3DXCreateEffect(s_tDevice.m_pDevice, pData, static_cast<UINT>(uSize), nullptr,
                     &s_tDevice.m_tInclude, D3DXFX_DONOTSAVESTATE, nullptr, &pEffect, &pErrors);
    if (pErrors != nullptr)
        pErrors->Release();
    if (pEffect != nullptr)
    {
        UINT uPasses = 0;
        if (SUCCEEDED(pEffect->Begin(&uPasses, 0)))
        {
            for (UINT u = 0; u < uPasses; ++u)
            {
                pEffect->BeginPass(u);
                pEffect->CommitChanges();
                pEffect->EndPass();
            }
            pEffect->End();
        }
        pEffect->Release();
    }
    return 0;
}
