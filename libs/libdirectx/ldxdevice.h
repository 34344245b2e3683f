#pragma once
#include <cstdint>

#include "d3d9.h" // D3DCAPS9 and D3DPRESENT_PARAMETERS held by value
#include "ldxrenderview.h"
#include "lgdevice.h"

class ldxDisplay;

// Capabilities of the chosen adapter and what the device derives from them.
struct sDeviceCaps
{
    D3DCAPS9 m_sCaps;
    bool m_bStencil = false; // the depth format is D24S8
    D3DFORMAT m_eDepthFormat = D3DFMT_UNKNOWN;
    D3DFORMAT m_eAdapterFormat = D3DFMT_X8R8G8B8;
    uint32_t m_uShaderLevel = 0; // 0..4
    uint32_t m_uTextureStages = 0;
};

// The Direct3D 9 render device: start-up with its adapter, format and capability checks, the
// views and frame of each frame, device reset, screenshots. Main thread only.
class ldxDevice : public lgDevice
{
public:
    typedef void (*tResizeCallback)(int32_t iWidth, int32_t iHeight);

    ldxDevice();
    ~ldxDevice() override;

    bool Init(HWND__* hWindow) override;
    void Close() override;
    const lgDisplay::tModes& GetDisplayModes() override;
    bool SetRenderViews(const sScreenRect& rScreen, uint32_t uCount,
                        const sScreenRect* pViews) override;
    void SetViewCamera(uint32_t uIndex, const sScreenRect& rRect,
                       const lgCameraSettings& rSettings) override;
    void SetViewMatrix(uint32_t uIndex, const lgMatrix& rCamera) override;
    void SelectView(uint32_t uIndex) override;
    bool IsSphereVisible(uint32_t uIndex, const P3d& rCentre, float fRadius,
                         float& rDistance) override;
    bool CheckDevice() override;
    void Clear() override;
    void BeginScene() override;
    void EndScene() override;
    void PrepareView(bool bClear) override;
    void Present() override;
    void SaveScreenshot(const char* pName) override;
    void ResizeWindow(int32_t iWidth, int32_t iHeight) override;

    void SetResizeCallback(tResizeCallback pCallback) { m_pResizeCallback = pCallback; }
    IDirect3DDevice9* GetD3dDevice() const { return m_pDevice; }
    const sDeviceCaps& GetCaps() const { return m_sCaps; }
    const ldxRenderView& GetView(uint32_t uIndex) const { return m_aViews[uIndex]; }
    uint32_t GetCurrentView() const { return m_uCurrentView; }
    uint32_t GetViewCount() const { return m_uViewCount; }
    bool IsResetPending() const { return m_bResetPending; }
    const D3DPRESENT_PARAMETERS& GetPresentParameters() const { return m_sParams; }

private:
    bool PickAdapter();
    bool PickDepthFormat();
    void ReadShaderLevel();
    bool CreateDevice();
    void SetDefaultStates();
    bool Reset();

    tResizeCallback m_pResizeCallback = nullptr;
    HWND__* m_hWindow = nullptr;
    IDirect3D9* m_pD3d = nullptr;          // owned reference
    IDirect3DDevice9* m_pDevice = nullptr; // owned reference
    D3DPRESENT_PARAMETERS m_sParams;
    ldxDisplay* m_pDisplay = nullptr; // owned
    sDeviceCaps m_sCaps;
    ldxRenderView m_aViews[k_VIEW_COUNT];
    uint32_t m_uCurrentView = 0;
    uint32_t m_uViewCount = 0;
    uint8_t m_aClearColor[4] = {0, 0, 0, 255}; // red, green, blue, alpha
    uint32_t m_uAdapter = 0;
    D3DDEVTYPE m_eDeviceType = D3DDEVTYPE_HAL;
    bool m_bFullScreen = false;
    bool m_bResetPending = false;
    DWORD m_uClearFlags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
};
