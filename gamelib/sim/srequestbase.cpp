/*
 * Builds a 256-entry table at compile time from the request record types and answers size and
 * sender questions from it. Each row takes its type, size and fixed flag from the record
 * declaration, so the table follows the struct. CheckRequestSize tests a header against the table,
 * while CheckRequestRecord tests it against the record type the reader names, without using the
 * table. Both read the size stored in the header and need a non-null request.
 */
#include "srequestbase.h"

#include <array>

#include "lcglobals.h"

sRequestLevelObjectFile::sRequestLevelObjectFile(const char* pFileName)
{
    // The base constructor has already set the size to 136, so a short name still travels as the
    // whole record.
    m_sFileName.AssignText(pFileName);
}

sRequestSaveChallenge::sRequestSaveChallenge(const char* pFileName)
{
    m_sFileName.AssignText(pFileName);
}

sRequestLoadLevel::sRequestLoadLevel(const char* pLevelPath)
{
    m_sLevelPath.AssignText(pLevelPath);
}

// No destructor runs here; NewRequest accepts only trivially copyable records, so there is none to
// miss.
void FreeRequest(sRequestBase* pRequest)
{
    void* pBlock = pRequest;
    LC_FREE(pBlock);
}

namespace
{
using tCatalogue = std::array<sRequestCatalogueEntry, 256>;

struct sCatalogueRow
{
    uint32_t m_uType;
    uint16_t m_uSize;
    bool m_bFixed;
    bool m_bFromNetwork;
    bool m_bNamesPlayer;
};

// What a remote workstation may send, and whether the player byte names the player acted for.
enum E_ROW_KIND
{
    E_ROW_LOCAL,
    E_ROW_NETWORK,
    E_ROW_NETWORK_PLAYER
};

template <typename T> constexpr sCatalogueRow Row(E_ROW_KIND eKind)
{
    // A record that declares its own k_FIXED hides the true inherited from sRequestBase, which is
    // how sRequestVoice becomes a minimum-size type.
    return {T::k_TYPE, static_cast<uint16_t>(sizeof(T)), T::k_FIXED, eKind != E_ROW_LOCAL,
            eKind == E_ROW_NETWORK_PLAYER};
}

constexpr E_ROW_KIND k_L = E_ROW_LOCAL;
constexpr E_ROW_KIND k_N = E_ROW_NETWORK;
constexpr E_ROW_KIND k_P = E_ROW_NETWORK_PLAYER;

// Every request record of the game, from its declaration. Game status, reset, car reload, request
// 40 (every playing car) and team steps are the host's decisions: local only.
constexpr sCatalogueRow k_aROWS[] = {
    Row<sRequestCreateWorld>(k_L),
    Row<sRequestUnloadMap>(k_L),
    Row<sRequestLevelObjectFile>(k_L),
    Row<sRequestSaveChallenge>(k_L),
    Row<sRequestCameraMove>(k_L),
    Row<sRequestLoadLevel>(k_L),
    Row<sRequestLevelLoaded>(k_L),
    Row<sRequestOptimizeScene>(k_L),
    Row<sRequestMouseEvent>(k_L),
    Row<sRequestMenuCommand>(k_L),
    Row<sRequestInputEvent>(k_L),
    Row<sRequestWaitingRoomName>(k_N),
    Row<sRequestPlayerInfo>(k_N),
    Row<sRequestRemovePlayer>(k_P),
    Row<sRequestResetPlayerLost>(k_L),
    Row<sRequest20>(k_L),
    Row<sRequestGameParams>(k_N),
    Row<sRequestSetPlayerInfo>(k_N),
    Row<sRequestChangeTeam>(k_L),
    Row<sRequestStartGame>(k_L),
    Row<sRequestGameStatus>(k_L),
    Row<sRequestWorkstationLost>(k_L),
    Row<sRequestCountDownAck>(k_N),
    Row<sRequestJoin>(k_N),
    Row<sRequestStopReplay>(k_L),
    Row<sRequestGameReset>(k_L),
    Row<sRequestCarControl>(k_P),
    Row<sRequestCarAnalog>(k_P),
    Row<sRequestLaunchBonus>(k_P),
    Row<sRequestSelectBonus>(k_P),
    Row<sRequestCarState>(k_P),
    Row<sRequestTracker1>(k_N),
    Row<sRequestTracker4>(k_N),
    Row<sRequestTracker5>(k_N),
    Row<sRequest40>(k_L),
    Row<sRequestChallenge>(k_P),
    Row<sRequestVoice>(k_N),
    Row<sRequest45>(k_L),
    Row<sRequest46>(k_L),
    Row<sRequest47>(k_P),
};

constexpr tCatalogue MakeCatalogue()
{
    tCatalogue aTable{};
    for (sRequestCatalogueEntry& rEntry : aTable)
    {
        // Types without a row keep this entry: local only, with at least the 8 header bytes.
        // Zero-filled entries would let a size of 0 pass.
        rEntry = {0, static_cast<uint16_t>(sizeof(sRequestBase)), false, false};
    }
    for (const sCatalogueRow& rRow : k_aROWS)
    {
        // Car control gives {16, 16, true, true}; sRequestChangeTeam, not fixed, gives {0, 13,
        // false, false}. A second row of the same type would silently replace the first.
        aTable[rRow.m_uType] = {static_cast<uint16_t>(rRow.m_bFixed ? rRow.m_uSize : 0),
                                rRow.m_uSize, rRow.m_bFromNetwork, rRow.m_bNamesPlayer};
    }
    return aTable;
}

constexpr tCatalogue k_aCATALOGUE = MakeCatalogue();
} // namespace

const sRequestCatalogueEntry& GetRequestCatalogueEntry(uint32_t uType)
{
    // The mask keeps the index inside the 256 entries, so 300 reads entry 44.
    return k_aCATALOGUE[uType & 0xFFu];
}

bool CheckRequestSize(const sRequestBase* pRequest)
{
    const sRequestCatalogueEntry& rEntry = GetRequestCatalogueEntry(pRequest->m_eRequestType);
    const uint32_t uSize = pRequest->m_uSize;
    // Car control must be exactly 16 bytes, while a type 38 tracker passes with 124 or more.
    const bool bFits = rEntry.m_uSize != 0 ? uSize == rEntry.m_uSize : uSize >= rEntry.m_uMinSize;
    if (!bFits)
    {
        LC_TRACE("request %u of size %u refused: its type takes %u bytes",
                 static_cast<uint32_t>(pRequest->m_eRequestType), uSize,
                 static_cast<uint32_t>(rEntry.m_uSize != 0 ? rEntry.m_uSize : rEntry.m_uMinSize));
    }
    return bFits;
}

const void* CheckRequestRecord(const sRequestBase* pRequest, uint32_t uType, uint32_t uSize,
                               bool bFixed)
{
    const uint32_t uHave = pRequest->m_uSize;
    // The type must match even when the sizes agree, since several records share a size. On
    // success the caller gets the same block back, not a copy.
    if (pRequest->m_eRequestType != uType || (bFixed ? uHave != uSize : uHave < uSize))
    {
        LC_TRACE("request %u of size %u read as request %u of size %u",
                 static_cast<uint32_t>(pRequest->m_eRequestType), uHave, uType, uSize);
        return nullptr;
    }
    return pRequest;
}
