#pragma once
#include "stdafx.h"

namespace Opcode
{
class BaseModel;
class MeshInterface;

// Bits of Collider::mFlags. Settings are the caller's; Contact and TemporalHit describe the
// last query.
enum CollisionFlag : udword
{
    FirstContact = 1,       // stop at the first touched triangle
    TemporalCoherence = 2,  // may reuse the cached result; callers clear it
    Contact = 4,            // something was touched by the last query
    TemporalHit = 8,        // the result came from the cache
    NoPrimitiveTests = 16,  // leaves are reported on their boxes alone
    ContactFound = FirstContact | Contact,
    TemporalContact = TemporalHit | Contact,
};

// Base of every tree query. One instance per kind serves the whole program: queries are not
// reentrant, and a result must be read before the next query on the same instance.
class Collider
{
public:
    Collider() = default;
    virtual ~Collider() = default;
    Collider(const Collider&) = delete;
    Collider& operator=(const Collider&) = delete;

    // A message when the settings conflict, else null. No query calls it.
    virtual const char* ValidateSettings() = 0;

    bool GetContactStatus() const { return mFlags & Contact; }
    bool FirstContactEnabled() const { return mFlags & FirstContact; }
    bool TemporalCoherenceEnabled() const { return mFlags & TemporalCoherence; }
    bool SkipPrimitiveTests() const { return mFlags & NoPrimitiveTests; }
    // First-contact mode and something already found: the query may stop.
    bool IsContactFound() const { return (mFlags & ContactFound) == ContactFound; }

    void SetFirstContact(bool b) { SetFlag(FirstContact, b); }
    void SetTemporalCoherence(bool b) { SetFlag(TemporalCoherence, b); }
    void SetPrimitiveTests(bool b) { SetFlag(NoPrimitiveTests, !b); }

protected:
    virtual void InitQuery() { mFlags &= ~udword(TemporalContact); }
    // Stores the model and its mesh; false when either is missing.
    bool Setup(const BaseModel* pModel);
    void SetFlag(udword uFlag, bool b)
    {
        if (b)
            mFlags |= uFlag;
        else
            mFlags &= ~uFlag;
    }

    udword mFlags = 0;
    const BaseModel* mCurrentModel = nullptr; // borrowed; the model of the last query
    const MeshInterface* mIMesh = nullptr;    // borrowed; that model's mesh
};

// Shared answer of the colliders that require first-contact mode for temporal coherence.
const char* ValidateTemporalCoherence(udword uFlags);
} // namespace Opcode
