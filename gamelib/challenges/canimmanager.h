#pragma once
#include <cstdint>

#include "lcarray.h"  // lcArray, the entries held by value
#include "lgmatrix.h" // lgMatrix, held by value in the entries

class cWorldAccess;
class lcStringAlloc;

// Moves the animated level objects of a client challenge along their key-frame track every
// step, and the cars standing on them with them. Owned by the client challenge from its Init to
// its Close. Times in seconds. Main thread only.
class cAnimManager
{
public:
    struct sAnimation
    {
        uint32_t m_uResidentID;
        uint32_t m_uAnimationID; // of the graphics library's animation manager
        double m_tTime;
        lgMatrix m_mUndo;     // inverse of the transform last applied
        lgMatrix m_mPrevious; // inverse of the resident's matrix last set
    };
    struct sCarried
    {
        uint32_t m_uAnimatedID;
        uint32_t m_uCarriedID;
    };

    virtual ~cAnimManager();
    void Init(cWorldAccess* pWorldAccess);
    void Close(); // "init before close"; "m_lAnimObjects.empty()" when animations remain

    void Add(uint32_t uResidentID, const lcStringAlloc& rFile); // the track "Residents/..."
    void StopAll();                                             // back to the start, at rest
    void RemoveResident(uint32_t uResidentID);                  // releases its tracks
    void AddCarried(uint32_t uAnimatedID, uint32_t uCarriedID); // for the next Update only
    bool IsAnimated(uint32_t uResidentID) const;
    // One step of dStep seconds: each resident and what it carries move by order 113.
    void Update(double dStep);

    uint32_t GetCount() const { return m_asAnimations.GetSize(); }
    const sAnimation& GetAnimation(uint32_t uIndex) const { return m_asAnimations[uIndex]; }

private:
    void SendMatrix(uint32_t uResidentID, const lgMatrix& rMatrix);

    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    lcArray<sAnimation> m_asAnimations;
    lcArray<sCarried> m_asCarried; // filled by the contacts of one step, emptied by Update
};
