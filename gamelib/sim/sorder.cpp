/*
 * Builds the 8-byte order header by bit arithmetic, allocates and frees orders, and checks them
 * against two read-only tables: a catalogue of sizes and addressees by type, and a list of payload
 * fields with their allowed ranges. A sender gets a zeroed block from NewOrder, fills the payload
 * and stamps the header with a loop. A reader checks the size first, then the index fields, and
 * only then takes the typed record, since the field checks assume a size that fits. The remaining
 * functions move matrices, strings and bools between records and live objects bytewise, because
 * packed fields may be unaligned.
 */
#include "sorder.h"

#include <array>
#include <iterator>
#include <cstring>

#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstringfixed.h"
#include "lgmatrix.h"
#include "screationorders.h"

// The mask 0xFFF80080 keeps bits 19-31 and bit 7, so the resident id and latest-wins survive. Type
// 51 with size 25 gives 0x33 | 0x1900 = 0x1933 in the low bits.
void sOrder::SetTypeAndSize(uint32_t uType, uint32_t uSize)
{
    m_uWord0 = (m_uWord0 & 0xFFF80080u) | (uType & 0x7Fu) | ((uSize & 0x7FFu) << 8);
    // Only the low four bits change, so a loop already stamped is kept. A client mark is replaced
    // as well, so StampClient has to come after this call.
    m_uWord1 = (m_uWord1 & ~0xFu) | k_MARK_SERVER;
}

// The id must not exceed k_MAX_RESIDENT_ID: the shift pushes higher bits out of the word, and 8192
// would end up as 0, the world.
void sOrder::SetResidentID(uint32_t uID)
{
    m_uWord0 = (m_uWord0 & 0x7FFFFu) | (uID << 19);
}

void sOrder::SetLatestWins(bool bLatestWins)
{
    m_uWord0 = bLatestWins ? (m_uWord0 | 0x80u) : (m_uWord0 & ~0x80u);
}

// The first stamp decides the loop. A new order holds 10, so loop 5 gives 5 * 16 + 11 = 91;
// stamping it again with loop 9 leaves 91. Loop 0 counts as not stamped, so a later call can still
// set the loop.
void sOrder::StampServer(uint32_t uLoop)
{
    if (m_uWord1 < 16)
    {
        m_uWord1 = (uLoop << 4) | k_MARK_SERVER;
        return;
    }
    m_uWord1 = (m_uWord1 & ~0xFu) | k_MARK_SERVER;
}

// Unlike StampServer, this replaces a loop that is already there.
void sOrder::StampClient(uint32_t uLoop)
{
    m_uWord1 = (uLoop << 4) | k_MARK_CLIENT;
}

// The caller owns the block and must release it through FreeOrder or hand it on. Null comes back
// for a refused size and for a failed allocation, so the result has to be tested before the
// payload is filled.
sOrder* NewOrder(uint32_t uType, uint32_t uSize, uint32_t uResidentID)
{
    // 8 is the smallest size accepted, a bare header, and 1199 the largest. The size field could
    // hold up to 2047, so an accepted size is never cut by its mask.
    if (uSize < sizeof(sOrder) || uSize >= sOrder::k_MAX_SIZE)
    {
        LC_ASSERT(uSize >= sizeof(sOrder) && uSize < sOrder::k_MAX_SIZE, "order %u size %u", uType,
                  uSize);
        return nullptr;
    }
    void* pBlock = LC_ALLOC(uSize);
    if (pBlock == nullptr)
    {
        return nullptr;
    }
    // The constructor below sets just the two header words, so this fill is what makes the payload
    // zero. It has to come first, or it would wipe the header.
    std::memset(pBlock, 0, uSize);
    sOrder* pOrder = new (pBlock) sOrder();
    // Also turns the mark from BUILT to SERVER; the loop stays 0, so the order still counts as not
    // stamped.
    pOrder->SetTypeAndSize(uType, uSize);
    pOrder->SetResidentID(uResidentID);
    return pOrder;
}

// The block goes back as raw memory and no destructor runs, so a payload that owned memory would
// not release it.
void FreeOrder(sOrder* pOrder)
{
    void* pBlock = pOrder;
    LC_FREE(pBlock);
}

