#pragma once
#include <cstdint>

class cDataBank;
struct P3d;

// Play styles of a sound: once, looping; 2 and 3 are not played styles of sounds;
// E_ANIMSTYLE_MAX means "not set yet".
enum E_ANIMSTYLE
{
    E_ANIMSTYLE_ONCE,
    E_ANIMSTYLE_LOOP,
    E_ANIMSTYLE_2,
    E_ANIMSTYLE_3,
    E_ANIMSTYLE_MAX
};

// The sound engine as the game sees it. Sounds are addressed by ids from the engines facade's
// sound-id manager. Groups: 0 music streams, 1 2D samples (effects), 2 3D samples; volumes 0..255.
// Effect types of Play: 0 none, 1..9 chorus, compressor, distortion, echo, flanger, gargle,
// I3DL2 reverb, ParamEQ, Waves reverb. This base is the silent engine: every operation does
// nothing, Init returns false and the queries return 0 (-1 for GetLastSFX). Main thread only.
class cEngineSound
{
public:
    virtual ~cEngineSound() = default;
    virtual bool Init(cDataBank* pDataBank);
    virtual void SetPaused(int32_t iReason, bool bPaused); // reasons 0 and 1
    virtual void Mute(bool bMute);
    virtual void Close();
    virtual void Update(); // every frame
    // File names are relative to the sound folder ("Sounds/"); music to its "music/" folder.
    virtual void LoadSound(uint32_t uID, const char* pName, bool bEffects);
    virtual void SetFXVolume(int32_t iVolume);
    virtual void LoadMusic(uint32_t uID, const char* pName, bool bEffects);
    virtual void EnableMusic(bool bEnable); // the "nomusic" switch: no effect
    virtual void SetMusicVolume(int32_t iVolume);
    virtual void Load3DSound(uint32_t uID, const char* pName, bool bEffects);
    virtual void SetSoundVolume(int32_t iVolume);
    virtual int32_t GetSoundVolume(); // of the 3D sounds, 0..255
    virtual void SetVolume(uint32_t uID, int32_t iVolume);
    virtual int32_t GetVolume(uint32_t uID);
    virtual void SetFrequency(uint32_t uID, int32_t iFrequency); // Hz; negative plays backwards
    virtual int32_t GetFrequency(uint32_t uID);
    virtual void Set3DMinDistance(uint32_t uID, float fMin);
    virtual void SetCurrentListener(int32_t iCurrent, int32_t iCount);
    virtual void SetListener(const P3d& rPosition, const P3d& rVelocity, const P3d& rForward,
                             const P3d& rUp);
    virtual void Set3DAttributes(uint32_t uID, const P3d& rPosition, const P3d& rVelocity);
    virtual void Refresh3D();
    virtual void Update3D();                                  // every simulation step
    virtual void SetPlayStyle(uint32_t uID, uint32_t uStyle); // E_ANIMSTYLE
    virtual void Play(uint32_t uID, bool bRestart, int32_t iEffect);
    virtual void Stop(uint32_t uID, bool bImmediately);
    virtual void Unload(uint32_t uID);
    virtual int32_t GetLastSFX(uint32_t uID);
    // Effect parameters, as DirectX defines them, go to the sound library unchanged.
    virtual void SetChorus(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth,
                           float fFeedback, float fFrequency, int32_t iWaveform, float fDelay,
                           int32_t iPhase);
    virtual void SetCompressor(uint32_t uID, int32_t iFx, float fGain, float fAttack,
                               float fRelease, float fThreshold, float fRatio, float fPredelay);
    virtual void SetDistortion(uint32_t uID, int32_t iFx, float fGain, float fEdge,
                               float fPostEQCenterFrequency, float fPostEQBandwidth,
                               float fPreLowpassCutoff);
    virtual void SetEcho(uint32_t uID, int32_t iFx, float fWetDryMix, float fFeedback,
                         float fLeftDelay, float fRightDelay, int32_t iPanDelay);
    virtual void SetFlanger(uint32_t uID, int32_t iFx, float fWetDryMix, float fDepth,
                            float fFeedback, float fFrequency, int32_t iWaveform, float fDelay,
                            int32_t iPhase);
    virtual void SetGargle(uint32_t uID, int32_t iFx, int32_t iRateHz, int32_t iWaveShape);
    virtual void SetI3DL2Reverb(uint32_t uID, int32_t iFx, int32_t iRoom, int32_t iRoomHF,
                                float fRoomRolloffFactor, float fDecayTime, float fDecayHFRatio,
                                int32_t iReflections, float fReflectionsDelay, int32_t iReverb,
                                float fReverbDelay, float fDiffusion, float fDensity,
                                float fHFReference);
    virtual void SetParamEQ(uint32_t uID, int32_t iFx, float fCenter, float fBandwidth,
                            float fGain);
    virtual void SetWavesReverb(uint32_t uID, int32_t iFx, float fInGain, float fReverbMix,
                                float fReverbTime, float fHighFreqRTRatio);
};
