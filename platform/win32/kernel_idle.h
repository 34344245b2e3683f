#pragma once
// Private to the win32 stand-in: the calling thread's idle hook (Win32SetIdleHook), called around
// the waits that certainly leave every other stand-in's work alone.
void Win32Idle(bool bIdle);
