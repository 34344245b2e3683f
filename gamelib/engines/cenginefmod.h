#pragma once
#include <cstdint>

#include "cenginesound.h" // base class
#include "lcarray.h"      // lcArray, held by value

class cEngineFMod;

// Given to a music stream's end callback, which may run after the entry moved in the array.
struct sSoundEndRecord
{
    cEngineFMod* m_pEngine;
    uint32_t m_uID;
};

// One loaded sound. An empty entry: null handle, channel -1, volume 255, style E_ANIMSTYLE_MAX,
// group 3 (none), no end record, no effect.
struct sSoundParams
{
    void* pSoundStream;            // FSOUND_SAMPLE (groups 1, 2) or FSOUND_STREAM (group 0)
    int32_t m_iChannel;            // FMOD channel while playing, else -1
    int32_t m_iVolume;             // 0..255
    uint32_t ePlayStyle;           // E_ANIMSTYLE
    int32_t m_iGroup;              // 0 music, 1 2D sample, 2 3D sample, 3 none
    sSoundEndRecord* m_pEndRecord; // owned; music only
    int32_t m_iLastSFX;            // FMOD effect id of the last play, -1 none
};

// The sound engine over FMOD 3: music streams, 2D and 3D samples, three group volumes, the 3D
// listener and the optional effects. Sound files are read through the file manager: a loose file
// of file system 0 wins over the sound pack "data2.bin", which Init mounts as the file system
// "SOUND". Created, started, closed and deleted by the engines facade. Main thread only, but for
// the file callbacks, which FMOD may call from its own thread.
class cEngineFMod : public cEngineSound
{
public:
    cEngineFMod();
    ~cEngineFMod() override; // reports "close before destroy" when still initialised

    // False on a wrong library version ("You are using the wrong DLL version (%f != %f)"), when
    // FMOD does not start ("sound engine not available") or without the pack ("data2.bin not
    // found..."); the facade then closes and deletes the engine.
    bool Init(cDataBank* pDataBank) override;
    void SetPaused(int32_t iReason, bool bPaused) override;
    void Mute(bool bMute) override;
    void Close() override;
    void Update() override;
    void LoadSound(uint32_t uID, const char* pName, bool bEffects) override;
    void SetFXVolume(int32_t iVolume) override;
    void LoadMusic(uint32_t uID, const char* pName, bool bEffects) override;
    void SetMusicVolume(int32_t iVolume) override;
    void Load3DSound(uint32_t uID, const char* pName, bool bEffects) override;
    void SetSoundVolume(int32_t iVolume) override;
    int32_t GetSoundVolume() override { return m_aiGroupVolume[2]; }
    void SetVolume(uint32_t uID, int32_t iVolume) override;
    int32_t GetVolume(uint32_t uID) override;
    void SetFrequency(uint32_t uID, int32_t iFrequency) override;
    int32_t GetFrequency(uint32_t uID) override;
    void Set3DMinDistance(uint32_t uID, float fMin) override;
    void SetCurrentListener(int32_t iCurrent, int32_t iCount) override;
    void SetListener(const P3d& rPosition, const P3d& rVelocity, const P3d& rForward,
                     const P3d& rUp) override;
    void Set3DAttributes(uint32_t uID, const P3d& rPosition, const P3d& rVelocity) override;
    void Refresh3D() override;
    void Update3D() override;
    void SetPlayStyle(uint32_t uID, uint32_t uStyle) override;
    void Play(uint32_t uID, bool bRestart, int32_t iEffect) override;
    void Stop(uint32_t uID, bool bImmediately) override;
    void Unload(uint32_t uID) override;
    int32_t GetLastSFX(uint32_t uID) override;
    void SetChorus(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth, float fFeedback,
                   float fFrequency, int32_t iWaveform, float fDelay, int32_t iPhase) override;
    void SetCompressor(uint32_t uID, int32_t iFx, float fGain, float fAttack, float fRelease,
                       float fThreshold, float fRatio, float fPredelay) override;
    void SetDistortion(uint32_t uID, int32_t iFx, float fGain, float fEdge,
                       float fPostEQCenterFrequency, float fPostEQBandwidth,
                       float fPreLowpassCutoff) override;
    void SetEcho(uint32_t uID, int32_t iFx, float fWetDryMix, float fFeedback, float fLeftDelay,
                 float fRightDelay, int32_t iPanDelay) override;
    void SetFlanger(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth, float fFeedback,
                    float fFrequency, int32_t iWaveform, float fDelay, int32_t iPhase) override;
    void SetGargle(uint32_t uID, int32_t iFx, int32_t iRateHz, int32_t iWaveShape) override;
    void SetI3DL2Reverb(uint32_t uID, int32_t iFx, int32_t iRoom, int32_t iRoomHF,
                        float fRoomRolloffFactor, float fDecayTime, float fDecayHFRatio,
                        int32_t iReflections, float fReflectionsDelay, int32_t iReverb,
                        float fReverbDelay, float fDiffusion, float fDensity,
                        float fHFReference) override;
    void SetParamEQ(uint32_t uID, int32_t iFx, float fCenter, float fBandwidth,
                    float fGain) override;
    void SetWavesReverb(uint32_t uID, int32_t iFx, float fInGain, float fReverbMix,
                        float fReverbTime, float fHighFreqRTRatio) override;

    // The end of a music stream that does not loop (from FSOUND_Update, main thread).
    void OnStreamEnd(uint32_t uID);
    int32_t GetGroupVolume(int32_t iGroup) const { return m_aiGroupVolume[iGroup]; } // 0..2
    bool IsMuted() const { return m_bMute; }
    bool IsPaused(int32_t iReason) const { return m_abPause[iReason & 1]; }

private:
    // The entry of a loaded id; an unknown id is reported and gives null.
    sSoundParams* Find(uint32_t uID);
    void Load(uint32_t uID, const char* pName, int32_t iGroup, bool bEffects);
    void SetGroupVolume(int32_t iGroup, int32_t iVolume);
    int32_t ChannelVolume(const sSoundParams& rSound) const; // group x sound / 255
    void SetLoopMode(sSoundParams& rSound, uint32_t uMode);
    // The checks every effect setter makes; true when the parameters may go to FMOD.
    bool CanSetEffect(uint32_t uID, int32_t iFx);
    bool MountPack();

    bool m_abPause[2] = {false, false};           // pause reasons 0 and 1
    int32_t m_aiGroupVolume[3] = {255, 255, 255}; // music, 2D, 3D
    lcArray<sSoundParams> m_asSoundParams;        // indexed by sound id
    float m_f3DMinDistance = 1.0f;
    bool m_bMute = false;
    bool m_bInit = false;
};
