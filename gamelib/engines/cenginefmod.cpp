/*
 * Plays effects, positioned sounds and music through FMOD, keeping one record per sound id in
 * m_asSoundParams. A sound is loaded, given a play style, then played; Play stores the FMOD
 * channel in the record, and -1 there means not playing. The channel is forgotten again by Stop,
 * by Update once a sample has run out, or by OnStreamEnd for music. What is heard is the sound's
 * own volume scaled by its group's volume. File access goes through callbacks into the game's file
 * systems, so Init mounts the sound pack before it installs them.
 */
#include "cenginefmod.h"

#include "cdatabank.h"
#include "fmod.h"
#include "lcfilemanager.h"
#include "lcfilesystempack.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "p3d.h"

#include <algorithm>

// An assertion with the expression text given, so that reports name the record's fields.
#define SOUND_ASSERT(cond, pExpression, ...)                                                       \
    do                                                                                             \
    {                                                                                              \
        static bool s_bSiteEnabled = true;                                                         \
        if (!(cond) && s_bSiteEnabled)                                                             \
        {                                                                                          \
            lcReportAssert(&s_bSiteEnabled, __FILE__, __LINE__,                                    \
                           pExpression __VA_OPT__(, ) __VA_ARGS__);                                \
        }                                                                                          \
    } while (0)

namespace
{
// 3.75 has an exact binary form, so Init can compare it with != without a tolerance.
constexpr float k_FMOD_VERSION = 3.75f;
// Handed over as the far limit beside each minimum distance. It lies so far out that in practice
// only the minimum shapes the falloff.
constexpr float k_MAX_DISTANCE = 1000000000.0f;
// Added to the open flags when a sound is loaded with bEffects; a later Play with a nonzero
// iEffect depends on it.
constexpr unsigned int k_MODE_EFFECTS = 0x100000;
// The first three groups index m_aiGroupVolume. k_GROUP_NONE marks an empty record and must not be
// used as an index.
constexpr int32_t k_GROUP_MUSIC = 0;
constexpr int32_t k_GROUP_2D = 1;
constexpr int32_t k_GROUP_3D = 2;
constexpr int32_t k_GROUP_NONE = 3;

// The state of an id that holds nothing: no channel, no style, no group, and full own volume, so a
// newly loaded sound plays at its group's volume until SetVolume changes it.
constexpr sSoundParams k_EMPTY_SOUND = {nullptr,      -1,      255, E_ANIMSTYLE_MAX,
                                        k_GROUP_NONE, nullptr, -1};

// A sound whose file failed to load was reported then, once; its later uses stay silent
// instead of reporting the missing handle again at every play, stop and unload.
bool LoadFailed(const sSoundParams& r)
{
    // Load writes the group even when the file did not open, so a group without a handle means a
    // failed load. An id that was never loaded still has k_GROUP_NONE and goes on being reported.
    return r.pSoundStream == nullptr && r.m_iGroup != k_GROUP_NONE;
}

// pSoundStream holds a sample or a stream depending on the group. Sample and Stream are the only
// casts back, and each gives null for the other kind.
FSOUND_SAMPLE* Sample(const sSoundParams& r)
{
    return r.m_iGroup == k_GROUP_MUSIC ? nullptr : static_cast<FSOUND_SAMPLE*>(r.pSoundStream);
}

FSOUND_STREAM* Stream(const sSoundParams& r)
{
    return r.m_iGroup == k_GROUP_MUSIC ? static_cast<FSOUND_STREAM*>(r.pSoundStream) : nullptr;
}

// File callbacks: a loose file of file system 0 wins over the sound pack. The handle is the file
// system's own; its index names the file system for the other calls.
void* F_CALLBACKAPI OpenSoundFile(const char* pName)
{
    if (g_pFileManager == nullptr || pName == nullptr)
    {
        // A null handle tells FMOD that the open failed, which Load then sees as a null stream or
        // sample.
        return nullptr;
    }
    const lcStringAlloc sName(pName);
    lcFileSystem* pDisk = g_pFileManager->GetFileSystem(0);
    lcFileSystem* pSystem =
        pDisk != nullptr && pDisk->FileExists(sName) ? pDisk : g_pPackFileSystem;
    return pSystem != nullptr ? pSystem->Open(sName, 1) : nullptr;
}

// A name the pack refused when it was opened (an entry reaching past the pack) and no loose
// file replaces: the pack's report said so once.
bool RefusedByPack(const lcStringAlloc& rName)
{
    if (g_pFileManager == nullptr || g_pPackFileSystem == nullptr)
    {
        return false;
    }
    lcFileSystem* pDisk = g_pFileManager->GetFileSystem(0);
    // The loose file is tested first because OpenSoundFile would use it, whatever the pack said
    // about that name.
    return (pDisk == nullptr || !pDisk->FileExists(rName)) && g_pPackFileSystem->WasRefused(rName);
}

lcFileSystem* OwnerOf(void* pHandle)
{
    // A handle exists only if OpenSoundFile found a file manager, so the manager is not tested
    // again here.
    return g_pFileManager->GetFileSystem(static_cast<lcFileHandle*>(pHandle)->m_iFileSystem);
}

void F_CALLBACKAPI CloseSoundFile(void* pHandle)
{
    lcFileSystem* pSystem = OwnerOf(pHandle);
    const bool bResult = pSystem != nullptr && pSystem->Close(static_cast<lcFileHandle*>(pHandle));
    LC_ASSERT(bResult);
}

int F_CALLBACKAPI ReadSoundFile(void* pBuffer, int iSize, void* pHandle)
{
    lcFileSystem* pSystem = OwnerOf(pHandle);
    // A negative size must stop here: cast to uint64_t, -1 would become a huge byte count.
    if (pSystem == nullptr || iSize <= 0)
    {
        return 0;
    }
    return static_cast<int>(
        pSystem->Read(pBuffer, static_cast<uint64_t>(iSize), static_cast<lcFileHandle*>(pHandle)));
}

int F_CALLBACKAPI SeekSoundFile(void* pHandle, int iPosition, signed char iMode)
{
    lcFileSystem* pSystem = OwnerOf(pHandle);
    return pSystem != nullptr &&
                   pSystem->Seek(static_cast<lcFileHandle*>(pHandle), iPosition, iMode)
               ? 1
               : 0;
}

int F_CALLBACKAPI TellSoundFile(void* pHandle)
{
    lcFileSystem* pSystem = OwnerOf(pHandle);
    return pSystem != nullptr ? static_cast<int>(pSystem->Tell(static_cast<lcFileHandle*>(pHandle)))
                              : 0;
}

signed char F_CALLBACKAPI OnStreamEndCallback(FSOUND_STREAM*, void*, int, void* pUserData)
{
    // A plain callback has no object of its own, so the record Load attached to the stream names
    // both the engine and the sound id.
    const sSoundEndRecord* p = static_cast<const sSoundEndRecord*>(pUserData);
    p->m_pEngine->OnStreamEnd(p->m_uID);
    return 1;
}
} // namespace

