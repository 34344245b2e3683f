#pragma once
#include <cstdint>
#include <list>

class cClientSim;
class cEngines;
class cWorldAccess;
struct sOrder;

// The point-of-view cameras of the level on this client: kept in their cycling order, shown in
// the first local view on request, and animated (a yaw or bob oscillation) every simulation
// step while shown. Owned by the client simulation; main thread only.
class cClientCameraManager
{
public:
    struct sPOVCamera
    {
        uint32_t m_uCameraID;
        float m_fOrderKey;     // position in the cycle, ascending
        float m_fLookDistance; // ahead of the camera, the point a bobbing camera keeps aimed at
        float m_fBobAmplitude; // full swing; the motion uses half
        float m_fYawAmplitude; // degrees, full swing; the motion uses half
        float m_fSpeed;        // multiplies the game time in milliseconds; 0 never animates
        float m_fLastOffset;
    };

    virtual ~cClientCameraManager(); // reports "close before destroy"
    void Init(cWorldAccess* pWorldAccess, cClientSim* pClientSim, cEngines* pEngines);
    void Close(); // empties the list

    // Order 4 adds a point-of-view camera; order 119 removes one (view 0 first leaves it when
    // it is shown). Other orders change nothing.
    void ProcessOrder(const sOrder* pOrder);
    void UpdatePOV(); // once per client step, while a camera is shown
    bool SetPOVActive(bool bActive); // false when there is no camera to show
    void NextPOVCamera();

    bool IsPOVActive() const { return m_bPOVActive; }
    const std::list<sPOVCamera>& GetPOVCameras() const { return m_lPOVCameras; }
    uint32_t GetCurrentPOVCamera() const; // 0 when none

private:
    void ShowInViewZero(uint32_t uCameraID);
    void AddCamera(const sOrder* pOrder);
    void RemoveCamera(const sOrder* pOrder);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cClientSim* m_pClientSim = nullptr;     // borrowed; owns this manager
    cEngines* m_pEngines = nullptr;         // borrowed
    bool m_bPOVActive = false;
    std::list<sPOVCamera> m_lPOVCameras; // one map: sorted by order key
    std::list<sPOVCamera>::iterator m_itLastPOV = m_lPOVCameras.end();
};
