/*
 * Checks the chunk file format from both sides: the exact bytes lcChunkManager writes, and what it
 * accepts when reading. A file is an 8-byte header, chunks with 8-byte headers, an offset table,
 * and a last word that gives the distance from the end of the file back to the table. WriteChunks
 * builds such files in memory, Bytes copies them out, and ReadStream wraps intact or damaged bytes
 * for a second manager. Closing the writer adds the table, so it comes before the bytes are taken.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "coreservices.h"
#include "lcchunkmanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"

namespace
{
using tWords = std::vector<uint32_t>;

// Reading needs read mode and moves the position, so both are saved and put back; the caller can
// go on with the stream as it was.
std::vector<uint8_t> Bytes(lcStreamMem& rStream)
{
    std::vector<uint8_t> aBytes(rStream.Size());
    const int32_t iHere = rStream.Tell();
    const int32_t eMode = rStream.m_eMode;
    rStream.m_eMode = lcStream::E_IO_MODE_READ;
    rStream.Seek(0, 0);
    rStream.Read(aBytes.data(), static_cast<uint32_t>(aBytes.size()));
    rStream.Seek(iHere, 0);
    rStream.m_eMode = eMode;
    return aBytes;
}

uint32_t WordAt(const std::vector<uint8_t>& aBytes, size_t uAt)
{
    // memcpy because words may lie at odd offsets, such as the table tag at 21 after a 5-byte
    // payload.
    uint32_t uValue = 0;
    std::memcpy(&uValue, aBytes.data() + uAt, 4);
    return uValue;
}

// A memory stream in read mode over a copy of the bytes; owned by the manager that binds it.
lcStreamMem* ReadStream(const std::vector<uint8_t>& aBytes)
{
    lcStreamMem* pStream = LC_NEW(lcStreamMem)();
    pStream->Open(static_cast<uint32_t>(aBytes.size()), 0, false);
    pStream->m_eMode = lcStream::E_IO_MODE_WRITE;
    pStream->Write(aBytes.data(), static_cast<uint32_t>(aBytes.size()));
    pStream->Seek(0, 0);
    pStream->m_eMode = lcStream::E_IO_MODE_READ;
    return pStream;
}

// Writes chunks of the given sizes, each filled with its index.
std::vector<uint8_t> WriteChunks(const std::vector<uint32_t>& aSizes)
{
    lcStreamMem tStream;
    tStream.m_eMode = lcStream::E_IO_MODE_WRITE;
    lcChunkManager tManager;
    // false leaves ownership here, since tStream is a local; the tests that pass true hand over a
    // stream made with LC_NEW.
    EXPECT_TRUE(tManager.SFLB_Init(&tStream, false));
    for (size_t i = 0; i < aSizes.size(); ++i)
    {
        EXPECT_TRUE(tManager.NextChunk());
        // The fill byte is the index plus 1, so the first chunk holds 1s and can't be mistaken for
        // zeroed memory.
        std::vector<uint8_t> aPayload(aSizes[i], static_cast<uint8_t>(i + 1));
        EXPECT_TRUE(aPayload.empty() || tManager.Serialize(aPayload.data(), aSizes[i]));
    }
    tManager.Close(false);
    return Bytes(tStream);
}
} // namespace

TEST(lcChunkManager, WrittenLayoutIsExact)
{
    cTestCoreServices tServices;
    const std::vector<uint8_t> aEmpty = WriteChunks({});
    ASSERT_EQ(aEmpty.size(), 28u);
    // The file header, then at 8 the table header with 8 bytes of entries: 0 for the file header
    // and 8 for the table itself. The last word is 20, and 28 - 20 = 8 leads back to the table.
    const tWords aEmptyWords = {0x080DFADA, 0xFFFFFFFF, 0x200DFADA, 8, 0, 8, 20};
    for (size_t i = 0; i < aEmptyWords.size(); ++i)
    {
        EXPECT_EQ(WordAt(aEmpty, 4 * i), aEmptyWords[i]) << "word " << i;
    }

    const std::vector<uint8_t> aOne = WriteChunks({5});
    // 8 bytes of file header, 8 of chunk header and 5 of payload put the table at 21. Its three
    // entries end at 41, 0xFF bytes pad to 44, and the last word 27 gives 48 - 27 = 21.
    ASSERT_EQ(aOne.size(), 48u);
    EXPECT_EQ(WordAt(aOne, 8), 0x100DFADAu);
    EXPECT_EQ(WordAt(aOne, 12), 0u);
    EXPECT_EQ(aOne[16], 1);
    EXPECT_EQ(aOne[20], 1);
    EXPECT_EQ(WordAt(aOne, 21), 0x200DFADAu);
    EXPECT_EQ(WordAt(aOne, 25), 12u);
    EXPECT_EQ(WordAt(aOne, 29), 0u);
    EXPECT_EQ(WordAt(aOne, 33), 8u);
    EXPECT_EQ(WordAt(aOne, 37), 21u);
    EXPECT_EQ(aOne[41], 0xFF);
    EXPECT_EQ(aOne[43], 0xFF);
    EXPECT_EQ(WordAt(aOne, 44), 27u);
}

TEST(lcChunkManager, ChunksReadBackInOrderAndByIndex)
{
    cTestCoreServices tServices;
    const std::vector<uint8_t> aFile = WriteChunks({5, 0, 9});
    lcChunkManager tManager;
    ASSERT_TRUE(tManager.SFLB_Init(ReadStream(aFile), true));
    // The first entry is the file header and the last is the table, so the chunks are the entries
    // less 2.
    EXPECT_EQ(tManager.GetOffsetCount() - 2, 3u) << "chunks";
    EXPECT_EQ(tManager.GetChunkIndex(), 0);

    uint8_t aBytes[9] = {};
    ASSERT_TRUE(tManager.NextChunk());
    EXPECT_TRUE(tManager.Serialize(aBytes, 5));
    EXPECT_EQ(aBytes[4], 1);
    EXPECT_FALSE(tManager.Serialize(aBytes, 1)) << "at the next chunk's header";
    ASSERT_TRUE(tManager.NextChunk());
    EXPECT_FALSE(tManager.Serialize(aBytes, 1)) << "empty chunk";
    ASSERT_TRUE(tManager.NextChunk());
    EXPECT_TRUE(tManager.Serialize(aBytes, 9));
    EXPECT_EQ(aBytes[8], 3);
    EXPECT_FALSE(tManager.NextChunk()) << "the table follows the last chunk";
    EXPECT_FALSE(tManager.NextChunk());
    EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tServices.DescribeReports();

    // Chunk numbers start at 1 here, and the seek lands on the payload, ready for Serialize. 0
    // returns false yet still moves to the place from which NextChunk finds the first chunk.
    EXPECT_TRUE(tManager.SeekChunk(1));
    EXPECT_TRUE(tManager.Serialize(aBytes, 5));
    EXPECT_FALSE(tManager.SeekChunk(0)) << "lands after the file header";
    EXPECT_EQ(tManager.GetChunkIndex(), 0);
    EXPECT_TRUE(tManager.NextChunk());
}

TEST(lcChunkManager, BuffersRoundTripAndSizesAreChecked)
{
    cTestCoreServices tServices;
    lcStreamMem* pStream = LC_NEW(lcStreamMem)();
    pStream->m_eMode = lcStream::E_IO_MODE_WRITE;
    lcChunkManager tManager;
    ASSERT_TRUE(tManager.SFLB_Init(pStream, true));
    ASSERT_TRUE(tManager.NextChunk());
    char aText[] = "ghost car";
    void* pText = aText;
    uint32_t uSize = sizeof(aText);
    EXPECT_TRUE(tManager.SerializeBuffer(&pText, &uSize));
    uint32_t uZero = 0;
    // A size of 0 returns false but is still stored, which the last read below relies on.
    EXPECT_FALSE(tManager.SerializeBuffer(&pText, &uZero));
    // Close(false) keeps the stream bound, so the same manager can read it back.
    tManager.Close(false);

    // Played back at once from memory, as recordings are.
    pStream->m_eMode = lcStream::E_IO_MODE_READ;
    EXPECT_FALSE(tManager.SeekChunk(0));
    ASSERT_TRUE(tManager.NextChunk());
    void* pRead = nullptr;
    uint32_t uRead = 0;
    ASSERT_TRUE(tManager.SerializeBuffer(&pRead, &uRead));
    ASSERT_EQ(uRead, sizeof(aText));
    EXPECT_NE(pRead, static_cast<void*>(aText));
    EXPECT_STREQ(static_cast<char*>(pRead), "ghost car");
    // On reading, SerializeBuffer allocates the block and the caller frees it.
    LC_FREE(pRead);
    void* pUntouched = aText;
    EXPECT_FALSE(tManager.SerializeBuffer(&pUntouched, &uRead)) << "a stored size of 0";
    EXPECT_EQ(pUntouched, static_cast<void*>(aText));
}

TEST(lcChunkManager, TagTests)
{
    // The last row sets bit 17, which is clear in 0x5FADA, so it fails like the low bit in the row
    // above it.
    const struct
    {
        uint32_t m_uTag;
        uint32_t m_uKind;
        bool m_bValid;
    } aCases[] = {
        {0x080DFADA, 0x08000000, true},
        {0x0C0DFADA, 0x08000000, true}, // bit 26 on a file header
        {0x100DFADA, 0x10000000, true},
        {0x200DFADA, 0x20000000, true},
        {0x240DFADA, 0x20000000, false}, // bit 26 on a table header
        {0x100DFADA, 0x08000000, false},
        {0x100DFADB, 0x10000000, false}, // a low bit outside 0x5FADA
        {0x100FFADA, 0x10000000, false},
    };
    for (const auto& rCase : aCases)
    {
        EXPECT_EQ(IsChunkTag(rCase.m_uTag, rCase.m_uKind), rCase.m_bValid) << std::hex << rCase.m_uTag;
    }
}

TEST(lcChunkManager, DamagedFilesAreRefusedWithAReport)
{
    cTestCoreServices tServices;
    const std::vector<uint8_t> aGood = WriteChunks({5, 7});
    const size_t uEnd = aGood.size();
    // For payloads of 5 and 7 the file has 64 bytes and the last word is 28, so the table starts
    // at 36: tag at 36, byte count 16 at 40, entries from 44.
    const uint32_t uBack = WordAt(aGood, uEnd - 4);
    const size_t uTable = uEnd - uBack;
    auto Patch = [&](size_t uAt, uint32_t uValue) {
        std::vector<uint8_t> aBytes = aGood;
        std::memcpy(aBytes.data() + uAt, &uValue, 4);
        return aBytes;
    };
    const struct
    {
        const char* m_pWhat;
        std::vector<uint8_t> m_aBytes;
        const char* m_pMessage; // null: no report
    } aCases[] = {
        {"wrong file tag", Patch(0, 0x100DFADA), nullptr},
        {"back distance beyond the file", Patch(uEnd - 4, 0x7FFFFFF0), "Can't read TOC"},
        {"back distance of zero", Patch(uEnd - 4, 0), "Not a valid TOC header"},
        {"wrong table tag", Patch(uTable, 0x240DFADA), "Not a valid TOC header"},
        {"count not a multiple of 4", Patch(uTable + 4, 13), "Not a valid TOC header"},
        {"count past the back distance", Patch(uTable + 4, 0x40000000), "Not a valid TOC header"},
        {"count below two entries", Patch(uTable + 4, 4), "Not a valid TOC header"},
        {"offset past the table", Patch(uTable + 12, 0x10000), "Not a valid TOC header"},
        {"cut short", std::vector<uint8_t>(aGood.begin(), aGood.begin() + 10), "Can't read TOC"},
    };
    for (const auto& rCase : aCases)
    {
        SCOPED_TRACE(rCase.m_pWhat);
        tServices.ClearReports();
        lcChunkManager tManager;
        EXPECT_FALSE(tManager.SFLB_Init(ReadStream(rCase.m_aBytes), true));
        if (rCase.m_pMessage != nullptr)
        {
            EXPECT_TRUE(tServices.HasReport(E_ERRORCHANNEL_ERROR, rCase.m_pMessage))
                << tServices.DescribeReports();
        }
        EXPECT_EQ(tServices.CountReports(E_ERRORCHANNEL_ASSERT), 0) << tServices.DescribeReports();
    }

    // A buffer size that runs past its chunk is refused before anything is allocated, also
    // when the bytes it claims are there (the next chunk's).
    for (const uint32_t uClaim : {12u, 0x7FFFFFFFu})
    {
        SCOPED_TRACE(uClaim);
        std::vector<uint8_t> aLying = WriteChunks({8, 8});
        // Offset 16 is the start of the first payload, where the size word sits. Of its 8 bytes 4
        // remain after that word, so a claim of 12 runs 8 bytes into the next chunk.
        std::memcpy(aLying.data() + 16, &uClaim, 4);
        lcChunkManager tManager;
        ASSERT_TRUE(tManager.SFLB_Init(ReadStream(aLying), true));
        ASSERT_TRUE(tManager.NextChunk());
        void* pBuffer = nullptr;
        uint32_t uSize = 0;
        EXPECT_FALSE(tManager.SerializeBuffer(&pBuffer, &uSize));
        EXPECT_EQ(pBuffer, nullptr);
    }
}
