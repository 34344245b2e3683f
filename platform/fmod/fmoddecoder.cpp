/*
 * Decodes WAV and Ogg Vorbis data to 16-bit frames, with files, user callbacks and memory blocks
 * hidden behind one byte source. FmOpenSource or FmMemorySource makes the source; FmOpenDecoder
 * takes it over, looks at its first four bytes and hands it to the matching decoder, which owns it
 * from then on. Open must succeed before Read or Rewind, as it sets the channel count and rate
 * that callers size their buffers by. Read returns frames, 0 at the end and, from Vorbis data, -1
 * for damage. No lock is taken here, so callers must keep two threads off one decoder.
 */
#include "fmoddecoder.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
constexpr int k_MIN_RATE = 1000;
constexpr int k_MAX_RATE = 192000;
// The loop in Open counts "fmt " as well, so "data" has to be among the first 64 chunks.
constexpr int k_MAX_WAV_CHUNKS = 64; // chunks skipped before "data"

// Owns the handle and closes it. The callback table is copied, so a later FSOUND_File_SetCallbacks
// does not affect an open file.
class fmCallbackSource final : public fmSource
{
public:
    fmCallbackSource(void* pHandle, const sFmFileCallbacks& rCallbacks)
        : m_pHandle(pHandle), m_sCallbacks(rCallbacks)
    {
    }
    ~fmCallbackSource() override { m_sCallbacks.m_pfnClose(m_pHandle); }
    int Read(void* pBuffer, int iBytes) override
    {
        // An error becomes 0 bytes, the end of the data; VorbisRead would turn a negative count
        // into a huge one.
        return std::max(0, m_sCallbacks.m_pfnRead(pBuffer, iBytes, m_pHandle));
    }
    bool Seek(int64_t iPosition) override
    {
        return iPosition >= 0 && iPosition <= INT32_MAX &&
               m_sCallbacks.m_pfnSeek(m_pHandle, static_cast<int>(iPosition), 0) != 0;
    }
    int64_t Tell() override { return m_sCallbacks.m_pfnTell(m_pHandle); }
    // Finds the size by going to the end, then puts the position back. A result of -1 means the
    // size is unknown.
    int64_t Size() override
    {
        const int iHere = m_sCallbacks.m_pfnTell(m_pHandle);
        if (m_sCallbacks.m_pfnSeek(m_pHandle, 0, 2) == 0)
        {
            return -1;
        }
        const int iSize = m_sCallbacks.m_pfnTell(m_pHandle);
        m_sCallbacks.m_pfnSeek(m_pHandle, iHere, 0);
        return iSize;
    }

private:
    void* m_pHandle;
    sFmFileCallbacks m_sCallbacks;
};

class fmDiskSource final : public fmSource
{
public:
    explicit fmDiskSource(std::FILE* pFile) : m_pFile(pFile) {}
    ~fmDiskSource() override { std::fclose(m_pFile); }
    int Read(void* pBuffer, int iBytes) override
    {
        return iBytes <= 0 ? 0 : static_cast<int>(std::fread(pBuffer, 1, iBytes, m_pFile));
    }
    bool Seek(int64_t iPosition) override
    {
        return iPosition >= 0 && std::fseek(m_pFile, static_cast<long>(iPosition), SEEK_SET) == 0;
    }
    int64_t Tell() override { return std::ftell(m_pFile); }
    int64_t Size() override
    {
        const long iHere = std::ftell(m_pFile);
        std::fseek(m_pFile, 0, SEEK_END);
        const long iSize = std::ftell(m_pFile);
        std::fseek(m_pFile, iHere, SEEK_SET);
        return iSize;
    }

private:
    std::FILE* m_pFile;
};

// Reads the caller's block in place without owning it, so the block must outlive the source.
class fmMemorySource final : public fmSource
{
public:
    fmMemorySource(const void* pData, int64_t iBytes)
        : m_pData(static_cast<const uint8_t*>(pData)), m_iSize(iBytes)
    {
    }
    int Read(void* pBuffer, int iBytes) override
    {
        const int64_t iCount = std::clamp<int64_t>(m_iSize - m_iPosition, 0, std::max(iBytes, 0));
        if (iCount > 0)
        {
            std::memcpy(pBuffer, m_pData + m_iPosition, static_cast<size_t>(iCount));
        }
        m_iPosition += iCount;
        return static_cast<int>(iCount);
    }
    bool Seek(int64_t iPosition) override
    {
        if (iPosition < 0 || iPosition > m_iSize)
        {
            return false;
        }
        m_iPosition = iPosition;
        return true;
    }
    int64_t Tell() override { return m_iPosition; }
    int64_t Size() override { return m_iSize; }

private:
    const uint8_t* m_pData;
    int64_t m_iSize;
    int64_t m_iPosition = 0;
};