cEngineFMod::cEngineFMod() = default;

cEngineFMod::~cEngineFMod()
{
    LC_ASSERT(!m_bInit, "close before destroy");
    m_asSoundParams.FreeAll();
}

bool cEngineFMod::Init(cDataBank* pDataBank)
{
    // Starting a running engine closes it first, so all loaded ids are lost and have to be loaded
    // again.
    if (m_bInit)
    {
        Close();
    }
    m_bInit = true; // a failed start is closed by the facade
    m_abPause[0] = m_abPause[1] = false;
    const float fVersion = FSOUND_GetVersion();
    if (fVersion != k_FMOD_VERSION)
    {
        LC_ERROR("You are using the wrong DLL version (%f != %f)", static_cast<double>(fVersion),
                 static_cast<double>(k_FMOD_VERSION));
        return false;
    }
    // FMOD takes this setting only before FSOUND_Init. With fewer than 16 hardware channels it
    // mixes in software instead.
    FSOUND_SetMinHardwareChannels(16);
    // Mixes at 44100 Hz with up to 32 software channels.
    if (!FSOUND_Init(44100, 32, 0))
    {
        LC_ERROR("sound engine not available");
        return false;
    }
    const sCoreRules& rRules = pDataBank->m_sCoreRules;
    FSOUND_3D_SetDistanceFactor(rRules.DistanceFactor);
    FSOUND_3D_SetDopplerFactor(rRules.DopplerFactor);
    FSOUND_3D_SetRolloffFactor(rRules.RolloffFactor);
    // Kept for Play, which applies it to each 3D channel as it starts.
    m_f3DMinDistance = rRules.S3DMinDist;
    FSOUND_SetSFXMasterVolume(255);
    const sGameOptions& rOptions = pDataBank->m_sOptions;
    // Group volumes must stay within 0 to 255, because ChannelVolume divides by 255 and would
    // otherwise leave FMOD's range.
    m_aiGroupVolume[k_GROUP_MUSIC] = std::clamp(rOptions.m_iMusicVolume, 0, 255);
    m_aiGroupVolume[k_GROUP_2D] = std::clamp(rOptions.m_iFXVolume, 0, 255);
    m_aiGroupVolume[k_GROUP_3D] = std::clamp(rOptions.m_iSoundVolume, 0, 255);
    if (!MountPack())
    {
        LC_ERROR("data2.bin not found\nPlease generate the sound package using the Packer tool");
        return false;
    }
    // From here on FMOD opens sounds through these functions. The pack has to be mounted by now,
    // since OpenSoundFile falls back on it.
    FSOUND_File_SetCallbacks(OpenSoundFile, CloseSoundFile, ReadSoundFile, SeekSoundFile,
                             TellSoundFile);
    return true;
}

