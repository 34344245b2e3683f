#pragma once
#include <cstdint>

#include "lcarray.h"         // the visible list type
#include "lglightmapscene.h" // base class

class lcStringAlloc;
class lgObject;

// A level's lightmap file applied to the objects the scene shows: the i-th lit object of the
// visible list takes the i-th lightmap object.
class ldxLightmapScene : public lgLightmapScene
{
public:
    // pVisible: the scene manager's visible list (borrowed; null for a scene that only reads).
    explicit ldxLightmapScene(const lcArray<lgObject*>* pVisible);

    lgLightmapObject* CreateObject() override; // a new empty ldxLightmapObject
    // Hands the coordinates to the batches; false (reported) when the object counts differ.
    bool ApplyLightmaps();

    // Objects that carry no lightmap: the skybox and the pick-up and flame models.
    static bool IsUnlit(const lcStringAlloc& rFileName);

private:
    const lcArray<lgObject*>* m_pVisible;
};