uint32_t U32(const uint8_t* p)
{
    // Little-endian whatever the host: the hex bytes 44 AC 00 00 give 68 + 172 * 256 = 44100. The
    // top byte is widened first because shifting it as an int could run into the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t U16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// RIFF WAVE, PCM 8 or 16 bits. A "data" chunk longer than the file plays what the file holds.
class fmWavDecoder final : public fmDecoder
{
public:
    explicit fmWavDecoder(std::unique_ptr<fmSource> pSource) : m_pSource(std::move(pSource)) {}

    bool Open(std::string& rError)
    {
        uint8_t aHeader[12];
        if (m_pSource->Read(aHeader, 12) != 12 || std::memcmp(aHeader + 8, "WAVE", 4) != 0)
        {
            rError = "not a RIFF WAVE file";
            return false;
        }
        for (int i = 0; i < k_MAX_WAV_CHUNKS; ++i)
        {
            uint8_t aChunk[8];
            if (m_pSource->Read(aChunk, 8) != 8)
            {
                break;
            }
            const uint32_t uSize = U32(aChunk + 4);
            if (std::memcmp(aChunk, "fmt ", 4) == 0 && !ReadFormat(uSize, rError))
            {
                return false;
            }
            if (std::memcmp(aChunk, "data", 4) == 0)
            {
                return StartData(uSize, rError);
            }
            // ReadFormat has already moved past a "fmt " chunk, so it is left out here. Chunks are
            // padded to an even length: a size of 5 moves on 6 bytes.
            if (std::memcmp(aChunk, "fmt ", 4) != 0 &&
                !m_pSource->Seek(m_pSource->Tell() + uSize + (uSize & 1)))
            {
                break;
            }
        }
        rError = "no \"data\" chunk";
        return false;
    }

    int Read(int16_t* pFrames, int iFrames) override
    {
        const int64_t iCount = std::min<int64_t>(iFrames, m_iFrames - m_iFrame);
        if (iCount <= 0)
        {
            return 0;
        }
        m_aBytes.resize(static_cast<size_t>(iCount * m_iBlock));
        const int iRead = m_pSource->Read(m_aBytes.data(), static_cast<int>(m_aBytes.size()));
        // An incomplete frame at the end is dropped: with 4 bytes a frame, 10 bytes give 2 frames.
        const int iGot = iRead / m_iBlock;
        const int iValues = iGot * m_iChannels;
        for (int i = 0; i < iValues; ++i)
        {
            // 8-bit WAV data is unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            pFrames[i] = m_iBits == 8 ? static_cast<int16_t>((m_aBytes[i] - 128) * 256)
                                      : static_cast<int16_t>(U16(&m_aBytes[2 * i]));
        }
        m_iFrame = iGot < iCount ? m_iFrames : m_iFrame + iGot; // a short file ends here
        return iGot;
    }

    bool Rewind() override
    {
        m_iFrame = 0;
        return m_pSource->Seek(m_iDataStart);
    }

private:
    bool ReadFormat(uint32_t uSize, std::string& rError)
    {
        uint8_t aFormat[40] = {};
        const int iWant = static_cast<int>(std::min<uint32_t>(uSize, sizeof(aFormat)));
        if (uSize < 16 || m_pSource->Read(aFormat, iWant) != iWant ||
            !m_pSource->Seek(m_pSource->Tell() + (uSize - iWant) + (uSize & 1)))
        {
            rError = "damaged \"fmt \" chunk";
            return false;
        }
        const uint16_t uTag = U16(aFormat);
        // Tag 0xFFFE is the extensible form, where the real format tag stands at offset 24, so the
        // chunk must have at least 26 bytes.
        const bool bPcm = uTag == 1 || (uTag == 0xFFFE && uSize >= 26 && U16(aFormat + 24) == 1);
        m_iChannels = U16(aFormat + 2);
        m_iRate = static_cast<int>(std::min<uint32_t>(U32(aFormat + 4), INT32_MAX));
        m_iBits = U16(aFormat + 14);
        const bool bLayout =
            (m_iChannels == 1 || m_iChannels == 2) && (m_iBits == 8 || m_iBits == 16);
        // Bytes in a frame: 16-bit stereo gives 2 * 16 / 8 = 4. StartData takes 0 to mean that no
        // usable format has been read, which also keeps it from dividing by 0.
        m_iBlock = bLayout ? m_iChannels * m_iBits / 8 : 0;
        if (!bPcm || !bLayout || m_iRate < k_MIN_RATE || m_iRate > k_MAX_RATE ||
            U16(aFormat + 12) != m_iBlock)
        {
            m_iBlock = 0;
            rError = "unsupported format (PCM, 8 or 16 bits, 1 or 2 channels)";
            return false;
        }
        return true;
    }

    bool StartData(uint32_t uSize, std::string& rError)
    {
        if (m_iBlock == 0)
        {
            rError = "\"data\" before \"fmt \"";
            return false;
        }
        m_iDataStart = m_pSource->Tell();
        int64_t iBytes = uSize;
        const int64_t iFileSize = m_pSource->Size();
        if (iFileSize >= 0)
        {
            // The header may claim more than the file holds, so the smaller number wins. With an
            // unknown size the header's stands, and Read ends at the first short read.
            iBytes = std::min<int64_t>(iBytes, iFileSize - m_iDataStart);
        }
        m_iFrames = std::max<int64_t>(iBytes, 0) / m_iBlock;
        return m_pSource->Seek(m_iDataStart);
    }

    std::unique_ptr<fmSource> m_pSource;
    std::vector<uint8_t> m_aBytes;
    int m_iBits = 0;
    int m_iBlock = 0;
    int64_t m_iDataStart = 0;
    int64_t m_iFrames = 0;
    int64_t m_iFrame = 0;
};

size_t VorbisRead(void* pBuffer, size_t uSize, size_t uCount, void* pSource)
{
    // Like fread, this returns items, not bytes. The cap is there because Read takes an int.
    const size_t uBytes = std::min<size_t>(uSize * uCount, INT32_MAX);
    const int iRead = static_cast<fmSource*>(pSource)->Read(pBuffer, static_cast<int>(uBytes));
    return uSize == 0 ? 0 : static_cast<size_t>(iRead) / uSize;
}

int VorbisSeek(void* pSource, ogg_int64_t iOffset, int iWhence)
{
    fmSource* p = static_cast<fmSource*>(pSource);
    // Turns the three kinds of seek into an absolute position. An unknown size of -1 fails the
    // test below, so a seek from the end is then refused.
    const int64_t iBase = iWhence == SEEK_SET ? 0 : iWhence == SEEK_CUR ? p->Tell() : p->Size();
    return iBase >= 0 && p->Seek(iBase + iOffset) ? 0 : -1;
}

long VorbisTell(void* pSource)
{
    return static_cast<long>(static_cast<fmSource*>(pSource)->Tell());
}

// Ogg Vorbis through libvorbisfile; every link of a chained file must keep the first's layout.
class fmVorbisDecoder final : public fmDecoder
{
public:
    explicit fmVorbisDecoder(std::unique_ptr<fmSource> pSource) : m_pSource(std::move(pSource)) {}
    ~fmVorbisDecoder() override
    {
        // A failed ov_open_callbacks has already cleaned up after itself. This body runs before
        // m_pSource is destroyed, so the source still exists during ov_clear.
        if (m_bOpen)
        {
            ov_clear(&m_tFile);
        }
    }

    bool Open(std::string& rError)
    {
        // The close callback is null because m_pSource owns the source and closes it.
        const ov_callbacks sCallbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
        if (ov_open_callbacks(m_pSource.get(), &m_tFile, nullptr, 0, sCallbacks) != 0)
        {
            rError = "not an Ogg Vorbis file";
            return false;
        }
        m_bOpen = true;
        const vorbis_info* pInfo = ov_info(&m_tFile, -1);
        m_iChannels = pInfo != nullptr ? pInfo->channels : 0;
        m_iRate = pInfo != nullptr ? static_cast<int>(pInfo->rate) : 0;
        if (m_iChannels < 1 || m_iChannels > 2 || m_iRate < k_MIN_RATE || m_iRate > k_MAX_RATE)
        {
            rError = "unsupported Vorbis layout (1 or 2 channels)";
            return false;
        }
        return true;
    }

    int Read(int16_t* pFrames, int iFrames) override
    {
        char* pOut = reinterpret_cast<char*>(pFrames);
        const int iBytes = iFrames * m_iChannels * 2;
        int iDone = 0;
        while (iDone < iBytes)
        {
            int iLink = 0;
            // ov_read may give less than was asked for, hence the loop. The arguments 0, 2, 1 ask
            // for little-endian, 16-bit, signed values.
            const long iRead = ov_read(&m_tFile, pOut + iDone, iBytes - iDone, 0, 2, 1, &iLink);
            if (iRead == OV_HOLE)
            {
                continue; // a gap in the data: decoding goes on after it
            }
            if (iRead < 0)
            {
                // Frames decoded before the error are still handed out; -1 is returned when this
                // call has none.
                return iDone > 0 ? iDone / (m_iChannels * 2) : -1;
            }
            if (iRead == 0)
            {
                break;
            }
            const vorbis_info* pInfo = ov_info(&m_tFile, iLink);
            // The caller's buffer is sized by m_iChannels, so a link with another layout fails the
            // call, even after rounds that gave frames.
            if (pInfo == nullptr || pInfo->channels != m_iChannels || pInfo->rate != m_iRate)
            {
                return -1;
            }
            iDone += static_cast<int>(iRead);
        }
        return iDone / (m_iChannels * 2);
    }

    bool Rewind() override { return ov_pcm_seek(&m_tFile, 0) == 0; }

private:
    std::unique_ptr<fmSource> m_pSource;
    OggVorbis_File m_tFile = {};
    bool m_bOpen = false;
};
} // namespace