namespace
{
using tCatalogue = std::array<sOrderCatalogueEntry, 128>;

// One line of the source list from which the catalogue is computed. m_uSize is the record's
// sizeof, which is the exact size when m_bFixed is set and the least size otherwise.
struct sCatalogueRow
{
    uint32_t m_uType;
    uint16_t m_uSize;
    bool m_bFixed;
    E_ORDER_TO m_eTo;
    bool m_bLocalOnly;
};

// k_FIXED is inherited from sOrder as true; a record of variable size hides it with its own false,
// and the row picks that up without further work here.
template <typename T> constexpr sCatalogueRow Row(E_ORDER_TO eTo)
{
    return {T::k_TYPE, static_cast<uint16_t>(sizeof(T)), T::k_FIXED, eTo, false};
}

// An order a machine builds for its own world alone (its free camera, its ghosts, its own
// steps, views and pause, the end of its server): from a peer, it is a lie.
template <typename T> constexpr sCatalogueRow LocalRow(E_ORDER_TO eTo)
{
    return {T::k_TYPE, static_cast<uint16_t>(sizeof(T)), T::k_FIXED, eTo, true};
}

constexpr E_ORDER_TO k_W = E_ORDER_TO_WORLD;
constexpr E_ORDER_TO k_R = E_ORDER_TO_RESIDENT;

// Every record type of the game, from its declaration: type, size and addressee are written
// once, beside the record.
constexpr sCatalogueRow k_aROWS[] = {
    Row<sOrderWorldCreate>(k_W),
    Row<sOrderCameraCreate>(k_W),
    Row<sOrderCameraManagerCreate>(k_W),
    Row<sOrderPOVCameraCreate>(k_W),
    Row<sOrderLevelLoad>(k_W),
    Row<sOrderLightmapLoad>(k_W),
    Row<sOrderGraphSceneOptimize>(k_W),
    Row<sOrderChallengeLoad>(k_W),
    LocalRow<sOrderFreeCameraKey>(k_R),
    Row<sOrderLightCreate>(k_W),
    Row<sOrderChatLine>(k_W),
    Row<sOrderDefaultObjectCreate>(k_W),
    Row<sOrderChallengeObjectCreate>(k_W),
    LocalRow<sOrderGhostCarCreate>(k_W),
    Row<sOrderPrimitiveCreate>(k_W),
    Row<sOrderJointPrimitiveCreate>(k_W),
    Row<sOrderBreakableCreate>(k_W),
    Row<sOrderTrackPartCreate>(k_W),
    Row<sOrderCheckpointCreate>(k_W),
    Row<sOrderValidationBoxCreate>(k_W),
    Row<sOrderLoopingCreate>(k_W),
    Row<sOrderForceEmitterCreate>(k_W),
    Row<sOrderPickUpBonusCreate>(k_W),
    Row<sOrderRocketCreate>(k_W),
    Row<sOrderOilCreate>(k_W),
    Row<sOrderTrapCreate>(k_W),
    Row<sOrderObstacleCreate>(k_W),
    Row<sOrderFreezeCreate>(k_W),
    Row<sOrderMortarCreate>(k_W),
    Row<sOrderDummyCreate>(k_W),
    Row<sOrderChallengeDummyCreate>(k_W),
    Row<sOrderWaterCreate>(k_W),
    Row<sOrderChallengeWaterCreate>(k_W),
    Row<sOrderAIDetectCreate>(k_W),
    Row<sOrderMinimapCreate>(k_W),
    Row<sOrderFogCreate>(k_W),
    Row<sOrderGameAreaCreate>(k_W),
    Row<sOrderCameraAreaCreate>(k_W),
    Row<sOrderDefiCreate>(k_W),
    Row<sOrderAnimationAttach>(k_R),
    Row<sOrderParticlesAttach>(k_R),
    Row<sOrderBillboardAttach>(k_R),
    Row<sOrderLensFlareAttach>(k_R),
    Row<sOrderReflectorAttach>(k_R),
    Row<sOrderGraphNodeCreate>(k_W),
    Row<sOrderRoadGraphLink>(k_W),
    Row<sOrderTimeWarp>(k_W),
    Row<sOrderPreload>(k_R),
    Row<sOrderGameReset>(k_W),
    Row<sOrderGameStart>(k_W),
    Row<sOrderCarCreate>(k_W),
    Row<sOrderPlayerLostReset>(k_W),
    Row<sOrder56>(k_W),
    Row<sOrderLocalPlayer>(k_W),
    Row<sOrderLocalPlayerRemoved>(k_W),
    Row<sOrderSetViewCamera>(k_W),
    Row<sOrderLevelMusic>(k_W),
    Row<sOrderPlayerState>(k_W),
    Row<sOrderGameParams>(k_W),
    LocalRow<sOrderServerLost>(k_W),
    Row<sOrderPlayerLost>(k_W),
    Row<sOrderKick>(k_W),
    Row<sOrderSoundEventRegister>(k_W),
    Row<sOrderSoundEventPlay>(k_W),
    Row<sOrderGameStatus>(k_W),
    Row<sOrderCameraAttach>(k_R),
    Row<sOrderCarControl>(k_R),
    LocalRow<sOrderCarAnalog>(k_R),
    LocalRow<sOrderResidentPreStep>(k_R),
    LocalRow<sOrderResidentPrePhysics>(k_R),
    Row<sOrderWorldCollisionStep>(k_W),
    LocalRow<sOrderPhysicsStep>(E_ORDER_TO_EITHER),
    Row<sOrderWorldPostStep>(k_W),
    Row<sOrderSetViewCar>(k_W),
    LocalRow<sOrderCarCameraType>(k_R),
    Row<sOrderPlayerReset>(k_R),
    Row<sOrderValidation>(k_R),
    Row<sOrderLoopForce>(k_R),
    Row<sOrderScriptedCamera>(k_R),
    Row<sOrderRespawn>(k_R),
    Row<sOrder85>(k_R),
    Row<sOrder86>(k_R),
    Row<sOrderCameraViewOverride>(k_R),
    Row<sOrderPush>(k_R),
    LocalRow<sOrderFollowCar>(k_R),
    Row<sOrderHeightClamp>(k_R),
    Row<sOrderPhysicsEnable>(k_R),
    Row<sOrderTriggerEnable>(k_R),
    Row<sOrderVisible>(k_R),
    Row<sOrderOwner>(k_R),
    Row<sOrderBreak>(k_R),
    Row<sOrderBonusState>(k_R),
    Row<sOrder98>(k_R),
    Row<sOrder99>(k_R),
    Row<sOrder100>(k_R),
    Row<sOrderPickUpHide>(k_R),
    Row<sOrderPickUpRespawn>(k_R),
    Row<sOrderPickUpTaken>(k_R),
    Row<sOrder104>(k_R),
    Row<sOrder105>(k_R),
    Row<sOrderCarValue>(k_R),
    Row<sOrderRoadGraphData>(k_W),
    Row<sOrderBonusTarget>(k_R),
    Row<sOrder109>(k_R),
    Row<sOrder110>(k_W),
    Row<sOrderTrackerOwner>(k_W),
    LocalRow<sOrderClientPause>(k_W),
    Row<sOrderSetMatrix>(k_R),
    Row<sOrderObjectState>(k_R),
    Row<sOrder115>(k_R),
    Row<sOrderObjectState4>(k_R),
    Row<sOrderObjectState5>(k_R),
    Row<sOrderCarState>(k_R),
    Row<sOrderDestroy>(k_W),
    Row<sOrderLoadingProgress>(k_W),
    Row<sOrderCarsReload>(E_ORDER_TO_EITHER),
    Row<sOrderConsoleLine>(k_W),
    Row<sOrderChallengeRebuild>(k_W),
    Row<sOrderDebugShape>(k_R),
};

// Runs at compile time. A k_TYPE above 127 would index past the array and stop the build, but two
// rows with the same type compile, and the later one wins.
constexpr tCatalogue MakeCatalogue()
{
    tCatalogue aTable{};
    // Every type first gets the entry of a type without a row: no fixed size, at least a header,
    // either addressee. The rows then overwrite theirs, so this loop must run first.
    for (sOrderCatalogueEntry& rEntry : aTable)
    {
        rEntry = {0, static_cast<uint16_t>(sizeof(sOrder)), E_ORDER_TO_EITHER, false};
    }
    for (const sCatalogueRow& rRow : k_aROWS)
    {
        // A size of 0 marks the variable records. sOrderKick becomes {16, 16}, while
        // sOrderPlayerLost, whose k_FIXED is false, becomes {0, 12}.
        aTable[rRow.m_uType] = {static_cast<uint16_t>(rRow.m_bFixed ? rRow.m_uSize : 0),
                                rRow.m_uSize, rRow.m_eTo, rRow.m_bLocalOnly};
    }
    return aTable;
}

constexpr tCatalogue k_aCATALOGUE = MakeCatalogue();

// These three are the last valid indices, not counts: the range check accepts the maximum itself,
// so player 7 passes and 8 does not.
constexpr int32_t k_LAST_PLAYER = 7;
constexpr int32_t k_LAST_VIEW = 3;
constexpr int32_t k_LAST_BONUS_TYPE = 11;

// Takes a member pointer only to deduce the field's type; its value is unused. The assertion
// matters because ReadOrderIndexField treats any width other than 1 as 4 bytes.
template <typename T, typename F> constexpr uint8_t BytesOf(F T::*)
{
    static_assert(sizeof(F) == 1 || sizeof(F) == 4, "an index field is 1 or 4 bytes");
    return static_cast<uint8_t>(sizeof(F));
}

// Every order field that indexes a table, with the entries that table has (the records derive
// from the header, their offsets are still fixed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const sOrderIndexField k_aINDEX_FIELDS[] = {
    {sOrderGhostCarCreate::k_TYPE, offsetof(sOrderGhostCarCreate, m_uCar),
     BytesOf(&sOrderGhostCarCreate::m_uCar), 0, E_CARS::E_CAR_MAX - 1, "car"},
    {sOrderCarCreate::k_TYPE, offsetof(sOrderCarCreate, m_iCar), BytesOf(&sOrderCarCreate::m_iCar),
     0, E_CARS::E_CAR_MAX - 1, "car"},
    {sOrderCarCreate::k_TYPE, offsetof(sOrderCarCreate, m_iPlayer),
     BytesOf(&sOrderCarCreate::m_iPlayer), 0, k_LAST_PLAYER, "player"},
    {sOrderCarCreate::k_TYPE, offsetof(sOrderCarCreate, m_iTeam), BytesOf(&sOrderCarCreate::m_iTeam),
     0, E_PLAYER_TEAMS::E_PLAYER_TEAM_MAX - 1, "team"},
    {sOrderLocalPlayerRemoved::k_TYPE, offsetof(sOrderLocalPlayerRemoved, m_iPlayer),
     BytesOf(&sOrderLocalPlayerRemoved::m_iPlayer), 0, k_LAST_PLAYER, "player"},
    {sOrderSetViewCamera::k_TYPE, offsetof(sOrderSetViewCamera, m_uView),
     BytesOf(&sOrderSetViewCamera::m_uView), 0, k_LAST_VIEW, "view"},
    {sOrderPlayerState::k_TYPE, offsetof(sOrderPlayerState, m_iPlayer),
     BytesOf(&sOrderPlayerState::m_iPlayer), 0, k_LAST_PLAYER, "player"},
    {sOrderPlayerState::k_TYPE, offsetof(sOrderPlayerState, m_iState),
     BytesOf(&sOrderPlayerState::m_iState), 0, 5, "state"},
    {sOrderPlayerLost::k_TYPE, offsetof(sOrderPlayerLost, m_iPlayer),
     BytesOf(&sOrderPlayerLost::m_iPlayer), 0, k_LAST_PLAYER, "player"},
    {sOrderCarControl::k_TYPE, offsetof(sOrderCarControl, m_iControl),
     BytesOf(&sOrderCarControl::m_iControl), 0, 26, "control"},
    {sOrderSetViewCar::k_TYPE, offsetof(sOrderSetViewCar, m_uView),
     BytesOf(&sOrderSetViewCar::m_uView), 0, k_LAST_VIEW, "view"},
    {sOrderValidation::k_TYPE, offsetof(sOrderValidation, m_iKind),
     BytesOf(&sOrderValidation::m_iKind), 0, 10, "kind"},
    {sOrderCameraViewOverride::k_TYPE, offsetof(sOrderCameraViewOverride, m_uView),
     BytesOf(&sOrderCameraViewOverride::m_uView), 0, k_LAST_VIEW, "view"},
    {sOrderBonusState::k_TYPE, offsetof(sOrderBonusState, m_iKind),
     BytesOf(&sOrderBonusState::m_iKind), 1, 5, "bonus action"},
    {sOrder100::k_TYPE, offsetof(sOrder100, m_uValue1), BytesOf(&sOrder100::m_uValue1), 0,
     k_LAST_BONUS_TYPE, "bonus type"},
    {sOrderPickUpRespawn::k_TYPE, offsetof(sOrderPickUpRespawn, m_uBonusType),
     BytesOf(&sOrderPickUpRespawn::m_uBonusType), 0, k_LAST_BONUS_TYPE, "bonus type"},
};
#pragma GCC diagnostic pop
} // namespace