bool cEngineFMod::MountPack()
{
    // The pack stays registered with the file manager until its teardown; a later start of the
    // engine in the same pass finds it there rather than mounting it twice.
    lcFileSystem* pMounted = g_pFileManager->GetFileSystemByName(lcStringAlloc("SOUND"));
    if (pMounted != nullptr)
    {
        // The cast relies on the name: SOUND is what this method calls the lcFileSystemPack it
        // registers.
        g_pPackFileSystem = static_cast<lcFileSystemPack*>(pMounted);
        return true;
    }
    lcFileSystemPack* pPack = LC_NEW(lcFileSystemPack)();
    pPack->SetName("SOUND");
    // The pack file itself is read through the file system named ANSI. Until Register the pack
    // belongs to this method, which therefore deletes it when opening fails.
    if (!pPack->OpenPack(lcStringAlloc("data2.bin"),
                         g_pFileManager->GetFileSystemByName(lcStringAlloc("ANSI"))))
    {
        LC_DELETE(pPack);
        g_pPackFileSystem = nullptr;
        return false;
    }
    g_pFileManager->Register(pPack);
    g_pPackFileSystem = pPack;
    return true;
}

void cEngineFMod::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    FSOUND_Close();
    for (uint32_t uID = 0; uID < m_asSoundParams.GetSize(); ++uID)
    {
        if (m_asSoundParams[uID].m_pEndRecord != nullptr)
        {
            LC_TRACE("sound not closed manually, doing it automatically !");
            Unload(uID);
        }
    }
    m_asSoundParams.FreeAll();
}

// An id is a plain index. An id past the end is reported and gives null, but an id inside the
// array may still be an empty record, so callers also check the handle or the channel. Do not keep
// the pointer across a Load, which can grow the array.
sSoundParams* cEngineFMod::Find(uint32_t uID)
{
    if (uID >= m_asSoundParams.GetSize())
    {
        LC_ASSERT(uID < m_asSoundParams.GetSize(), "unknown sound id %u", uID);
        return nullptr;
    }
    return &m_asSoundParams[uID];
}

// Two independent reasons can hold the pause, and sound resumes only when both are released: with
// 0 and 1 both set, releasing 0 keeps everything paused. Repeating a reason's present state does
// nothing, nor does a reason other than 0 or 1.
void cEngineFMod::SetPaused(int32_t iReason, bool bPaused)
{
    if (iReason < 0 || iReason > 1 || m_abPause[iReason] == bPaused)
    {
        return;
    }
    m_abPause[iReason] = bPaused;
    const bool bAny = m_abPause[0] || m_abPause[1];
    Mute(bAny);
    if (bAny)
    {
        // This works through a side effect: SetGroupVolume clears the m_bMute that Mute has just
        // set, so Play gives new channels their real volume. Music and 3D channels already playing
        // keep the volume 0 from Mute.
        SetFXVolume(m_aiGroupVolume[k_GROUP_2D]); // effects started during the pause are heard
    }
    FSOUND_SetPaused(FSOUND_ALL, bAny);
}

void cEngineFMod::Mute(bool bMute)
{
    if (bMute)
    {
        // Only the channels are silenced. The volumes in the records and groups stay, and the
        // other branch works the channel volumes out again from them.
        FSOUND_SetVolume(FSOUND_ALL, 0);
    }
    else
    {
        SetFXVolume(m_aiGroupVolume[k_GROUP_2D]);
        SetSoundVolume(m_aiGroupVolume[k_GROUP_3D]);
        SetMusicVolume(m_aiGroupVolume[k_GROUP_MUSIC]);
    }
    // Set last, because the group setters clear the flag themselves. While it is true, Play starts
    // channels at volume 0.
    m_bMute = bMute;
}

// Samples have no end callback, so their channels are polled here; music is left to OnStreamEnd.
// Without this, Play without bRestart would keep taking a finished sound for a running one, and
// later settings could reach a channel FMOD has since given to another sound.
void cEngineFMod::Update()
{
    for (uint32_t uID = 0; uID < m_asSoundParams.GetSize(); ++uID)
    {
        sSoundParams& r = m_asSoundParams[uID];
        if ((r.m_iGroup == k_GROUP_2D || r.m_iGroup == k_GROUP_3D) && r.m_iChannel != -1 &&
            !FSOUND_IsPlaying(r.m_iChannel))
        {
            r.m_iChannel = -1;
        }
    }
}

// The three loaders differ only in the group, which decides the folder, the FMOD calls and the
// volume that applies.
void cEngineFMod::LoadSound(uint32_t uID, const char* pName, bool bEffects)
{
    Load(uID, pName, k_GROUP_2D, bEffects);
}

void cEngineFMod::LoadMusic(uint32_t uID, const char* pName, bool bEffects)
{
    Load(uID, pName, k_GROUP_MUSIC, bEffects);
}

