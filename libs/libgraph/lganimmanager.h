#pragma once
#include <cstdint>

#include "lcarray.h"     // entries and builders, held by value
#include "lganimframe.h" // sFrameBuilder, held in the table

class lcStringAlloc;
class lgAnimation;

// Shares the key-frame tracks of "GFX/Anims/" by name with a reference count; the id of a track
// is its index, and a released track leaves a hole that the next new track fills (highest hole
// first). Created by the device, published as g_pAnimManager. Main thread only.
class lgAnimManager
{
public:
    lgAnimManager();
    ~lgAnimManager(); // reports and deletes tracks still held; clears g_pAnimManager
    lgAnimManager(const lgAnimManager&) = delete;
    lgAnimManager& operator=(const lgAnimManager&) = delete;

    void RegisterFrameBuilder(const char* pTypeName, tAnimFrameBuilder pBuild);
    // The id of the track (name relative to "GFX/Anims/", without ".lda"), loaded on its first
    // request; an id is returned whether or not the file could be read.
    uint32_t AddAnimation(const lcStringAlloc& rName);
    void ReleaseAnimation(uint32_t uId);
    // The track at the time (seconds) into the frame; an unknown id resets the frame.
    void Evaluate(uint32_t uId, double tTime, lgAnimFrame* pFrame);
    double GetTotalTime(uint32_t uId) const; // 0 for an unknown id
    // A new frame of the type name (ignoring case), owned by the caller; null when unknown.
    lgAnimFrame* CreateFrame(const char* pTypeName) const;

    uint32_t GetRefCount(uint32_t uId) const;            // 0 for a hole or an unknown id
    const lgAnimation* GetAnimation(uint32_t uId) const; // null for a hole or an unknown id

private:
    struct sEntry
    {
        uint32_t m_uRefCounter;
        lgAnimation* m_pAnimation; // owned
    };
    sEntry* Find(uint32_t uId) const;

    lcArray<sEntry*> m_aAnims; // owned; null: a hole
    lcArray<sFrameBuilder> m_aBuilders;
};

extern lgAnimManager* g_pAnimManager;
