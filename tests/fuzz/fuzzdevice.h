#pragma once
// A device on a hidden window, made once for a fuzz target's whole run as the game makes its own.
#include "d3d9testing.h"
#include "d3dx9.h"

struct sFuzzDevice
{
    sFuzzDevice()
    {
        m_hWnd = D3d9TestCreateWindow(64, 48);
        D3d9TestCreateDevice(m_hWnd, &m_pD3d, &m_pDevice);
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
