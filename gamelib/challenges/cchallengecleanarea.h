#pragma once
#include <cstdint>

#include "cchallenge.h" // cChallenge, the base

struct sCleanAreaPrimitive
{
    uint32_t m_uID = 0;
    uint8_t m_bCleaned = 0; // it has left the game area
};

struct sCleanAreaBreakable
{
    static constexpr uint32_t k_MAX_PIECES = 5; // as many as a breakable keeps
    uint32_t m_uID = 0;
    uint32_t m_uPieces = 0;
    uint8_t m_abPiecesCleaned[k_MAX_PIECES] = {}; // one flag per piece
};

// The rules of the clean-up: the level's loose objects (primitives and breakables of the
// challenge's creation origin) lie inside the game-area box, and every object or broken piece
// that leaves it scores one point for each playing member of the team that touched it last (its
// owner, kept by the client); an object nobody owns goes to the leading team. The game ends when
// every piece is out: there is no time cap. Main thread only.
class cChallengeCleanArea : public cChallenge
{
public:
    ~cChallengeCleanArea() override;
    void Init(cWorldAccess* pWorldAccess, cEngines* pEngines, cServerSim* pServerSim,
              cPlayerManager* pPlayerManager, cClientSim* pClientSim) override;
    void Close() override;
    void ProcessCollisions() override;
    void Reset(bool bPartial) override;
    bool RemoveObject(uint32_t uID) override;
    bool CheckValidity(lcStringAlloc& rError) override;
    void GetScoring(sChallengeScoring& rScoring) override;
    uint32_t GetHitObjectsNumber() override;
    uint32_t GetHitObject(uint32_t& rOut, uint32_t uIndex) override;
    uint32_t GetGoalsNumber() override { return 1; }
    uint32_t GetGoal(uint32_t& rOut, uint32_t uIndex) override;
    bool GetHitObjectFlag(uint32_t uIndex, uint32_t uPiece) override;
    bool IsAhead(uint32_t eA, uint32_t eB) override;

    // The team a piece that leaves the area is credited to: its owner when it has one, else
    // the team of the best-scoring player in game (the higher index on equal scores); 8 none.
    int32_t GetCreditedTeam(int32_t eOwner) const;
    uint32_t GetObjectsToClean() const { return m_uNbObjectsToClean; }
    const lcArray<sCleanAreaPrimitive>& GetPrimitives() const { return m_asPrimitives; }
    const lcArray<sCleanAreaBreakable>& GetBreakables() const { return m_asBreakables; }

private:
    void FreeRecords();

    uint32_t m_uNbObjectsToClean = 0;
    lcArray<sCleanAreaPrimitive> m_asPrimitives;
    lcArray<sCleanAreaBreakable> m_asBreakables;
};
