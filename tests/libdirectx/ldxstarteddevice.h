#pragma once
// A device started on a hidden test window, with the resource cache the engines facade would
// give it. Declare it after the test's cTestCoreServices (and working folder).
#include "d3d9testing.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "lgresourcecache.h"

struct sStartedDevice
{
    HWND m_hWnd = nullptr;
    ldxDevice* m_pDevice = nullptr;
    lgResourceCache* m_pCache = nullptr;

    sStartedDevice() = default;
    sStartedDevice(const sStartedDevice&) = delete;
    sStartedDevice& operator=(const sStartedDevice&) = delete;
    // False without a display (run under xvfb-run) or when the device does not start.
    bool Start(int iWidth, int iHeight)
    {
        m_hWnd = D3d9TestCreateWindow(iWidth, iHeight);
        if (m_hWnd == nullptr)
            return false;
        m_pDevice = LC_NEW(ldxDevice)();
        if (!m_pDevice->Init(m_hWnd))
            return false;
        m_pCache = LC_NEW(lgResourceCache)(m_pDevice);
        m_pDevice->SetResourceCache(m_pCache);
        return true;
    }
    ~sStartedDevice()
    {
        if (m_pDevice != nullptr)
        {
            m_pDevice->UnloadLightmaps();
            LC_DELETE(m_pCache);
            m_pDevice->Close();
            LC_DELETE(m_pDevice);
        }
        if (m_hWnd != nullptr)
            D3d9TestDestroyWindow(m_hWnd);
    }
};
