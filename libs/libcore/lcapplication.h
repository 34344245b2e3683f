#pragma once
#include <cstdint>

class lcDisplay;
class lcPadManager;

// Abstract application of the Windows layer: frame period, pad manager and display. The
// constructor publishes it in g_pApplication. Lives for one pass of the restart loop.
class lcApplication
{
public:
    lcApplication();
    // Deletes the display, then the pad manager (both made with LC_NEW), clears g_pApplication.
    virtual ~lcApplication();
    lcApplication(const lcApplication&) = delete;
    lcApplication& operator=(const lcApplication&) = delete;

    virtual int32_t Run() = 0; // the message loop; returns the exit code
    virtual void Shutdown() = 0;

    double GetFramePeriod() const { return m_dFramePeriod; }
    lcPadManager* GetPadManager() const { return m_pPadManager; }
    lcDisplay* GetDisplay() const { return m_pDisplay; }
    void SetDisplay(lcDisplay* pDisplay) { m_pDisplay = pDisplay; } // takes ownership

protected:
    double m_dFramePeriod = 0.015; // seconds
    uint8_t m_uConstructed = 0;    // set to 1 by the derived class when it is built
    uint8_t m_uFlag = 0;
    lcPadManager* m_pPadManager = nullptr; // owned
    lcDisplay* m_pDisplay = nullptr;       // owned
};

extern lcApplication* g_pApplication;
