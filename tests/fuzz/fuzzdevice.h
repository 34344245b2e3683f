#pragma once
// A device on a hidden window, made once for a fuzz target's whole run as the game makes its own.
#include "d3d9testing.h"
#include "d3dx9.h"

struct sFuzzDevice
{
    sFuzzDevice()
    {
        m_hWnd = D3d9TestCreateWindow(64, 48);
        m_pD3d = m_hWnd != nullptr ? Direct3DCreate9(D3D_SDK_VERSION) : nullptr;
        if (m_pD3d == nullptr)
            return;
        D3DPRESENT_PARAMETERS sParams = {};
        sParams.BackBufferFormat = D3DFMT_UNKNOWN;
        sParams.BackBufferCount = 1;
        sParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
        sParams.hDeviceWindow = m_hWnd;
        sParams.Windowed = TRUE;
        sParams.EnableAutoDepthStencil = TRUE;
        sParams.AutoDepthStencilFormat = D3DFMT_D24S8;
        sParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
        m_pD3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWnd,
                             D3DCREATE_HARDWARE_VERTEXPROCESSING, &sParams, &m_pDevice);
    }
    ~sFuzzDevice()
    {
        if (m_pDevice != nullptr)
            m_pDevice->Release();
        if (m_pD3d != nullptr)
            m_pD3d->Release();
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }
    sFuzzDevice(const sFuzzDevice&) = delete;
    sFuzzDevice& operator=(const sFuzzDevice&) = delete;

    HWND m_hWnd = nullptr;
    IDirect3D9* m_pD3d = nullptr;
    IDirect3DDevice9* m_pDevice = nullptr;
};
