#pragma once
// For tests and benchmarks of the FMOD stand-in and its users; not part of FMOD. Each setting
// applies to the next FSOUND_Init and lasts until changed.

// Opens no audio device: nothing is mixed except by FSOUND_Testing_Mix.
void FSOUND_Testing_SetDeviceless(bool bDeviceless);
// Writes the output through SDL's "disk" driver into pPath (raw 16-bit stereo frames at 44,100 Hz),
// one 1024-frame buffer every iDelayMs milliseconds. Null goes back to SDL_AUDIODRIVER.
void FSOUND_Testing_SetDiskOutput(const char* pPath, int iDelayMs);
// Mixes iFrames stereo frames into pFrames (2 x iFrames values) as the output would, advancing
// every channel; returns false when FSOUND_Init has not run.
bool FSOUND_Testing_Mix(short* pFrames, int iFrames);
// Decodes a whole file from memory as FSOUND_Sample_Load would; the frame count, -1 when the
// file is refused.
int FSOUND_Testing_Decode(const void* pData, int iBytes);
// The channels that play, not paused, a sample or stream whose name as loaded ends with pName
// (letter case ignored); 0 when FSOUND_Init has not run.
int FSOUND_Testing_CountPlaying(const char* pName);