void cEngineFMod::Load3DSound(uint32_t uID, const char* pName, bool bEffects)
{
    Load(uID, pName, k_GROUP_3D, bEffects);
}

// Opens the file and fills the record for uID, growing the array as needed. The play style is not
// set here, so SetPlayStyle must come before the first Play.
void cEngineFMod::Load(uint32_t uID, const char* pName, int32_t iGroup, bool bEffects)
{
    const uint32_t uOldSize = m_asSoundParams.GetSize();
    m_asSoundParams.EnsureIndex(uID);
    // New slots need the empty values written in, since a zeroed channel would read as channel 0,
    // a real one. With 3 slots and id 7, the slots from 3 up are filled, including ids nobody has
    // loaded.
    for (uint32_t i = uOldSize; i < m_asSoundParams.GetSize(); ++i)
    {
        m_asSoundParams[i] = k_EMPTY_SOUND;
    }
    if (uID >= m_asSoundParams.GetSize())
    {
        return; // the array refused to grow (reported there)
    }
    if (m_asSoundParams[uID].pSoundStream != nullptr)
    {
        Unload(uID); // loading over a loaded id would lose its handle
    }
    // Music is looked up in its own subfolder, so the same pName can mean two different files
    // depending on the group.
    lcStringAlloc sPath(iGroup == k_GROUP_MUSIC ? "Sounds/music/" : "Sounds/");
    sPath.AppendText(pName != nullptr ? pName : "");
    const unsigned int uFlags = bEffects ? k_MODE_EFFECTS : 0;
    sSoundParams& r = m_asSoundParams[uID];
    void* pStream = nullptr;
    if (iGroup == k_GROUP_MUSIC)
    {
        FSOUND_STREAM* pMusic = FSOUND_Stream_Open(sPath.GetText(), uFlags | FSOUND_HW2D, 0, 0);
        if (pMusic != nullptr)
        {
            // The record is allocated on its own because FMOD keeps its address for as long as the
            // stream is open, while entries of m_asSoundParams can move when the array grows.
            // Unload deletes it.
            r.m_pEndRecord = LC_NEW(sSoundEndRecord){this, uID};
            FSOUND_Stream_SetEndCallback(pMusic, OnStreamEndCallback, r.m_pEndRecord);
        }
        pStream = pMusic;
    }
    else
    {
        const unsigned int uKind = iGroup == k_GROUP_2D ? FSOUND_HW2D : FSOUND_HW3D;
        // FSOUND_UNMANAGED keeps the sample out of FMOD's own sample bank, so freeing it is up to
        // Unload.
        pStream = FSOUND_Sample_Load(FSOUND_UNMANAGED, sPath.GetText(), uFlags | uKind, 0, 0);
    }
    // The pack has already reported this name, so a trace is enough; other failures raise the
    // assertion.
    if (pStream == nullptr && RefusedByPack(sPath))
    {
        LC_TRACE("sound sample %s is silent: the pack refused it", sPath.GetText());
    }
    else
    {
        SOUND_ASSERT(pStream != nullptr, "pStream", "sound sample %s failed to load",
                     sPath.GetText());
    }
    // Both fields are written even after a failure. A null handle with a real group is what
    // LoadFailed looks for, and it keeps later calls quiet.
    r.pSoundStream = pStream;
    r.m_iGroup = iGroup;
}

// Reached from the stream's end callback. The stream stays loaded and only its channel is
// forgotten, so Play can start it again.
void cEngineFMod::OnStreamEnd(uint32_t uID)
{
    sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    if (p->m_iLastSFX != -1)
    {
        // Needs the channel number, so it comes before the channel is cleared.
        FSOUND_FX_Disable(p->m_iChannel);
    }
    p->m_iLastSFX = -1;
    p->m_iChannel = -1;
}

void cEngineFMod::SetFXVolume(int32_t iVolume)
{
    SetGroupVolume(k_GROUP_2D, iVolume);
}

void cEngineFMod::SetMusicVolume(int32_t iVolume)
{
    SetGroupVolume(k_GROUP_MUSIC, iVolume);
}

void cEngineFMod::SetSoundVolume(int32_t iVolume)
{
    SetGroupVolume(k_GROUP_3D, iVolume);
}

// Stores the volume even if nothing in the group is playing, because Play reads it later. Running
// channels follow at once, each scaled by its own volume.
void cEngineFMod::SetGroupVolume(int32_t iGroup, int32_t iVolume)
{
    LC_ASSERT(iVolume <= 255, "volume out of range");
    // Setting any group's volume ends the mute for sounds started afterwards; SetPaused relies on
    // this.
    m_bMute = false;
    m_aiGroupVolume[iGroup] = std::clamp(iVolume, 0, 255);
    for (uint32_t uID = 0; uID < m_asSoundParams.GetSize(); ++uID)
    {
        const sSoundParams& r = m_asSoundParams[uID];
        if (r.m_iGroup == iGroup && r.m_iChannel != -1)
        {
            SOUND_ASSERT(r.pSoundStream != nullptr, "m_asSoundParams[i].pSoundStream");
            FSOUND_SetVolume(r.m_iChannel, ChannelVolume(r));
        }
    }
}

