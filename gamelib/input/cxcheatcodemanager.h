#pragma once
#include <cstdint>

#include "globals.h" // E_CHEAT_CODES
#include "lcarray.h" // lcArray, held by value

class lcStringAlloc;

// One secret sequence of menu commands. Presses must follow each other by more than 200 ms
// and less than 1200 ms; several attempts run side by side so that a sequence restarted in the
// middle of another one is still recognised.
class cXCheatCode
{
public:
    cXCheatCode() = default;
    cXCheatCode(const cXCheatCode&) = delete;
    cXCheatCode& operator=(const cXCheatCode&) = delete;

    void Set(const char* pCode);                  // letters l r u d X B Y A L R
    bool OnKey(int32_t iCommand);                 // now from the engine clock
    bool OnKey(int32_t iCommand, int64_t iNowMs); // true when it completes the code
    void DropCandidates() { m_aCandidates.RemoveAll(); }
    void Free();

    static int32_t GetCommandOfLetter(char cLetter); // 0 for a letter of no command

    uint32_t GetKeyCount() const { return m_aiKeys.GetSize(); }
    uint32_t GetCandidateCount() const { return m_aCandidates.GetSize(); }
    bool m_bActive = false;

private:
    struct sCandidate
    {
        int32_t m_iMatched; // keys matched so far
        int32_t m_iSpare;
        int64_t m_iLastMs; // time of the last matched key
    };

    lcArray<int32_t> m_aiKeys;
    lcArray<sCandidate> m_aCandidates;
};

// The cheats of "CheatCode.ini", indexed by E_CHEAT_CODES. Owned by the engines facade.
class cXCheatCodeManager
{
public:
    cXCheatCodeManager() = default;
    ~cXCheatCodeManager();
    cXCheatCodeManager(const cXCheatCodeManager&) = delete;
    cXCheatCodeManager& operator=(const cXCheatCodeManager&) = delete;

    void Load(const lcStringAlloc& rPath);
    void Load(const char* pPath);
    // Feeds a menu command to the cheats in index order; the first completed one is returned
    // (every cheat's attempts are then dropped), E_CHEAT_CODE_NONE when none completes.
    E_CHEAT_CODES FindCheatCode(int32_t iCommand, int64_t iNowMs);
    E_CHEAT_CODES FindCheatCode(int32_t iCommand);
    // A valid cheat that is not loaded is simply inactive; an index outside 0-3 is asserted.
    bool IsCheatCodeActive(E_CHEAT_CODES eCheat) const;
    uint32_t GetCount() const { return m_aCheatCodes.GetSize(); }
    cXCheatCode* GetCheat(uint32_t uIndex)
    {
        return uIndex < GetCount() ? m_aCheatCodes[uIndex] : nullptr;
    }
    void Free();

private:
    lcArray<cXCheatCode*> m_aCheatCodes; // owned
};

// Milliseconds since the timer origin, truncated.
int64_t GetCheatClockMs();