// A view of the static table: the caller frees nothing and may keep the pointer.
sOrderIndexFields GetOrderIndexFields()
{
    return {k_aINDEX_FIELDS, static_cast<uint32_t>(std::size(k_aINDEX_FIELDS))};
}

// Reads without checking type or size, so the caller must know that the field lies inside the
// order.
int32_t ReadOrderIndexField(const sOrder* pOrder, const sOrderIndexField& rField)
{
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pOrder) + rField.m_uOffset;
    if (rField.m_uBytes == 1)
    {
        return pBytes[0];
    }
    // Copied rather than dereferenced because packed offsets can be odd, such as 17 for the view
    // of sOrderCameraViewOverride. An unsigned field of 0xFFFFFFFF arrives here as -1 and so falls
    // below a minimum of 0.
    int32_t iValue = 0;
    std::memcpy(&iValue, pBytes, sizeof(iValue));
    return iValue;
}

// Scans the whole table, since a type can have several rows: a car creation is tested for car,
// then player, then team. With a valid car and player 8, the player row is returned.
const sOrderIndexField* FindOrderIndexFault(const sOrder* pOrder)
{
    for (const sOrderIndexField& rField : k_aINDEX_FIELDS)
    {
        // A field that would run past the order's end is skipped, not reported. Null therefore
        // proves the indices only for an order that has passed CheckOrderSize.
        if (rField.m_uType != pOrder->GetType() ||
            rField.m_uOffset + rField.m_uBytes > pOrder->GetSize())
        {
            continue;
        }
        const int32_t iValue = ReadOrderIndexField(pOrder, rField);
        if (iValue < rField.m_iMin || iValue > rField.m_iMax)
        {
            return &rField;
        }
    }
    return nullptr;
}