int32_t cEngineFMod::ChannelVolume(const sSoundParams& r) const
{
    // Multiplied before dividing, since 200 / 255 alone would already be 0 in integers. A group at
    // 128 and a sound at 200 give 25600 / 255 = 100. The result is rounded down, so two low
    // volumes can reach 0. The group must be a real one, not k_GROUP_NONE.
    return m_aiGroupVolume[r.m_iGroup] * r.m_iVolume / 255;
}

void cEngineFMod::SetVolume(uint32_t uID, int32_t iVolume)
{
    LC_ASSERT(iVolume <= 255, "volume out of range");
    sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    // Remembered while the sound is silent too; the next Play applies it.
    p->m_iVolume = std::clamp(iVolume, 0, 255);
    if (p->m_iChannel == -1)
    {
        return;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr, "m_asSoundParams[_sound.ID].pSoundStream");
    const int32_t iChannelVolume = ChannelVolume(*p);
    if (iChannelVolume == 0)
    {
        FSOUND_SetVolume(p->m_iChannel, 1);
    }
    FSOUND_SetVolume(p->m_iChannel, iChannelVolume);
}

int32_t cEngineFMod::GetVolume(uint32_t uID)
{
    const sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return 0;
    }
    LC_ASSERT(p->m_iChannel != -1, "Sound is not playing");
    // Gives the sound's own volume, not what the channel plays at: after SetVolume with 200 this
    // is 200, even if the group brings the channel down to 100.
    return p->m_iVolume;
}

// A negative frequency plays the sample backwards, hence the two allowed ranges. The value goes to
// the running channel and is not stored, so it has to be set again after each Play.
void cEngineFMod::SetFrequency(uint32_t uID, int32_t iFrequency)
{
    SOUND_ASSERT((iFrequency <= 705600 && iFrequency >= 100) ||
                     (iFrequency >= -705600 && iFrequency <= -100),
                 "((iFrequency<=705600 && iFrequency>=100) || (iFrequency>=-705600 && "
                 "iFrequency<=-100))",
                 "frequency out of range");
    const sSoundParams* p = Find(uID);
    if (p != nullptr && p->m_iChannel != -1)
    {
        FSOUND_SetFrequency(p->m_iChannel, iFrequency);
    }
}

int32_t cEngineFMod::GetFrequency(uint32_t uID)
{
    const sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return 0;
    }
    if (p->m_iChannel == -1)
    {
        // 0 is the answer for a silent sound. A sound whose file failed to load gives it without
        // another report.
        if (!LoadFailed(*p))
        {
            LC_ERROR("Can't get frequency of a non playing sound");
        }
        return 0;
    }
    return FSOUND_GetFrequency(p->m_iChannel);
}

// Applies to the current channel only. Play puts m_f3DMinDistance back at each start, so a sound
// with its own distance needs this call after every Play.
void cEngineFMod::Set3DMinDistance(uint32_t uID, float fMin)
{
    const sSoundParams* p = Find(uID);
    if (p == nullptr || p->m_iChannel == -1)
    {
        return;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr && fMin >= 0.f,
                 "m_asSoundParams[_sound.ID].pSoundStream && _fMin>=0.f");
    FSOUND_3D_SetMinMaxDistance(p->m_iChannel, fMin, k_MAX_DISTANCE);
}

void cEngineFMod::SetCurrentListener(int32_t iCurrent, int32_t iCount)
{
    // FMOD keeps several listeners. This sets how many there are and which one the following
    // SetListener calls describe.
    FSOUND_3D_Listener_SetCurrent(iCurrent, iCount);
}

void cEngineFMod::SetListener(const P3d& rPosition, const P3d& rVelocity, const P3d& rForward,
                              const P3d& rUp)
{
    const float afPosition[3] = {rPosition.x, rPosition.y, rPosition.z};
    const float afVelocity[3] = {rVelocity.x, rVelocity.y, rVelocity.z};
    // Forward is negated and up is not: a forward of (0,0,1) reaches FMOD as (0,0,-1). Without the
    // signs the listener would face backwards, with left and right exchanged.
    FSOUND_3D_Listener_SetAttributes(afPosition, afVelocity, -rForward.x, -rForward.y, -rForward.z,
                                     rUp.x, rUp.y, rUp.z);
}

