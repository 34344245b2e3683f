#pragma once
// FMOD 3 stand-in: the calls the sound engine makes, over SDL2 audio and our own mixer. Output is
// 44,100 Hz 16-bit stereo. Samples are decoded whole when loaded; streams are decoded ahead on one
// worker thread. Formats: WAV (PCM, 8 or 16 bits, mono or stereo) and Ogg Vorbis (mono or stereo).
// Files are read through the callbacks of FSOUND_File_SetCallbacks when set (from the worker
// thread too), else from the disk. A file that is missing or cannot be decoded gives a null handle
// and one line on stderr. Every call is made from the main thread; calls on handles that were
// freed or closed, or on channels that ended, do nothing and return false, 0 or null.
//
// 3D: positions are in game units, left-handed (x right, y up, z forward). A 3D channel's volume
// is multiplied by min / (min + rolloff * (d - min)) beyond its minimum distance min (1 inside it),
// d the distance to the nearest listener; with one listener the channel is panned by the side of
// the listener it lies on (full volume on the near side, 1 - |side| on the far side, side = the
// cosine to the listener's right vector). Doppler shifts the pitch by the velocities along the
// line of sight, speed of sound 340 m/s times the distance factor (units per metre), velocities
// scaled by the Doppler factor; the shift is kept within one octave either way.
#include <cstdint>

#define F_API
#define F_CALLBACKAPI

typedef struct FSOUND_SAMPLE FSOUND_SAMPLE;
typedef struct FSOUND_STREAM FSOUND_STREAM;
typedef struct FSOUND_DSPUNIT FSOUND_DSPUNIT; // never created here; play calls accept null only

#define FMOD_VERSION 3.75f

#define FSOUND_FREE -1      // any free channel (a busy one is taken when none is free)
#define FSOUND_UNMANAGED -2 // a sample that is not kept in an indexed slot
#define FSOUND_ALL -3       // every channel

#define FSOUND_LOOP_OFF 0x00000001
#define FSOUND_LOOP_NORMAL 0x00000002
#define FSOUND_HW3D 0x00001000
#define FSOUND_HW2D 0x00080000
#define FSOUND_ENABLEFX 0x00100000

// DirectX effect types of FSOUND_FX_Enable. The effects are accepted and not applied: no such
// effect exists here. Enable returns a valid id, the setters return true.
enum FSOUND_FX_MODES
{
    FSOUND_FX_CHORUS,
    FSOUND_FX_COMPRESSOR,
    FSOUND_FX_DISTORTION,
    FSOUND_FX_ECHO,
    FSOUND_FX_FLANGER,
    FSOUND_FX_GARGLE,
    FSOUND_FX_I3DL2REVERB,
    FSOUND_FX_PARAMEQ,
    FSOUND_FX_WAVES_REVERB,
    FSOUND_FX_MAX
};

// File callbacks. open returns the handle (null: no such file); read returns the bytes read; seek
// (mode 0 from the start, 1 from the position, 2 from the end) returns non-zero on success.
typedef void*(F_CALLBACKAPI* FSOUND_OPENCALLBACK)(const char* pName);
typedef void(F_CALLBACKAPI* FSOUND_CLOSECALLBACK)(void* pHandle);
typedef int(F_CALLBACKAPI* FSOUND_READCALLBACK)(void* pBuffer, int iSize, void* pHandle);
typedef int(F_CALLBACKAPI* FSOUND_SEEKCALLBACK)(void* pHandle, int iPosition, signed char iMode);
typedef int(F_CALLBACKAPI* FSOUND_TELLCALLBACK)(void* pHandle);
// The end callback of a stream: called from FSOUND_Update on the main thread, once per end of a
// stream that does not loop, with a null buffer and length 0.
typedef signed char(F_CALLBACKAPI* FSOUND_STREAMCALLBACK)(FSOUND_STREAM* pStream, void* pBuffer,
                                                          int iLength, void* pUserData);

// Start and stop
float F_API FSOUND_GetVersion();
signed char F_API FSOUND_SetMinHardwareChannels(int iMinimum); // no hardware mixing: accepted
// Opens the audio output (SDL_AUDIODRIVER chooses the driver) with iChannels software channels
// (1..256) at 44,100 Hz whatever iMixRate asks; false when no audio device opens.
signed char F_API FSOUND_Init(int iMixRate, int iChannels, unsigned int uFlags);
void F_API FSOUND_Close(); // stops the output and frees every sample and stream
void F_API FSOUND_3D_SetDistanceFactor(float fUnitsPerMetre);
void F_API FSOUND_3D_SetDopplerFactor(float fScale);
void F_API FSOUND_3D_SetRolloffFactor(float fRolloff); // 0..10
void F_API FSOUND_SetSFXMasterVolume(int iVolume);     // 0..255; samples only, not streams

// Files
signed char F_API FSOUND_File_SetCallbacks(FSOUND_OPENCALLBACK pfnOpen,
                                           FSOUND_CLOSECALLBACK pfnClose,
                                           FSOUND_READCALLBACK pfnRead, FSOUND_SEEKCALLBACK pfnSeek,
                                           FSOUND_TELLCALLBACK pfnTell);

// Streams. Opening decodes the first part at once, so a damaged file fails here; the rest is
// decoded ahead on the worker thread. A looping stream wraps without a gap. Stop stops and
// rewinds. The end callback runs when a stream that does not loop has played to its end.
FSOUND_STREAM* F_API FSOUND_Stream_Open(const char* pName, unsigned int uMode, int iOffset,
                                        int iLength);
