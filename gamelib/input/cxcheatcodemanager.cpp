/*
 * Recognises secret key sequences among the menu commands. Load reads up to four codes from an ini
 * file and turns their letters into command numbers; FindCheatCode then offers a command and its
 * time to the codes in index order. A code keeps a list of attempts in progress, advances those
 * that the command fits and drops the others. A completed code is marked active and ignores
 * commands while it stays so.
 */
#include "cxcheatcodemanager.h"

#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lctime.h"

namespace
{
constexpr uint32_t m_uMinSize = 4; // a code needs more keys than this
constexpr int64_t k_MIN_GAP_MS = 200;
constexpr int64_t k_MAX_GAP_MS = 1200;
constexpr int32_t k_MAX_CHEATS = 4;

struct sLetterCommand
{
    char m_cLetter;
    int32_t m_iCommand;
};

// Case matters: 'l' is command 3 while 'L' is 15, and 'r' is 4 while 'R' is 16.
const sLetterCommand k_aLETTERS[] = {{'l', 3}, {'r', 4}, {'u', 5},  {'d', 6},  {'X', 7},
                                     {'B', 8}, {'Y', 9}, {'A', 10}, {'L', 15}, {'R', 16}};
} // namespace

int64_t GetCheatClockMs()
{
    return static_cast<int64_t>(GetTimeSeconds() * 1000.0);
}

int32_t cXCheatCode::GetCommandOfLetter(char cLetter)
{
    for (const sLetterCommand& rLetter : k_aLETTERS)
    {
        if (rLetter.m_cLetter == cLetter)
        {
            return rLetter.m_iCommand;
        }
    }
    return 0;
}

void cXCheatCode::Set(const char* pCode)
{
    const lcStringAlloc sCode = lcStringAlloc::FromLiteral(pCode);
    const uint32_t uSize = sCode.GetLength();
    LC_ASSERT(uSize > m_uMinSize, "Not Enougth Key");
    m_aiKeys.RemoveAll();
    m_aCandidates.RemoveAll();
    for (uint32_t i = 0; i < uSize; ++i)
    {
        // An unknown letter is stored as 0 and keeps its place, so the code's length still equals
        // the text's.
        m_aiKeys.Add(GetCommandOfLetter(sCode.GetText()[i]));
    }
    m_bActive = false;
}

void cXCheatCode::Free()
{
    m_aiKeys.FreeStorage();
    m_aCandidates.FreeStorage();
}

bool cXCheatCode::OnKey(int32_t iCommand)
{
    return OnKey(iCommand, GetCheatClockMs());
}

bool cXCheatCode::OnKey(int32_t iCommand, int64_t iNowMs)
{
    const uint32_t uLength = m_aiKeys.GetSize();
    if (m_bActive || uLength == 0)
    {
        return false; // an empty code never completes
    }
    // For the code l r l r u, the presses l r l r l r u succeed: the first attempt fails on the
    // third l, but the one begun at the second l reaches 3 keys there and completes on u.
    uint32_t i = 0;
    while (i < m_aCandidates.GetSize())
    {
        sCandidate& rCandidate = m_aCandidates[i];
        const int64_t iGap = iNowMs - rCandidate.m_iLastMs;
        const uint32_t uAt = static_cast<uint32_t>(rCandidate.m_iMatched);
        // Both limits are excluded: with keys at 0, 300 and 500 ms the last gap is exactly 200 and
        // the attempt is dropped.
        if (uAt < uLength && iCommand == m_aiKeys[uAt] && iGap > k_MIN_GAP_MS &&
            iGap < k_MAX_GAP_MS)
        {
            ++rCandidate.m_iMatched;
            rCandidate.m_iLastMs = iNowMs;
            if (static_cast<uint32_t>(rCandidate.m_iMatched) == uLength)
            {
                m_bActive = true;
                return true;
            }
            ++i;
        }
        else
        {
            // i stays put, because the next attempt has moved into this slot.
            m_aCandidates.RemoveRange(i, i + 1);
        }
    }
    // A new attempt starts after the loop, so that the same press can't also advance it.
    if (iCommand == m_aiKeys[0])
    {
        if (uLength == 1)
        {
            m_bActive = true;
            return true;
        }
        m_aCandidates.Add(sCandidate{1, 0, iNowMs});
    }
    return false;
}

cXCheatCodeManager::~cXCheatCodeManager()
{
    Free();
}

void cXCheatCodeManager::Free()
{
    for (uint32_t i = 0; i < m_aCheatCodes.GetSize(); ++i)
    {
        m_aCheatCodes[i]->Free();
        LC_DELETE(m_aCheatCodes[i]);
    }
    m_aCheatCodes.FreeStorage();
}

void cXCheatCodeManager::Load(const char* pPath)
{
    Load(lcStringAlloc::FromLiteral(pPath));
}

void cXCheatCodeManager::Load(const lcStringAlloc& rPath)
{
    Free();
    lcIni* pIni = g_pIniManager != nullptr ? g_pIniManager->Open(rPath) : nullptr;
    if (pIni == nullptr)
    {
        LC_TRACE("can't open file %s", rPath.GetText());
        return;
    }
    const int32_t iNumber = pIni->GetIntDefault("CheatCode", "Number", 0);
    // A number outside 1 to 4 loads no cheat at all; 5 is not cut down to 4.
    if (iNumber >= 1 && iNumber <= k_MAX_CHEATS)
    {
        for (int32_t i = 0; i < iNumber; ++i)
        {
            m_aCheatCodes.Add(LC_NEW(cXCheatCode)());
            const char* pKey = GetEnumName(k_aCHEAT_CODE_NAMES, 7, i);
            m_aCheatCodes.Last()->Set(pIni->GetString("CheatCode", pKey).GetText());
        }
    }
    g_pIniManager->Release(pIni);
}

E_CHEAT_CODES cXCheatCodeManager::FindCheatCode(int32_t iCommand)
{
    return FindCheatCode(iCommand, GetCheatClockMs());
}

E_CHEAT_CODES cXCheatCodeManager::FindCheatCode(int32_t iCommand, int64_t iNowMs)
{
    for (uint32_t i = 0; i < m_aCheatCodes.GetSize(); ++i)
    {
        if (m_aCheatCodes[i]->OnKey(iCommand, iNowMs))
        {
            for (uint32_t j = 0; j < m_aCheatCodes.GetSize(); ++j)
            {
                // Attempts are dropped in the other cheats too, so keys of this sequence can't
                // count toward a second one.
                m_aCheatCodes[j]->DropCandidates();
            }
            return static_cast<int32_t>(i);
        }
    }
    return E_CHEAT_CODES::E_CHEAT_CODE_NONE;
}

bool cXCheatCodeManager::IsCheatCodeActive(E_CHEAT_CODES eCheat) const
{
    const int32_t iCheat = eCheat.Get();
    if (iCheat < 0 || iCheat >= E_CHEAT_CODES::E_CHEAT_CODE_MAX)
    {
        LC_ASSERT(((int32_t)iCheat >= 0) && ((int32_t)iCheat < (int32_t)m_aCheatCodes.GetSize()),
                  "Wrong Cheat Code Enum");
        return false;
    }
    // A cheat the file did not define is inactive.
    return static_cast<uint32_t>(iCheat) < m_aCheatCodes.GetSize() &&
           m_aCheatCodes[static_cast<uint32_t>(iCheat)]->m_bActive;
}
