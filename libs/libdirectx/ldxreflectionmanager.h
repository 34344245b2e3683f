#pragma once
#include <cstdint>

#include "lcarray.h"       // requests, held by value
#include "ldxrenderview.h" // saved view, held by value

// The planar reflections of a frame: the requests of the reflectors in view and the view saved
// while a mirrored pass draws. Mirroring the view, the clip plane and the stencil marking of the
// reflector belong to the reflections; until they exist a pass draws with the view unchanged.
class ldxReflectionManager
{
public:
    struct sRequest
    {
        uint32_t m_uReflector;  // reflector id: the layer of its surface
        uint32_t m_uBlendColor; // D3DRS_BLENDFACTOR of its surface
    };

    void Init(bool bStencil) { m_bStencil = bStencil; }
    ~ldxReflectionManager() { m_aRequests.FreeAll(); }

    bool HasStencil() const { return m_bStencil; }
    void Request(uint32_t uReflector, uint32_t uBlendColor);
    uint32_t GetRequestCount() const { return m_aRequests.GetSize(); }
    const sRequest& GetRequest(uint32_t uIndex) const { return m_aRequests[uIndex]; }
    // Saves the view for the end of the pass; the reflector id of request k.
    uint32_t BeginReflection(uint32_t uRequest, const ldxRenderView& rView);
    const ldxRenderView& GetSavedView() const { return m_sSavedView; }
    void ClearRequests() { m_aRequests.RemoveAll(); }

private:
    lcArray<sRequest> m_aRequests;
    ldxRenderView m_sSavedView;
    bool m_bStencil = false;
};