// The mask keeps the index within the 128 entries, so 128 would read entry 0.
const sOrderCatalogueEntry& GetOrderCatalogueEntry(uint32_t uType)
{
    return k_aCATALOGUE[uType & 0x7Fu];
}

// Fixed types must match exactly: a car creation takes 25 bytes, no more and no less. For the
// others the size is a floor: a console line of 9 bytes is refused, one of 40 accepted.
bool CheckOrderSize(const sOrder* pOrder)
{
    const sOrderCatalogueEntry& rEntry = GetOrderCatalogueEntry(pOrder->GetType());
    const uint32_t uSize = pOrder->GetSize();
    const bool bFits = rEntry.m_uSize != 0 ? uSize == rEntry.m_uSize : uSize >= rEntry.m_uMinSize;
    if (!bFits)
    {
        LC_TRACE("order %u of size %u refused: its type takes %u bytes", pOrder->GetType(), uSize,
                 static_cast<uint32_t>(rEntry.m_uSize != 0 ? rEntry.m_uSize : rEntry.m_uMinSize));
    }
    return bFits;
}

// Compares with the record the caller asks for, not with the catalogue. The returned pointer is
// the order itself, so it is valid only as long as the order is; pOrder must not be null.
const void* CheckOrderRecord(const sOrder* pOrder, uint32_t uType, uint32_t uSize, bool bFixed)
{
    const uint32_t uHave = pOrder->GetSize();
    if (pOrder->GetType() != uType || (bFixed ? uHave != uSize : uHave < uSize))
    {
        LC_TRACE("order %u of size %u read as order %u of size %u", pOrder->GetType(), uHave, uType,
                 uSize);
        return nullptr;
    }
    return pOrder;
}

