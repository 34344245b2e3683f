#pragma once
#include <cstdint>

#include "lcarray.h"       // reflectors and requests, held by value
#include "lgmatrix.h"      // reflection matrix, held by value
#include "lgreflector.h"   // settings, held by value
#include "ldxrenderview.h" // saved view, held by value

class ldxDevice;
class ldxObject;
class ldxShaderManager;
struct IDirect3DStateBlock9;

// Planar mirrors: reflectors shared by the objects that lie in one plane with one blend colour
// (reference-counted; id = index + 1, 0 none), the requests of the reflectors facing the camera
// this frame, and the device preparation of each mirrored pass: the mirror's pixels marked in
// the stencil, the mirrored view and its clip plane. Drawn only with a stencil buffer. Main
// thread only.
class ldxReflectionManager
{
public:
    struct sReflector
    {
        lgReflector m_sSettings;
        float m_afPlane[4];     // world plane a, b, c, d
        float m_afClipPlane[4]; // the same plane
        P3d m_vWorldNormal;
        uint32_t m_uBlendFactor; // A R G B
        lgMatrix m_mReflection;
        uint32_t m_uRefCounter; // 0: a free element
    };

    ldxReflectionManager() = default;
    ~ldxReflectionManager(); // "close before destroy" when still initialised
    ldxReflectionManager(const ldxReflectionManager&) = delete;
    ldxReflectionManager& operator=(const ldxReflectionManager&) = delete;

    // Borrowed device and shader manager (null: no mirrored pass is prepared).
    void Init(ldxDevice* pDevice, ldxShaderManager* pShaders, bool bStencil);
    void Close();
    bool IsInit() const { return m_bInit; }
    bool HasStencil() const { return m_bStencil; }
    // The state block the passes restore (at Init and after a device reset).
    void CreateStateBlock();
    void ReleaseStateBlock();
    IDirect3DStateBlock9* GetStateBlock() const { return m_pStateBlock; }

    // A reflector for an object placed by the matrix: the first free element or a new one.
    uint32_t AddReflector(const lgReflector& rSettings, const lgMatrix& rWorld);
    void ReleaseReflector(uint32_t uReflector);
    // The object moved: it joins another reflector of its plane and colour, keeps its own, or
    // splits from the ones it shared; the id follows.
    void UpdateReflector(uint32_t& ruReflector, const lgMatrix& rWorld);
    const sReflector& GetReflector(uint32_t uReflector) const
    {
        return m_aReflectors[uReflector - 1];
    }
    uint32_t GetReflectorCount() const { return m_aReflectors.GetSize(); }

    // The object's reflector is visible this frame: a request when the camera of the device's
    // current view sees its reflecting side (or the object joins the reflector's request).
    void RequestReflection(uint32_t uReflector, ldxObject* pObject);
    uint32_t GetRequestCount() const { return m_aRequests.GetSize(); }
    uint32_t GetRequestReflector(uint32_t uRequest) const
    {
        return m_aRequests[uRequest]->m_uReflector;
    }
    uint32_t GetRequestObjectCount(uint32_t uRequest) const
    {
        return m_aRequests[uRequest]->m_apObjects.GetSize();
    }
    const ldxObject* GetRequestObject(uint32_t uRequest, uint32_t uObject) const
    {
        return m_aRequests[uRequest]->m_apObjects[uObject];
    }
    // Marks the request's objects in the stencil and pushes their depth to the far plane, then
    // turns rView into the mirrored view (saved first) with its clip plane and render states;
    // its frustum leaves out what that plane clips whole.
    // The request's reflector id.
    uint32_t BeginReflection(uint32_t uRequest, ldxRenderView& rView);
    // The request's objects through the effect and technique, with the view's matrices.
    void DrawRequest(uint32_t uRequest, const ldxRenderView& rView, uint32_t eShader,
                     uint32_t uKey);
    const ldxRenderView& GetSavedView() const { return m_sSavedView; }
    void ClearRequests();

private:
    struct sRequest
    {
        uint32_t m_uReflector;
        lcArray<ldxObject*> m_apObjects; // borrowed, this frame
    };
    uint32_t TakeFreeElement();
    void PlaceReflector(sReflector& rReflector, const P3d& vPosition, const P3d& vNormal);

    bool m_bInit = false;
    bool m_bStencil = false;
    ldxDevice* m_pDevice = nullptr;         // borrowed
    ldxShaderManager* m_pShaders = nullptr; // borrowed
    ldxRenderView m_sSavedView;
    lcArray<sReflector> m_aReflectors;
    lcArray<sRequest*> m_aRequests;                // owned, this frame
    IDirect3DStateBlock9* m_pStateBlock = nullptr; // owned reference
};
