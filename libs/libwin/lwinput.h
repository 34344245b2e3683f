#pragma once
// Keyboard and mouse messages to input events, and the process-wide input state they keep:
// Shift, Ctrl and Alt held, the last packed mouse position, the capture and the cursor flag.
// Main thread only.
#include <cstdint>

#include "lckeys.h"   // sInputEvent, E_KEYS, E_KEYMODIFER

struct HWND__;        // window handle of the Win32 stand-in

// Key messages (WM_KEYDOWN/UP, WM_SYSKEYDOWN/UP) fill pEvent; true when consumed. Auto-repeats
// are dropped; Alt+F4 posts the quit message and still gives its key event.
bool lwTranslateKeyMessage(uint32_t uMessage, uintptr_t uWParam, intptr_t iLParam,
                           sInputEvent* pEvent);
// Records Shift, Ctrl and Alt; gives the modifiers of any other key (none for those three).
E_KEYMODIFER lwUpdateKeyModifiers(E_KEYS eKey, bool bDown);

// Mouse messages of hWnd over the render window hRender fill pEvent; true when consumed.
bool lwTranslateMouseMessage(HWND__* hWnd, uint32_t uMessage, uintptr_t uWParam,
                             intptr_t iLParam, sInputEvent* pEvent, HWND__* hRender,
                             bool bFullScreen);

// In full screen only, confines the cursor to hWnd's screen rectangle.
void ClipCursorToWindow(HWND__* hWnd, bool bFullScreen);

// The cursor flag mirrors the calls made to ShowCursor; these call it only on a change.
bool lwIsCursorShown();
void lwSetCursorShown(bool bShown);

// Back to the start-of-process state (keys up, no position, no capture, cursor shown).
void lwResetInputState();
