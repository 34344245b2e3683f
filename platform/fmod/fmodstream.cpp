// Streams: decoded ahead into a ring on the worker thread, wrapped without a gap when they loop.
#include "fmodinternal.h"

#include <chrono>
#include <cstdio>
#include <cstring>

namespace
{
// Opens, decodes and closes streams. FSOUND_Stream_Open fills the ring once before the stream is
// published in m_tStreams; from then on WorkerMain tops it up through FmFillStream. m_uWritten
// advances here and m_uRead in the mixer, and their difference tells how much of the ring is in
// use. Closing takes the worker lock and the main lock, so neither thread can be using the stream
// when it is deleted.
constexpr int k_CHUNK_FRAMES = 4096;
constexpr auto k_WORKER_PERIOD = std::chrono::milliseconds(2);

// Lock order: worker lock, then the main lock, then a stream's decode lock. The worker holds its
// lock for a whole pass, so a stream is never deleted under it.
void WorkerMain()
{
    sFmState& s = g_tFmod;
    std::unique_lock<std::mutex> tWorker(s.m_tWorkerLock);
    std::vector<FSOUND_STREAM*> apStreams; // kept across passes: no allocation in steady play
    while (!s.m_bWorkerStop)
    {
        {
            // The main lock is held just for copying the list; holding it while decoding would
            // stall the audio thread.
            std::lock_guard<std::recursive_mutex> tLock(s.m_tLock);
            apStreams.assign(s.m_tStreams.begin(), s.m_tStreams.end());
        }
        for (FSOUND_STREAM* p : apStreams)
        {
            std::lock_guard<std::mutex> tDecode(p->m_tDecodeLock);
            FmFillStream(*p);
        }
        // The wait releases the worker lock, which gives closing and stopping their chance to run.
        // A spurious wake only costs one more pass.
        s.m_tWake.wait_for(tWorker, k_WORKER_PERIOD);
    }
}

void WriteRing(FSOUND_STREAM& r, const int16_t* pFrames, int iFrames)
{
    const uint64_t uWritten = r.m_uWritten.load();
    for (int iDone = 0; iDone < iFrames;)
    {
        // At most two runs: with 65,000 frames written, a chunk of 4,096 puts 536 at the end of
        // the ring and 3,560 at its start.
        const uint64_t uSlot = (uWritten + iDone) & (k_FM_RING_FRAMES - 1);
        const int iRun = static_cast<int>(
            std::min<uint64_t>(iFrames - iDone, static_cast<uint64_t>(k_FM_RING_FRAMES) - uSlot));
        std::memcpy(&r.m_aRing[uSlot * r.m_iChannels], pFrames + iDone * r.m_iChannels,
                    sizeof(int16_t) * iRun * r.m_iChannels);
        iDone += iRun;
    }
    // Stored last, so the mixer cannot see a frame count whose data is not yet in the ring.
    r.m_uWritten.store(uWritten + iFrames);
}
} // namespace

bool FmFillStream(FSOUND_STREAM& r)
{
    if (r.m_pDecoder == nullptr || r.m_bDecodeEnded.load())
    {
        return false;
    }
    std::vector<int16_t>& aChunk = r.m_aChunk;
    bool bWrote = false;
    bool bEmptyPass = false; // a rewind that gave no frame: an empty file must not spin
    // Decodes only while a whole chunk fits, so unread frames are not overwritten. The signed cast
    // covers a fast channel that has stepped past m_uWritten: the difference is then negative and
    // the ring counts as free.
    while (k_FM_RING_FRAMES - static_cast<int64_t>(r.m_uWritten.load() - r.m_uRead.load()) >=
           k_CHUNK_FRAMES)
    {
        const int iFrames = r.m_pDecoder->Read(aChunk.data(), k_CHUNK_FRAMES);
        if (iFrames > 0)
        {
            WriteRing(r, aChunk.data(), iFrames);
            bWrote = true;
            bEmptyPass = false;
            continue;
        }
        if (iFrames < 0 && !r.m_bReported)
        {
            std::fprintf(stderr, "fmod: stream data damaged, the stream ends here\n");
            r.m_bReported = true;
        }
        // The loop bit matters when the decoder reaches the end, which can be up to a full ring
        // ahead of what is heard. Damaged data, a failed rewind or a second empty read in a row
        // ends the stream even when it loops.
        if (iFrames == 0 && (r.m_uMode.load() & FSOUND_LOOP_NORMAL) != 0 && !bEmptyPass &&
            r.m_pDecoder->Rewind())
        {
            bEmptyPass = true;
            continue;
        }
        r.m_bDecodeEnded.store(true);
        break;
    }
    return bWrote;
}