std::unique_ptr<fmSource> FmOpenSource(const char* pName, const sFmFileCallbacks& rCallbacks)
{
    if (pName == nullptr)
    {
        return nullptr;
    }
    if (rCallbacks.m_pfnOpen != nullptr && rCallbacks.m_pfnClose != nullptr &&
        rCallbacks.m_pfnRead != nullptr && rCallbacks.m_pfnSeek != nullptr &&
        rCallbacks.m_pfnTell != nullptr)
    {
        // With the five callbacks set, a failed open is final: the disk is not tried after it.
        void* pHandle = rCallbacks.m_pfnOpen(pName);
        return pHandle != nullptr ? std::make_unique<fmCallbackSource>(pHandle, rCallbacks)
                                  : nullptr;
    }
    std::FILE* pFile = std::fopen(pName, "rb");
    return pFile != nullptr ? std::make_unique<fmDiskSource>(pFile) : nullptr;
}

std::unique_ptr<fmSource> FmMemorySource(const void* pData, int64_t iBytes)
{
    return std::make_unique<fmMemorySource>(pData, iBytes);
}

std::unique_ptr<fmDecoder> FmOpenDecoder(std::unique_ptr<fmSource> pSource, std::string& rError)
{
    uint8_t aMagic[4] = {};
    // pSource must not be null. The decoders read from the first byte, so the position goes back
    // to 0. A file under 4 bytes counts as empty.
    if (pSource->Read(aMagic, 4) != 4 || !pSource->Seek(0))
    {
        rError = "empty file";
        return nullptr;
    }
    if (std::memcmp(aMagic, "RIFF", 4) == 0)
    {
        auto pWav = std::make_unique<fmWavDecoder>(std::move(pSource));
        // When Open fails, the decoder is destroyed on return together with the source it owns,
        // which closes the file.
        return pWav->Open(rError) ? std::move(pWav) : nullptr;
    }
    if (std::memcmp(aMagic, "OggS", 4) == 0)
    {
        auto pVorbis = std::make_unique<fmVorbisDecoder>(std::move(pSource));
        return pVorbis->Open(rError) ? std::move(pVorbis) : nullptr;
    }
    rError = "unknown format (WAV or Ogg Vorbis)";
    return nullptr;
}
