/*
 * Supplies empty bodies for the sound engine's virtual methods, so code that drives sound can make
 * the same calls with no audio behind them. No state is kept: a volume or frequency that is set is
 * forgotten, and its getter returns a constant. No call depends on an earlier one. A derived
 * engine inherits each body it does not override, so a forgotten override shows up as silence, not
 * as a build error.
 */
#include "cenginesound.h"

// The data bank is not looked at, so null is accepted. The other methods can be called even after
// this false.
bool cEngineSound::Init(cDataBank*)
{
    return false;
}
void cEngineSound::SetPaused(int32_t, bool) {}
void cEngineSound::Mute(bool) {}
void cEngineSound::Close() {}
void cEngineSound::Update() {}
void cEngineSound::LoadSound(uint32_t, const char*, bool) {}
void cEngineSound::SetFXVolume(int32_t) {}
void cEngineSound::LoadMusic(uint32_t, const char*, bool) {}
void cEngineSound::EnableMusic(bool) {}
void cEngineSound::SetMusicVolume(int32_t) {}
void cEngineSound::Load3DSound(uint32_t, const char*, bool) {}
void cEngineSound::SetSoundVolume(int32_t) {}
// Stays 0 even after SetSoundVolume(200), so a caller that saves and restores the volume carries
// 0.
int32_t cEngineSound::GetSoundVolume() { return 0; }
void cEngineSound::SetVolume(uint32_t, int32_t) {}
int32_t cEngineSound::GetVolume(uint32_t)
{
    return 0;
}
void cEngineSound::SetFrequency(uint32_t, int32_t) {}
int32_t cEngineSound::GetFrequency(uint32_t)
{
    return 0;
}
void cEngineSound::Set3DMinDistance(uint32_t, float) {}
void cEngineSound::SetCurrentListener(int32_t, int32_t) {}
void cEngineSound::SetListener(const P3d&, const P3d&, const P3d&, const P3d&) {}
void cEngineSound::Set3DAttributes(uint32_t, const P3d&, const P3d&) {}
void cEngineSound::Refresh3D() {}
void cEngineSound::Update3D() {}
void cEngineSound::SetPlayStyle(uint32_t, uint32_t) {}
void cEngineSound::Play(uint32_t, bool, int32_t) {}
void cEngineSound::Stop(uint32_t, bool) {}
void cEngineSound::Unload(uint32_t) {}
// -1 lies outside the effect types 0 to 9 that Play takes, so it cannot be mistaken for one.
int32_t cEngineSound::GetLastSFX(uint32_t)
{
    return -1;
}
void cEngineSound::SetChorus(uint32_t, int32_t, float, float, float, float, int32_t, float, int32_t)
{
}
void cEngineSound::SetCompressor(uint32_t, int32_t, float, float, float, float, float, float) {}
void cEngineSound::SetDistortion(uint32_t, int32_t, float, float, float, float, float) {}
void cEngineSound::SetEcho(uint32_t, int32_t, float, float, float, float, int32_t) {}
void cEngineSound::SetFlanger(uint32_t, int32_t, float, float, float, float, int32_t, float,
                              int32_t)
{
}
void cEngineSound::SetGargle(uint32_t, int32_t, int32_t, int32_t) {}
void cEngineSound::SetI3DL2Reverb(uint32_t, int32_t, int32_t, int32_t, float, float, float, int32_t,
                                  float, int32_t, float, float, float, float)
{
}
void cEngineSound::SetParamEQ(uint32_t, int32_t, float, float, float) {}
void cEngineSound::SetWavesReverb(uint32_t, int32_t, float, float, float, float) {}