// Position and velocity are not kept in the record, so a call before Play has no effect and a
// started sound needs its place set afterwards.
void cEngineFMod::Set3DAttributes(uint32_t uID, const P3d& rPosition, const P3d& rVelocity)
{
    const sSoundParams* p = Find(uID);
    if (p == nullptr || p->m_iChannel == -1)
    {
        return;
    }
    const float afPosition[3] = {rPosition.x, rPosition.y, rPosition.z};
    const float afVelocity[3] = {rVelocity.x, rVelocity.y, rVelocity.z};
    FSOUND_3D_SetAttributes(p->m_iChannel, afPosition, afVelocity);
}

void cEngineFMod::Refresh3D()
{
    for (uint32_t uID = m_asSoundParams.GetSize(); uID-- > 0;)
    {
        const sSoundParams& r = m_asSoundParams[uID];
        if (r.m_iGroup != k_GROUP_3D || r.m_iChannel == -1)
        {
            continue;
        }
        float afPosition[3], afVelocity[3];
        if (FSOUND_3D_GetAttributes(r.m_iChannel, afPosition, afVelocity))
        {
            // Writing back the same position would change nothing, so x is moved by 0.001 and then
            // returned. Each playing 3D channel gets two real changes and ends where it was, apart
            // from float rounding.
            afPosition[0] += 0.001f;
            FSOUND_3D_SetAttributes(r.m_iChannel, afPosition, afVelocity);
            afPosition[0] -= 0.001f;
            FSOUND_3D_SetAttributes(r.m_iChannel, afPosition, afVelocity);
        }
    }
}

void cEngineFMod::Update3D()
{
    // FMOD works out the 3D sound from the listener and channel attributes here, so call it once
    // per frame, after those have been set.
    FSOUND_Update();
}

// The mode belongs to the stream or sample rather than to the channel, so it outlasts a single
// playback and can be set before there is a channel.
void cEngineFMod::SetLoopMode(sSoundParams& r, uint32_t uMode)
{
    if (r.m_iGroup == k_GROUP_MUSIC)
    {
        FSOUND_Stream_SetMode(Stream(r), uMode);
    }
    else
    {
        FSOUND_Sample_SetMode(Sample(r), uMode);
    }
}

// Sets looping on the loaded sound and remembers the style for Play. It needs a loaded sound,
// because the mode is written to its handle.
void cEngineFMod::SetPlayStyle(uint32_t uID, uint32_t uStyle)
{
    sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    uint32_t uMode = FSOUND_LOOP_OFF;
    if (uStyle == E_ANIMSTYLE_LOOP)
    {
        uMode = FSOUND_LOOP_NORMAL;
    }
    else if (uStyle != E_ANIMSTYLE_ONCE)
    {
        if (uStyle == E_ANIMSTYLE_2)
        {
            LC_ERROR("not managed for sounds");
        }
        else if (uStyle > E_ANIMSTYLE_3)
        {
            LC_ERROR("unmanaged play sound style");
        }
        uMode = p->ePlayStyle;
        SOUND_ASSERT(uMode != E_ANIMSTYLE_MAX, "uMode != E_ANIMSTYLE_MAX",
                     "no default mode for this sound allready set");
    }
    SetLoopMode(*p, uMode);
    // Stored so that Play can apply it again after a soft Stop has switched looping off.
    p->ePlayStyle = uStyle;
}

// Takes a channel for a loaded sound and sets up its loop mode, effect, volume and, for 3D, its
// distances. iEffect 0 plays the sound plain. A sound already playing is left alone unless
// bRestart is set.
void cEngineFMod::Play(uint32_t uID, bool bRestart, int32_t iEffect)
{
    sSoundParams* p = Find(uID);
    if (p == nullptr || LoadFailed(*p))
    {
        return;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr, "SoundParams.pSoundStream");
    SOUND_ASSERT(p->ePlayStyle != E_ANIMSTYLE_MAX, "SoundParams.ePlayStyle != E_ANIMSTYLE_MAX",
                 "set sSoundSetStyle() first !");
    // The assertions above only report and let the code run on, so this test is what keeps a null
    // handle away from FMOD.
    if (p->pSoundStream == nullptr)
    {
        return;
    }
    if (p->m_iChannel != -1)
    {
        if (!bRestart)
        {
            return;
        }
        // It must be the immediate stop: the soft one keeps the channel, and the new start would
        // overwrite its number while it still plays.
        Stop(uID, true);
    }
    if (p->ePlayStyle != E_ANIMSTYLE_MAX)
    {
        // Looks redundant but is needed: an earlier Stop without bImmediately left the loop mode
        // off on the sample or stream itself.
        SetPlayStyle(uID, p->ePlayStyle);
    }
    const bool bMusic = p->m_iGroup == k_GROUP_MUSIC;
    if (iEffect == 0)
    {
        // FSOUND_FREE lets FMOD pick the channel. It returns -1 when it cannot play, which is also
        // the record's mark for not playing.
        p->m_iChannel = bMusic ? FSOUND_Stream_Play(FSOUND_FREE, Stream(*p))
                               : FSOUND_PlaySound(FSOUND_FREE, Sample(*p));
    }
    else
    {
        // Callers count effects from 1 because 0 means none, while FMOD counts from 0, so 4 is
        // passed on as 3. A number outside 1 to 9 is reported and falls back to the first effect.
        if (iEffect < 1 || iEffect > 9)
        {
            LC_ERROR("Invalid SFX type");
            iEffect = 1;
        }
        // The last argument starts the channel paused, since FMOD accepts an effect only on a
        // paused channel. It is released once the effect is on.
        p->m_iChannel = bMusic ? FSOUND_Stream_PlayEx(FSOUND_FREE, Stream(*p), nullptr, 1)
                               : FSOUND_PlaySoundEx(FSOUND_FREE, Sample(*p), nullptr, 1);
        p->m_iLastSFX = FSOUND_FX_Enable(p->m_iChannel, static_cast<unsigned int>(iEffect - 1));
        FSOUND_SetPaused(p->m_iChannel, 0);
        SOUND_ASSERT(p->m_iLastSFX != -1, "SoundParams.m_iLastSFX != -1",
                     "Unable to add sound FX. Check SFX was enabled on loading");
    }
    // A new channel does not know the volumes kept here, so they are applied at each start.
    FSOUND_SetVolume(p->m_iChannel, m_bMute ? 0 : ChannelVolume(*p));
    if (p->m_iGroup == k_GROUP_3D)
    {
        FSOUND_3D_SetMinMaxDistance(p->m_iChannel, m_f3DMinDistance, k_MAX_DISTANCE);
    }
}