// The channel must be stopped first, as its position counts from the old start. The main lock
// keeps the mixer from seeing the counters half reset. A pending end callback is dropped.
void FmRewindStream(FSOUND_STREAM& r)
{
    if (r.m_pDecoder == nullptr)
    {
        return;
    }
    r.m_pDecoder->Rewind();
    r.m_uWritten.store(0);
    r.m_uRead.store(0);
    r.m_bDecodeEnded.store(false);
    r.m_bEndPending.store(false);
    FmFillStream(r);
}

void FmStartWorker()
{
    sFmState& s = g_tFmod;
    s.m_bWorkerStop = false;
    // An earlier worker must have been joined, since assigning to a std::thread that is still
    // joinable terminates the program.
    s.m_tWorker = std::thread(WorkerMain);
}

void FmStopWorker()
{
    sFmState& s = g_tFmod;
    if (!s.m_tWorker.joinable())
    {
        return;
    }
    {
        std::lock_guard<std::mutex> tWorker(s.m_tWorkerLock);
        s.m_bWorkerStop = true;
    }
    s.m_tWake.notify_all();
    // Joined after the worker lock is released, because the worker needs it to leave its wait. The
    // caller must not hold the main lock either, as the worker may be waiting for it.
    s.m_tWorker.join();
}

void FmWakeWorker()
{
    // Sent without the lock: a missed wake only delays the next pass by the worker period.
    g_tFmod.m_tWake.notify_all();
}

FSOUND_STREAM* F_API FSOUND_Stream_Open(const char* pName, unsigned int uMode, int iOffset,
                                        int iLength)
{
    sFmState& s = g_tFmod;
    sFmFileCallbacks sCallbacks;
    {
        std::lock_guard<std::recursive_mutex> tLock(s.m_tLock);
        if (!s.m_bInit || iOffset != 0 || iLength != 0)
        {
            return nullptr;
        }
        sCallbacks = s.m_sCallbacks;
    }
    std::unique_ptr<fmSource> pSource = FmOpenSource(pName, sCallbacks);
    std::string sError = "not found";
    std::unique_ptr<fmDecoder> pDecoder =
        pSource != nullptr ? FmOpenDecoder(std::move(pSource), sError) : nullptr;
    if (pDecoder == nullptr)
    {
        std::fprintf(stderr, "fmod: stream %s: %s\n", pName != nullptr ? pName : "(null)",
                     sError.c_str());
        return nullptr;
    }
    FSOUND_STREAM* p = new FSOUND_STREAM();
    p->m_sName = pName;
    p->m_iChannels = pDecoder->m_iChannels;
    p->m_iRate = pDecoder->m_iRate;
    p->m_pDecoder = std::move(pDecoder);
    p->m_aRing.assign(static_cast<size_t>(k_FM_RING_FRAMES) * p->m_iChannels, 0);
    p->m_aChunk.assign(static_cast<size_t>(k_CHUNK_FRAMES) * p->m_iChannels, 0);
    p->m_uMode.store(uMode);
    // No decode lock is needed yet, as the worker learns of the stream only through the insert
    // below.
    FmFillStream(*p); // the ring is full before play, so play starts at once
    if (p->m_uWritten.load() == 0)
    {
        std::fprintf(stderr, "fmod: stream %s: no frames\n", pName);
        delete p;
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> tLock(s.m_tLock);
    s.m_tStreams.insert(p);
    return p;
}

signed char F_API FSOUND_Stream_Close(FSOUND_STREAM* pStream)
{
    sFmState& s = g_tFmod;
    std::lock_guard<std::mutex> tWorker(s.m_tWorkerLock);
    std::lock_guard<std::recursive_mutex> tLock(s.m_tLock);
    // The pointer is looked up before it is used, so a handle that is already closed returns 0
    // without being dereferenced.
    if (s.m_tStreams.erase(pStream) == 0)
    {
        return 0;
    }
    if (sFmChannel* pChannel = FmFindChannel(pStream->m_iChannel))
    {
        // Must come before the delete, because the fade is copied out of the stream's ring.
        FmStopChannel(*pChannel);
    }
    delete pStream;
    return 1;
}
