#pragma once
// A device started on a hidden test window, with the resource cache the engines facade would
// give it. Declare it after the test's cTestCoreServices (and working folder).
#include <filesystem>

#include "d3d9testing.h"
#include "lcmemorymanager.h"
#include "ldxdevice.h"
#include "lgresourcecache.h"
#include "sourcetree.h"

// The effect files of the sample data under "Bin/shaders/" of the working folder, where the
// device's shader manager reads them at start-up.
inline void InstallSampleEffects()
{
    const std::filesystem::path sFrom = SourceTree() / "tools/sampledata/effects";
    std::error_code ec;
    std::filesystem::create_directories("Bin/shaders", ec);
    std::filesystem::copy(sFrom, "Bin/shaders",
                          std::filesystem::copy_options::recursive |
                              std::filesystem::copy_options::overwrite_existing,
                          ec);
}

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
        InstallSampleEffects();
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
