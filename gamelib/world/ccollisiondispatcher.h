#pragma once
#include <cstdint>

#include "cresident.h" // E_RESIDENT_MAX

class cEngines;
class cWorldAccess;
struct sCollisionReport;
class cCollisionDispatcher;

// Game-rule callback of a contact: first and second resident ids, the engine's report, the
// dispatcher (the challenge reaches itself through it). The dispatcher ignores the result;
// callbacks that call each other use it.
typedef bool (*tCollisionCallback)(uint32_t uFirst, uint32_t uSecond,
                                   const sCollisionReport* pReport, cCollisionDispatcher* pSelf);

struct sCollisionCallbackEntry
{
    tCollisionCallback m_pfnCallback = nullptr;
    bool m_bSwap = false; // call with the report's second resident first
};

// Turns the contact reports of the last collision pass into callbacks chosen by the types of
// the two residents in contact. Base of the server and client challenges, which write the table
// right after Init: a pair callback f of types (A, B) goes to [A][B] = {f, false} and
// [B][A] = {f, true}, so f always gets the resident of type A first; an any-contact callback g
// of type A goes to [A][k_ANY_CONTACT]. Main thread only.
class cCollisionDispatcher
{
public:
    static constexpr uint32_t k_ANY_CONTACT = E_RESIDENT_MAX; // column of the any-contact callback

    virtual ~cCollisionDispatcher();                           // "close before destroy"
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines); // clears the table
    void Close();                                              // the table keeps its entries

    // Walks the collision engine's report list by index, reading its count again before each
    // report, so that a callback that shortens the list does not stop the walk. Reports without
    // two objects, two owners or two residents are passed over.
    void DispatchCollisions();

    sCollisionCallbackEntry m_aCallbacks[E_RESIDENT_MAX][E_RESIDENT_MAX + 1];

protected:
    bool m_bInit = false;
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    cEngines* m_pEngines = nullptr;         // borrowed

private:
    void DispatchReport(const sCollisionReport& rReport);
};