// With bImmediately the channel is released at once. Without it the sound plays to its end and
// counts as playing until then.
void cEngineFMod::Stop(uint32_t uID, bool bImmediately)
{
    sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr || LoadFailed(*p), "SoundParams.pSoundStream");
    if (p->m_iChannel == -1)
    {
        return;
    }
    if (!bImmediately)
    {
        // The channel number stays, and Update or OnStreamEnd clears it when the sound runs out.
        // Play restores the loop mode.
        SetLoopMode(*p, FSOUND_LOOP_OFF); // ends after its current pass
        return;
    }
    if (p->m_iGroup == k_GROUP_MUSIC)
    {
        // A stream is stopped through its handle, a sample through the channel it plays on.
        FSOUND_Stream_Stop(Stream(*p));
    }
    else
    {
        FSOUND_StopSound(p->m_iChannel);
    }
    if (p->m_iLastSFX != -1)
    {
        FSOUND_FX_Disable(p->m_iChannel);
        p->m_iLastSFX = -1;
    }
    p->m_iChannel = -1;
}

// Stops the sound, frees what Load acquired and makes the record empty again, including its volume
// and style, so a reloaded id needs both set anew.
void cEngineFMod::Unload(uint32_t uID)
{
    sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr || LoadFailed(*p), "SoundParams.pSoundStream");
    if (p->m_iChannel != -1)
    {
        Stop(uID, true);
    }
    if (p->m_iGroup == k_GROUP_MUSIC)
    {
        // The callback is taken off before its record is deleted; otherwise FMOD could call
        // OnStreamEndCallback with freed memory.
        FSOUND_Stream_SetEndCallback(Stream(*p), nullptr, nullptr);
        LC_DELETE(p->m_pEndRecord);
        FSOUND_Stream_Close(Stream(*p));
    }
    else if (p->pSoundStream != nullptr)
    {
        // After a failed load there is no sample to free, and only the record is reset.
        FSOUND_Sample_Free(Sample(*p));
    }
    *p = k_EMPTY_SOUND;
}

// Gives the id of the effect that Play enabled, which the effect setters take as iFx. It is -1
// when the sound is silent or plays without an effect, and the setters then do nothing.
int32_t cEngineFMod::GetLastSFX(uint32_t uID)
{
    const sSoundParams* p = Find(uID);
    return p != nullptr && p->m_iChannel != -1 ? p->m_iLastSFX : -1;
}

// Effects live on a channel, so their values can be set only while the sound plays with one
// enabled. In other cases the setters skip the FMOD call without a report.
bool cEngineFMod::CanSetEffect(uint32_t uID, int32_t iFx)
{
    const sSoundParams* p = Find(uID);
    if (p == nullptr)
    {
        return false;
    }
    SOUND_ASSERT(p->pSoundStream != nullptr || LoadFailed(*p),
                 "m_asSoundParams[sound.ID].pSoundStream");
    return p->pSoundStream != nullptr && p->m_iChannel != -1 && p->m_iLastSFX != -1 && iFx != -1;
}

// The effect setters: the library's answer is reported under "bResult" with the setter's message.
#define SOUND_SET_EFFECT(call, pMessage)                                                           \
    do                                                                                             \
    {                                                                                              \
        if (CanSetEffect(uID, iFx))                                                                \
        {                                                                                          \
            const bool bResult = (call) != 0;                                                      \
            SOUND_ASSERT(bResult, "bResult", pMessage);                                            \
        }                                                                                          \
    } while (0)