signed char F_API FSOUND_Stream_SetEndCallback(FSOUND_STREAM* pStream,
                                               FSOUND_STREAMCALLBACK pfnCallback, void* pUserData);
int F_API FSOUND_Stream_Play(int iChannel, FSOUND_STREAM* pStream);
int F_API FSOUND_Stream_PlayEx(int iChannel, FSOUND_STREAM* pStream, FSOUND_DSPUNIT* pDsp,
                               signed char bStartPaused);
signed char F_API FSOUND_Stream_Stop(FSOUND_STREAM* pStream);
signed char F_API FSOUND_Stream_SetMode(FSOUND_STREAM* pStream, unsigned int uMode);
signed char F_API FSOUND_Stream_Close(FSOUND_STREAM* pStream);

// Samples. iIndex is FSOUND_UNMANAGED or FSOUND_FREE; iOffset and iLength are not supported and
// must be 0. SetMode changes the loop bits only (FSOUND_HW3D stays as loaded); they are read
// while the sample plays, so a loop can be ended.
FSOUND_SAMPLE* F_API FSOUND_Sample_Load(int iIndex, const char* pName, unsigned int uMode,
                                        int iOffset, int iLength);
signed char F_API FSOUND_Sample_SetMode(FSOUND_SAMPLE* pSample, unsigned int uMode);
void F_API FSOUND_Sample_Free(FSOUND_SAMPLE* pSample); // stops the channels that play it

// Channels. Play takes FSOUND_FREE only: a free channel, else the sample channel that started
// first (a stream's channel is never taken). A channel handle carries a serial number, so a
// handle of a channel that ended and was taken again is refused. Play returns -1 on failure.
int F_API FSOUND_PlaySound(int iChannel, FSOUND_SAMPLE* pSample);
int F_API FSOUND_PlaySoundEx(int iChannel, FSOUND_SAMPLE* pSample, FSOUND_DSPUNIT* pDsp,
                             signed char bStartPaused);
signed char F_API FSOUND_StopSound(int iChannel);
signed char F_API FSOUND_IsPlaying(int iChannel);
signed char F_API FSOUND_SetVolume(int iChannel, int iVolume);         // 0..255; or FSOUND_ALL
signed char F_API FSOUND_SetPaused(int iChannel, signed char bPaused); // or FSOUND_ALL
// Hz, 100..705,600; negative plays backwards. GetFrequency returns the last rate set (at play,
// the sound's own rate), without the Doppler shift.
signed char F_API FSOUND_SetFrequency(int iChannel, int iFrequency);
int F_API FSOUND_GetFrequency(int iChannel);

// 3D (positions and velocities are three floats; velocities in units per second)
signed char F_API FSOUND_3D_SetAttributes(int iChannel, const float* pPosition,
                                          const float* pVelocity);
signed char F_API FSOUND_3D_GetAttributes(int iChannel, float* pPosition, float* pVelocity);
signed char F_API FSOUND_3D_SetMinMaxDistance(int iChannel, float fMin, float fMax);
// Up to four listeners; the attributes go to the current one. With more than one listener the
// channels are not panned.
void F_API FSOUND_3D_Listener_SetCurrent(int iCurrent, int iCount);
void F_API FSOUND_3D_Listener_SetAttributes(const float* pPosition, const float* pVelocity,
                                            float fForwardX, float fForwardY, float fForwardZ,
                                            float fUpX, float fUpY, float fUpZ);
void F_API FSOUND_Update(); // runs the end callbacks of the streams that ended

// Effects (accepted, not applied; see FSOUND_FX_MODES)
int F_API FSOUND_FX_Enable(int iChannel, unsigned int uType); // an effect id, -1 on failure
signed char F_API FSOUND_FX_Disable(int iChannel);
signed char F_API FSOUND_FX_SetChorus(int iFx, float fWetDryMix, float fDepth, float fFeedback,
                                      float fFrequency, int iWaveform, float fDelay, int iPhase);
signed char F_API FSOUND_FX_SetCompressor(int iFx, float fGain, float fAttack, float fRelease,
                                          float fThreshold, float fRatio, float fPredelay);
signed char F_API FSOUND_FX_SetDistortion(int iFx, float fGain, float fEdge,
                                          float fPostEQCenterFrequency, float fPostEQBandwidth,
                                          float fPreLowpassCutoff);
signed char F_API FSOUND_FX_SetEcho(int iFx, float fWetDryMix, float fFeedback, float fLeftDelay,
                                    float fRightDelay, int iPanDelay);
signed char F_API FSOUND_FX_SetFlanger(int iFx, float fWetDryMix, float fDepth, float fFeedback,
                                       float fFrequency, int iWaveform, float fDelay, int iPhase);
signed char F_API FSOUND_FX_SetGargle(int iFx, int iRateHz, int iWaveShape);
signed char F_API FSOUND_FX_SetI3DL2Reverb(int iFx, int iRoom, int iRoomHF,
                                           float fRoomRolloffFactor, float fDecayTime,
                                           float fDecayHFRatio, int iReflections,
                                           float fReflectionsDelay, int iReverb, float fReverbDelay,
                                           float fDiffusion, float fDensity, float fHFReference);
signed char F_API FSOUND_FX_SetParamEQ(int iFx, float fCenter, float fBandwidth, float fGain);
signed char F_API FSOUND_FX_SetWavesReverb(int iFx, float fInGain, float fReverbMix,
                                           float fReverbTime, float fHighFreqRTRatio);
