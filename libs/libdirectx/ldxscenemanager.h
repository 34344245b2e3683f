#pragma once
#include <cstdint>

#include "lcarray.h" // visible list, held by value

class lgObject;

// The scene manager of the device. Holds the visible list: the graph objects the scene shows, in
// the order they were made visible (the lightmap file follows this order).
class ldxSceneManager
{
public:
    ldxSceneManager() = default;
    ~ldxSceneManager();
    ldxSceneManager(const ldxSceneManager&) = delete;
    ldxSceneManager& operator=(const ldxSceneManager&) = delete;

    // Adds the object at the end of the list (once), or takes it out keeping the others' order.
    void SetObjectVisible(lgObject* pObject, bool bVisible);
    const lcArray<lgObject*>& GetVisibleList() const { return m_aVisible; }

private:
    lcArray<lgObject*> m_aVisible; // borrowed: objects leave before they are deleted
};