// Works like the setters below it: the FMOD call sits inside the macro and runs only if
// CanSetEffect agrees. Values are passed on unchecked, and one FMOD refuses shows up as a failed
// assertion.
void cEngineFMod::SetChorus(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth,
                            float fFeedback, float fFrequency, int32_t iWaveform, float fDelay,
                            int32_t iPhase)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetChorus(iFx, fWetDryMix, fDepth, fFeedback, fFrequency, iWaveform,
                                         fDelay, iPhase),
                     "Unable to set chorus param. Make sure chorus SFX was enabled on this sound");
}

// The macro gives each setter its own report switch, so silencing the compressor message leaves
// those of the other effects active.
void cEngineFMod::SetCompressor(uint32_t uID, int32_t iFx, float fGain, float fAttack,
                                float fRelease, float fThreshold, float fRatio, float fPredelay)
{
    SOUND_SET_EFFECT(
        FSOUND_FX_SetCompressor(iFx, fGain, fAttack, fRelease, fThreshold, fRatio, fPredelay),
        "Unable to set compressor param. Make sure compressor SFX was enabled on this sound");
}

void cEngineFMod::SetDistortion(uint32_t uID, int32_t iFx, float fGain, float fEdge,
                                float fPostEQCenterFrequency, float fPostEQBandwidth,
                                float fPreLowpassCutoff)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetDistortion(iFx, fGain, fEdge, fPostEQCenterFrequency,
                                             fPostEQBandwidth, fPreLowpassCutoff),
                     "Unable to set distortion param. Make sure distortion SFX was enabled on "
                     "this sound");
}

void cEngineFMod::SetEcho(uint32_t uID, int32_t iFx, float fWetDryMix, float fFeedback,
                          float fLeftDelay, float fRightDelay, int32_t iPanDelay)
{
    SOUND_SET_EFFECT(
        FSOUND_FX_SetEcho(iFx, fWetDryMix, fFeedback, fLeftDelay, fRightDelay, iPanDelay),
        "Unable to set echo param. Make sure echo SFX was enabled on this sound");
}

// Takes the same values in the same order as SetChorus but addresses a different effect, so the
// sound must have been started with the flanger.
void cEngineFMod::SetFlanger(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth,
                             float fFeedback, float fFrequency, int32_t iWaveform, float fDelay,
                             int32_t iPhase)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetFlanger(iFx, fWetDryMix, fDepth, fFeedback, fFrequency, iWaveform,
                                          fDelay, iPhase),
                     "Unable to set flanger param. Make sure flanger SFX was enabled on this "
                     "sound");
}

void cEngineFMod::SetGargle(uint32_t uID, int32_t iFx, int32_t iRateHz, int32_t iWaveShape)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetGargle(iFx, iRateHz, iWaveShape),
                     "Unable to set gargle param. Make sure gargle SFX was enabled on this sound");
}

void cEngineFMod::SetI3DL2Reverb(uint32_t uID, int32_t iFx, int32_t iRoom, int32_t iRoomHF,
                                 float fRoomRolloffFactor, float fDecayTime, float fDecayHFRatio,
                                 int32_t iReflections, float fReflectionsDelay, int32_t iReverb,
                                 float fReverbDelay, float fDiffusion, float fDensity,
                                 float fHFReference)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetI3DL2Reverb(iFx, iRoom, iRoomHF, fRoomRolloffFactor, fDecayTime,
                                              fDecayHFRatio, iReflections, fReflectionsDelay,
                                              iReverb, fReverbDelay, fDiffusion, fDensity,
                                              fHFReference),
                     "Unable to set I3DL2Reverb param. Make sure I3DL2Reverb SFX was enabled on "
                     "this sound");
}

// Play enables a single effect per start, so a sound has one equaliser band at most and cannot
// combine it with another effect.
void cEngineFMod::SetParamEQ(uint32_t uID, int32_t iFx, float fCenter, float fBandwidth,
                             float fGain)
{
    SOUND_SET_EFFECT(FSOUND_FX_SetParamEQ(iFx, fCenter, fBandwidth, fGain),
                     "Unable to set ParamEQ param. Make sure ParamEQ SFX was enabled on this "
                     "sound");
}

// As with the other effects, the values last only as long as the channel. The next Play enables a
// new effect with a new id, and they have to be set again.
void cEngineFMod::SetWavesReverb(uint32_t uID, int32_t iFx, float fInGain, float fReverbMix,
                                 float fReverbTime, float fHighFreqRTRatio)
{
    SOUND_SET_EFFECT(
        FSOUND_FX_SetWavesReverb(iFx, fInGain, fReverbMix, fReverbTime, fHighFreqRTRatio),
        "Unable to set WavesReverb param. Make sure WavesReverb SFX was enabled on "
        "this sound");
}
