#pragma once
#include <cstdint>

#include "lcstring.h"      // lcStringAlloc, held by value
#include "lcstringfixed.h" // lcStringFixed, held by value
#include "lgmatrix.h" // lgMatrix, held by value

class cEngines;

// What the car hands to its camera before each update.
struct sCarCameraInput
{
    lgMatrix* m_pAtomMatrix = nullptr; // the camera atom's matrix in the car's frame (written)
    const lgMatrix* m_pCarMatrix = nullptr;
    double m_dStep = 0.01;
    int32_t m_iPreBoostCounter = 0;
    P3d m_vVelocity;
    bool m_bUpsideDown = false;
    bool m_bAirborne = false;
    bool m_bLoopStick = false;
    int32_t m_iPlayerState = 3;
    P3d m_vOffset; // loop-stick offset, zero while the flag is clear
    cEngines* m_pEngines = nullptr;
};

// An orbit of a stand-by camera (a level's spectator settings).
struct sStandByCameraSettings
{
    P3d m_vRotCenter;
    P3d m_vLookAt = P3d(0.0f, 0.0f, 1.0f);
    float m_fHeight = 10.0f;
    float m_fRadius = 20.0f;
    float m_fRotSpeed = 10.0f; // degrees per second
    float m_fUpSpeed = 0.0f;   // radians per second
    float m_fUpRange = 0.0f;
};

// The cameras that follow one car for a local player: the play cameras and their rear mirrors
// from "Bin/Settings/camera settings.ini" (camera N + i mirrors camera i), then two stand-by
// cameras orbiting the level before and after a race. Writes the matrix of the car's camera
// atom (in the car's frame) and keeps its own world matrix. Embedded in the car; main thread.
class cCameraCar
{
public:
    static constexpr const char* k_SETTINGS_FILE = "Bin/Settings/camera settings.ini";
    static constexpr uint32_t k_STANDBY_CAMERAS = 2;
    static constexpr uint32_t k_MAX_SECTIONS = 16; // sections beyond are reported and left

    enum E_AREA : uint32_t
    {
        E_AREA_NONE = 0,
        E_AREA_SPHERE = 1,
        E_AREA_BOX = 2
    };

    // Reads the settings; a missing file, one without a section or with an odd count is
    // reported, and the camera then has no play camera.
    cCameraCar();
    ~cCameraCar();
    cCameraCar(const cCameraCar&) = delete;
    cCameraCar& operator=(const cCameraCar&) = delete;

    // Selects a camera; returns the camera text. Without play cameras only stand-by cameras
    // can be selected, and the atom matrix stays as it is.
    const lcStringAlloc& SetCamera(uint32_t uIndex, bool bTransition);
    void EnableStandByCamera(uint32_t uStyle);
    void DisableStandByCamera();
    void SetStandBySettings(uint32_t uStyle, const sStandByCameraSettings& rSettings);
    // Type 2 box (position - size .. position + size), 1 sphere (radius size.x); any other
    // type is reported and removes the area.
    void SetCameraArea(const P3d& rPosition, const P3d& rSize, uint32_t uType);

    // The update of the current camera, then the transition; the world matrix follows.
    void Update(sCarCameraInput& rInput);
    void UpdateFixed(sCarCameraInput& rInput);
    void UpdateFollow(sCarCameraInput& rInput);
    void UpdateChase(sCarCameraInput& rInput);
    void UpdateStandBy(sCarCameraInput& rInput, uint32_t uStyle);
    void UpdateTransition(sCarCameraInput& rInput);

    uint32_t GetCurrentCamera() const { return m_uCurrent; }
    uint32_t GetPlayCameraCount() const { return m_uPlayCameras; }
    uint32_t GetMirrorCameraCount() const { return m_uMirrorCameras; }
    uint32_t GetStandByCameraCount() const { return k_STANDBY_CAMERAS; }
    bool IsStandByEnabled() const { return m_uEnabledStandBy != UINT32_MAX; }
    uint32_t GetEnabledStandByCamera() const { return m_uEnabledStandBy; }
    bool IsMirrorCamera(uint32_t uIndex) const
    {
        return uIndex >= m_uPlayCameras && uIndex < m_uPlayCameras + m_uMirrorCameras;
    }
    bool IsStandByCamera(uint32_t uIndex) const
    {
        return uIndex >= m_uPlayCameras + m_uMirrorCameras;
    }
    const lcStringAlloc& GetText() const { return m_sText; }
    const lgMatrix& GetWorldMatrix() const { return m_mWorld; }
    const P3d& GetPreviousPosition() const { return m_vPrevious; }
    bool IsTransition() const { return m_bTransition; }
    void SetPreviousPosition(const P3d& rPosition) { m_vPrevious = rPosition; }
    // Camera-area clamp, only while playing (state 3).
    P3d KeepInsideArea(const P3d& rCamera, const P3d& rCar, int32_t iPlayerState) const;
    // Smoothing factors (for tests of the two following modes).
    float FollowFactor(float fSpeed) const;
    float ChaseFactor(float fSpeed) const;

private:
    struct sCameraSettings
    {
        lcStringFixed<126> m_sName;
        P3d m_vStart;
        P3d m_vLookAt = P3d(0.0f, 0.0f, 1.0f);
        float m_fCoef = 0.05f;
        float m_fYCoefUp = 1.0f;
        float m_fYCoefDown = 1.0f;
    };

    void ReadSettings();
    // The atom matrix from a camera position and a look-at point, both in world coordinates.
    void LookAt(sCarCameraInput& rInput, const P3d& rFrom, const P3d& rTo) const;
    P3d FirstPosition(const sCarCameraInput& rInput, const P3d& rStart) const;

    uint32_t m_uCurrent = 0;
    lcStringAlloc m_sText;
    sCameraSettings m_sCurrent;
    P3d m_vPrevious;
    float m_fPhase = 0.0f;
    bool m_bInitialised = false;
    bool m_bStandByOnTarget = false; // traced once
    uint32_t m_uPlayCameras = 0;
    uint32_t m_uMirrorCameras = 0;
    uint32_t m_uEnabledStandBy = UINT32_MAX;
    bool m_bTransition = false;
    lgMatrix m_mWorld;
    uint32_t m_eArea = E_AREA_NONE;
    P3d m_vAreaMin, m_vAreaMax; // box corners, or centre and (radius, 0, 0)
    sCameraSettings m_asCameras[k_MAX_SECTIONS]; // the file's sections, in file order
    sStandByCameraSettings m_asStandBy[k_STANDBY_CAMERAS];
};
