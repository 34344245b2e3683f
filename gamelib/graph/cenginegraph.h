#pragma once
#include <cstdint>

#include "lcarray.h"  // lcArray, held by value
#include "lgmatrix.h" // lgMatrix, held by value
#include "lcstringvector.h" // the console lines, held by value

class cEngines;
class lgDevice;
class lgObject;
class lgResourceCache;

// The graph engine: what is drawn of the world objects. It keeps the frame clock, the world
// objects and graph-object matrices by engine object id, the per-view HUD draw lists and the
// console lines. Owned by the engines facade. Main thread only.
class cEngineGraph
{
public:
    static constexpr uint32_t k_MAX_VIEWS = 4;

    virtual ~cEngineGraph(); // "close before destroy"
    // pDevice (borrowed) loads the models of the world objects; null: the facade's device.
    void Init(cEngines* pEngines, lgDevice* pDevice = nullptr);
    void Close(); // releases the world objects left and deletes the resource cache

    // World objects: graph objects of the world by engine object id, instances of the resource
    // cache. The named object of a model file (empty name: the file's first object), or null
    // after a report ("not found %s:%s with ID %d (%d)").
    lgObject* CreateNamedWorldObject(uint32_t uID, const char* pFile, const char* pObject,
                                     bool bVisible);
    // Files an instance made elsewhere (owned by the cache from now on) and shows it.
    void FileWorldObject(uint32_t uID, lgObject* pObject);
    lgObject* GetWorldObject(uint32_t uID) const; // asserts "pObject"
    void DestroyWorldObject(uint32_t uID);        // back to the resource cache
    // Made on first use, on the device of Init or else the facade's (null: loads nothing).
    lgResourceCache* GetResourceCache();
    lgDevice* GetDevice() const;

    // The start of a rendered frame at engine time dNow (seconds): the last frame duration
    // becomes the time since the previous start (0 for the first frame).
    void StartFrame(double dNow);
    double GetTime() const { return m_dTime; }
    double GetLastFrameDuration() const { return m_dLastFrameDuration; }

    // Files a graph object under an engine object id (the collision engine's creators do).
    void CreateObject(uint32_t uID, bool bVisible);
    void SetObjectMatrix(uint32_t uID, const lgMatrix& rMatrix);
    bool GetObjectMatrix(uint32_t uID, lgMatrix& rOut) const; // false without a graph object
    void SetObjectVisible(uint32_t uID, bool bVisible);
    bool IsObjectVisible(uint32_t uID) const;
    void DestroyObject(uint32_t uID);
    // Bit 2: the object is animated; bit 3: one of its materials carries the material flag.
    uint32_t GetObjectFlags(uint32_t uID) const;
    // Index of a named part of an object (-1 when absent) and that part's matrix.
    int32_t GetObjectAtomicIndex(uint32_t uID, const char* pName) const;
    void GetObjectAtomicMatrix(uint32_t uID, int32_t iIndex, lgMatrix& rOut) const;

    // The on-screen console: lines in the order they came, drawn with the overlays.
    void AddConsoleLine(const lcStringAlloc& rText);
    const lcStringVector& GetConsoleLines() const { return m_asConsole; }

    void DrawHUD(uint32_t uHUDID, uint32_t uView); // queued for the view's next draw
    void DestroyHUD(uint32_t uHUDID);
    // The HUDs queued for a view since the last call, in order; the list is emptied.
    void TakeDrawnHUDs(uint32_t uView, lcArray<uint32_t>& rOut);

private:
    struct sGraphObject
    {
        uint32_t m_uID; // 0: free
        lgMatrix m_mMatrix;
        bool m_bVisible;
    };
    sGraphObject* Find(uint32_t uID);
    const sGraphObject* Find(uint32_t uID) const;

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr; // borrowed
    double m_dTime = 0.0;           // engine time of the current frame, seconds
    double m_dLastFrameDuration = 0.0;
    bool m_bFrameStarted = false;
    lcArray<sGraphObject> m_asObjects;           // by engine object id
    lcArray<uint32_t> m_aauHUDs[k_MAX_VIEWS];    // HUD ids queued per view
    lcStringVector m_asConsole;                  // from Init to Close
    lcArray<lgObject*> m_apWorldObjects;         // by engine object id; the cache owns them
    lgResourceCache* m_pResourceCache = nullptr; // owned
    lgDevice* m_pDevice = nullptr;               // borrowed
};
