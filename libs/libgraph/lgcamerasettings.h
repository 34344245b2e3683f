#pragma once
#include <cstdint>

class lcIni;

// A level's view camera record (32 bytes): planes, field of view and clear colour.
struct lgCameraSettings
{
    // Defaults, then the level's "Camera" section when it has one: "FarClip", "NearClip" and
    // "Color" (three values 0..255, cut to bytes); the near-plane width follows.
    void ReadIni(lcIni& rIni);

    float m_fFarPlane = 20000.0f;
    float m_fNearPlane = 0.1f;
    float m_fNearPlaneWidth = 0.2f;    // 2 x near x tan(field of view / 2)
    float m_fFieldOfView = 1.5707964f; // horizontal, radians
    uint32_t m_auSpare[2] = {0, 0};    // nothing reads them
    uint8_t m_bPerspective = 1;
    uint8_t m_aClearColor[4] = {0, 0, 0, 255}; // red, green, blue, alpha
    uint8_t m_aPad[3] = {0, 0, 0};             // named, so no stack garbage travels in orders
};
static_assert(sizeof(lgCameraSettings) == 32, "copied whole into orders");