uint32_t GetCreationID(const sOrder* pOrder)
{
    const uint32_t uType = pOrder->GetType();
    // Types 1 to 39 create residents except 5 to 9 and 11; graph nodes (45) and cars (51) are the
    // two creations above that range. A new creation type outside it must be added here, or its id
    // reads as 0.
    const bool bCreation = (uType >= 1 && uType <= 39 && uType != 5 && uType != 6 && uType != 7 &&
                            uType != 8 && uType != 9 && uType != 11) ||
                           uType == sOrderGraphNodeCreate::k_TYPE ||
                           uType == sOrderCarCreate::k_TYPE;
    // 16 bytes cover both places an id can be, bytes 8-11 and, for the world, 12-15, whatever
    // minimum the catalogue holds.
    if (!bCreation || pOrder->GetSize() < 16 || !CheckOrderSize(pOrder))
    {
        return 0;
    }
    // The world's record has the universe before the id, so the common read at offset 8 would
    // return the universe instead.
    if (const sOrderWorldCreate* pWorld =
            uType == sOrderWorldCreate::k_TYPE ? OrderAs<sOrderWorldCreate>(pOrder) : nullptr)
    {
        return pWorld->m_uWorldID;
    }
    uint32_t uID = 0;
    std::memcpy(&uID, reinterpret_cast<const uint8_t*>(pOrder) + sizeof(sOrder), sizeof(uID));
    return uID;
}

