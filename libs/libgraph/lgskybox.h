#pragma once

#include "lcstring.h" // face texture names, held by value
#include "p3d.h"      // position, held by value

// The skybox of a universe: a cube of half-size "Scale" around "Position", one texture per face
// (names below the device's texture folder). A scale of 0 means no skybox.
struct lgSkybox
{
    enum : uint32_t
    {
        E_FACE_BACK,
        E_FACE_RIGHT,
        E_FACE_UP,
        E_FACE_DOWN,
        E_FACE_LEFT,
        E_FACE_FRONT,
        E_FACE_MAX
    };

    // The universe's world box, given with the skybox; the device does not use it.
    P3d m_vWorldUp;
    P3d m_vWorldDown;
    P3d m_vPosition;
    float m_fScale = 0.0f;
    lcStringAlloc m_asFaces[E_FACE_MAX]; // by face: the material of face i is i
};