// The value travels through a uint8_t copy, so a byte of 2 or 255 is written back as 1.
void NormalizeBool(bool& rValue)
{
    uint8_t uByte = 0;
    std::memcpy(&uByte, &rValue, 1);
    uByte = uByte != 0 ? 1 : 0;
    std::memcpy(&rValue, &uByte, 1);
}

// pDest needs 68 bytes: 64 of floats, the flag at 64 and three zeros, which keep stale memory out
// of the record.
void PutPackedMatrix(uint8_t* pDest, const lgMatrix& rMatrix)
{
    std::memcpy(pDest, rMatrix.GetData(), 64);
    pDest[64] = rMatrix.IsChanged() ? 1 : 0;
    std::memset(pDest + 65, 0, 3);
}

// Value 6 goes to row 1, column 2, so a round trip relies on GetData listing the elements row by
// row.
void GetPackedMatrix(const uint8_t* pSource, lgMatrix& rMatrix)
{
    float afValues[16];
    std::memcpy(afValues, pSource, sizeof(afValues));
    for (uint32_t u = 0; u < 16; ++u)
    {
        rMatrix(u / 4, u % 4) = afValues[u];
    }
    // Set after the elements, so the flag ends as the record says whatever the element writes did
    // to it.
    rMatrix.SetChanged(pSource[64] != 0);
}

// Writes uBufferSize + 2 bytes, and uBufferSize must be at least 1. With 126, a text of 200
// characters is cut to 125, and the last byte stays zero from the fill as terminator. Bit 15 of
// the count stays clear for such sizes, marking narrow text.
void PutPackedString(uint8_t* pDest, uint32_t uBufferSize, const char* pText)
{
    std::memset(pDest, 0, uBufferSize + 2);
    const size_t uLength = std::strlen(pText);
    const uint16_t uCount =
        static_cast<uint16_t>(uLength < uBufferSize ? uLength : uBufferSize - 1);
    std::memcpy(pDest, &uCount, sizeof(uCount));
    std::memcpy(pDest + 2, pText, uCount);
}

// The count in the record is only a request, limited by the bytes left, the field's size and the
// target's buffer. With 12 bytes available, 10 are left for text: at most 9 narrow or 4 wide
// characters, one place being kept for the terminator.
void GetPackedString(const uint8_t* pSource, uint32_t uBufferSize, uint32_t uAvailable,
                     lcStringFixed<126>& rText)
{
    // Cleared first, so a record too short for its length word yields an empty text rather than
    // the previous one.
    rText.Clear();
    if (uAvailable < 2)
    {
        return;
    }
    uint16_t uWord = 0;
    std::memcpy(&uWord, pSource, sizeof(uWord));
    const bool bWide = (uWord & 0x8000u) != 0;
    const uint32_t uCharSize = bWide ? 2 : 1;
    uint32_t uRoom = uAvailable - 2 < uBufferSize ? uAvailable - 2 : uBufferSize;
    uRoom = uRoom < rText.GetBufferSize() ? uRoom : rText.GetBufferSize();
    uint32_t uCount = uWord & 0x7FFFu;
    // The test for zero prevents an unsigned wrap: one byte of room for wide text gives 1 / 2 = 0,
    // and subtracting 1 from that would allow a huge count.
    const uint32_t uMaxCount = uRoom / uCharSize > 0 ? uRoom / uCharSize - 1 : 0;
    uCount = uCount < uMaxCount ? uCount : uMaxCount;
    char aBuffer[128] = {}; // the terminator is ours, not the record's
    std::memcpy(aBuffer, pSource + 2, uCount * uCharSize);
    rText.Assign(aBuffer, uCount, uCharSize);
}
