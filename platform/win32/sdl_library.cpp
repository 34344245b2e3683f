// SDL, opened on its first call rather than by the program loader: a process that never opens a
// window, a sound device or a message box (the headless race, the tool programs) does not map
// SDL and the fifty libraries it needs, which cost about 25 ms of every start. Each function of
// SDL the stand-ins call is defined here and forwards to the library's own.
#include "win32_lazylibrary.h"

#include <SDL.h>
#include <cstdarg>

namespace
{
// Stands in for the SDL library at link time: callers use the plain SDL names and reach the
// definitions below, which look the real function up by name and pass the arguments on. Calls for
// which zero is a fitting result when the library is missing go through Forward. The few that need
// another result, or take variable arguments, do their own lookup first. The signatures come from
// SDL.h, but the name strings are not checked by the compiler, so each must match its function
// exactly.
constexpr char k_aLIBRARY[] = "libSDL2-2.0.so.0";

// The stub's own address is the template argument: it carries the signature and gives each SDL
// function an instantiation of its own. The arguments are taken by value, which suits the numbers,
// enums and pointers passed here.
template <auto pfnStub, typename... tArgs>
auto Forward(const char* pName, tArgs... args)
{
    return LazyForward<k_aLIBRARY, pfnStub>(pName, args...);
}
} // namespace

// The calls whose failure is not a zero.
int SDL_InitSubSystem(Uint32 uFlags)
{
    // SDL reports success here as 0, so a missing library must give -1, or the caller would go on
    // as if the subsystem were up.
    const auto pfn = LazyFunction<k_aLIBRARY, &SDL_InitSubSystem>("SDL_InitSubSystem");
    return pfn != nullptr ? pfn(uFlags) : -1;
}

int SDL_ShowMessageBox(const SDL_MessageBoxData* pData, int* pButton)
{
    // The -1 matters to MessageBoxA, which then falls back to its unattended answer instead of
    // trusting a button nobody pressed.
    const auto pfn = LazyFunction<k_aLIBRARY, &SDL_ShowMessageBox>("SDL_ShowMessageBox");
    return pfn != nullptr ? pfn(pData, pButton) : -1;
}

const char* SDL_GetError(void)
{
    const auto pfn = LazyFunction<k_aLIBRARY, &SDL_GetError>("SDL_GetError");
    // Callers print this as a string, so a missing library gives a fixed text rather than null.
    return pfn != nullptr ? pfn() : "SDL could not be opened";
}

// Variable arguments cannot be passed on to another variadic function, so they are packed into a
// va_list and given to SDL_LogMessageV, the variant that takes one.
void SDL_LogError(int iCategory, const char* pFormat, ...)
{
    // Named by its type only: the library's own symbol must not be linked.
    using tLogMessageV = decltype(&SDL_LogMessageV);
    // Looked up once, on the first call; a failed lookup is kept as well, and later messages are
    // then dropped without another try.
    static const tLogMessageV s_pfn = LazySymbol<k_aLIBRARY, tLogMessageV>("SDL_LogMessageV");
    const tLogMessageV pfn = s_pfn;
    if (pfn == nullptr)
    {
        return;
    }
    va_list pArgs;
    va_start(pArgs, pFormat);
    // SDL_LogMessageV takes the priority as an argument, so the level that SDL_LogError implies is
    // spelled out here.
    pfn(iCategory, SDL_LOG_PRIORITY_ERROR, pFormat, pArgs);
    va_end(pArgs);
}

// The rest, in name order.
int SDL_CaptureMouse(SDL_bool bEnabled)
{
    return Forward<&SDL_CaptureMouse>("SDL_CaptureMouse", bEnabled);
}

void SDL_CloseAudioDevice(SDL_AudioDeviceID uDev)
{
    Forward<&SDL_CloseAudioDevice>("SDL_CloseAudioDevice", uDev);
}

// A null window is also SDL's own sign of failure, so callers need no separate check for a missing
// library.
SDL_Window* SDL_CreateWindow(const char* pTitle, int iX, int iY, int iW, int iH, Uint32 uFlags)
{
    return Forward<&SDL_CreateWindow>("SDL_CreateWindow", pTitle, iX, iY, iW, iH, uFlags);
}

void SDL_DestroyWindow(SDL_Window* pWindow)
{
    Forward<&SDL_DestroyWindow>("SDL_DestroyWindow", pWindow);
}

// The context belongs to the thread it is current on; null means that none was made.
SDL_GLContext SDL_GL_CreateContext(SDL_Window* pWindow)
{
    return Forward<&SDL_GL_CreateContext>("SDL_GL_CreateContext", pWindow);
}

void SDL_GL_DeleteContext(SDL_GLContext pContext)
{
    Forward<&SDL_GL_DeleteContext>("SDL_GL_DeleteContext", pContext);
}

// Measured in pixels, which can differ from SDL_GetWindowSize on a high-density display; a GL
// viewport needs this one.
void SDL_GL_GetDrawableSize(SDL_Window* pWindow, int* pW, int* pH)
{
    Forward<&SDL_GL_GetDrawableSize>("SDL_GL_GetDrawableSize", pWindow, pW, pH);
}

int SDL_GL_MakeCurrent(SDL_Window* pWindow, SDL_GLContext pContext)
{
    return Forward<&SDL_GL_MakeCurrent>("SDL_GL_MakeCurrent", pWindow, pContext);
}

int SDL_GL_SetAttribute(SDL_GLattr iAttr, int iValue)
{
    return Forward<&SDL_GL_SetAttribute>("SDL_GL_SetAttribute", iAttr, iValue);
}

int SDL_GL_SetSwapInterval(int iInterval)
{
    return Forward<&SDL_GL_SetSwapInterval>("SDL_GL_SetSwapInterval", iInterval);
}

void SDL_GL_SwapWindow(SDL_Window* pWindow)
{
    Forward<&SDL_GL_SwapWindow>("SDL_GL_SwapWindow", pWindow);
}

void SDL_GameControllerClose(SDL_GameController* pGamecontroller)
{
    Forward<&SDL_GameControllerClose>("SDL_GameControllerClose", pGamecontroller);
}

SDL_bool SDL_GameControllerGetAttached(SDL_GameController* pGamecontroller)
{
    return Forward<&SDL_GameControllerGetAttached>("SDL_GameControllerGetAttached", pGamecontroller);
}

// Zero is the rest position of an axis, so it reads as an untouched stick or trigger.
Sint16 SDL_GameControllerGetAxis(SDL_GameController* pGamecontroller, SDL_GameControllerAxis iAxis)
{
    return Forward<&SDL_GameControllerGetAxis>("SDL_GameControllerGetAxis", pGamecontroller, iAxis);
}

Uint8 SDL_GameControllerGetButton(SDL_GameController* pGamecontroller, SDL_GameControllerButton iButton)
{
    return Forward<&SDL_GameControllerGetButton>("SDL_GameControllerGetButton", pGamecontroller, iButton);
}

// The joystick stays owned by the controller and must not be closed on its own.
SDL_Joystick* SDL_GameControllerGetJoystick(SDL_GameController* pGamecontroller)
{
    return Forward<&SDL_GameControllerGetJoystick>("SDL_GameControllerGetJoystick", pGamecontroller);
}

SDL_GameController* SDL_GameControllerOpen(int iJoystickIndex)
{
    return Forward<&SDL_GameControllerOpen>("SDL_GameControllerOpen", iJoystickIndex);
}

// With no arguments the pack in Forward is empty, and the call carries just the name.
void SDL_GameControllerUpdate()
{
    Forward<&SDL_GameControllerUpdate>("SDL_GameControllerUpdate");
}

int SDL_GetCurrentDisplayMode(int iDisplayIndex, SDL_DisplayMode* pMode)
{
    return Forward<&SDL_GetCurrentDisplayMode>("SDL_GetCurrentDisplayMode", iDisplayIndex, pMode);
}

// Null also when the video subsystem is not up, so the result must be checked before it is used as
// a string.
const char* SDL_GetCurrentVideoDriver()
{
    return Forward<&SDL_GetCurrentVideoDriver>("SDL_GetCurrentVideoDriver");
}

int SDL_GetDesktopDisplayMode(int iDisplayIndex, SDL_DisplayMode* pMode)
{
    return Forward<&SDL_GetDesktopDisplayMode>("SDL_GetDesktopDisplayMode", iDisplayIndex, pMode);
}

int SDL_GetDisplayMode(int iDisplayIndex, int iModeIndex, SDL_DisplayMode* pMode)
{
    return Forward<&SDL_GetDisplayMode>("SDL_GetDisplayMode", iDisplayIndex, iModeIndex, pMode);
}

Uint32 SDL_GetGlobalMouseState(int* pX, int* pY)
{
    return Forward<&SDL_GetGlobalMouseState>("SDL_GetGlobalMouseState", pX, pY);
}

int SDL_GetNumDisplayModes(int iDisplayIndex)
{
    return Forward<&SDL_GetNumDisplayModes>("SDL_GetNumDisplayModes", iDisplayIndex);
}

// Milliseconds in 32 bits, which wrap to 0 after 4294967296 ms, about 49.7 days; subtracting
// unsigned values keeps intervals right across the wrap.
Uint32 SDL_GetTicks()
{
    return Forward<&SDL_GetTicks>("SDL_GetTicks");
}

int SDL_GetWindowDisplayIndex(SDL_Window* pWindow)
{
    return Forward<&SDL_GetWindowDisplayIndex>("SDL_GetWindowDisplayIndex", pWindow);
}

Uint32 SDL_GetWindowFlags(SDL_Window* pWindow)
{
    return Forward<&SDL_GetWindowFlags>("SDL_GetWindowFlags", pWindow);
}

// Null for an id that no window has, as with an event that arrives after its window was destroyed.
SDL_Window* SDL_GetWindowFromID(Uint32 uId)
{
    return Forward<&SDL_GetWindowFromID>("SDL_GetWindowFromID", uId);
}

Uint32 SDL_GetWindowID(SDL_Window* pWindow)
{
    return Forward<&SDL_GetWindowID>("SDL_GetWindowID", pWindow);
}

void SDL_GetWindowSize(SDL_Window* pWindow, int* pW, int* pH)
{
    Forward<&SDL_GetWindowSize>("SDL_GetWindowSize", pWindow, pW, pH);
}

void SDL_HideWindow(SDL_Window* pWindow)
{
    Forward<&SDL_HideWindow>("SDL_HideWindow", pWindow);
}

SDL_bool SDL_IsGameController(int iJoystickIndex)
{
    return Forward<&SDL_IsGameController>("SDL_IsGameController", iJoystickIndex);
}

// Takes a device index, which can shift as devices come and go; the instance id it returns stays
// with the device while it is connected.
SDL_JoystickID SDL_JoystickGetDeviceInstanceID(int iDeviceIndex)
{
    return Forward<&SDL_JoystickGetDeviceInstanceID>("SDL_JoystickGetDeviceInstanceID", iDeviceIndex);
}

SDL_JoystickID SDL_JoystickInstanceID(SDL_Joystick* pJoystick)
{
    return Forward<&SDL_JoystickInstanceID>("SDL_JoystickInstanceID", pJoystick);
}

void SDL_MaximizeWindow(SDL_Window* pWindow)
{
    Forward<&SDL_MaximizeWindow>("SDL_MaximizeWindow", pWindow);
}

void SDL_MinimizeWindow(SDL_Window* pWindow)
{
    Forward<&SDL_MinimizeWindow>("SDL_MinimizeWindow", pWindow);
}

// Zero joysticks leaves a loop over the device indices with nothing to do.
int SDL_NumJoysticks()
{
    return Forward<&SDL_NumJoysticks>("SDL_NumJoysticks");
}

// Zero is never a valid device id in SDL, so it serves as the failure value here.
SDL_AudioDeviceID SDL_OpenAudioDevice(const char* pDevice, int iIscapture, const SDL_AudioSpec* pDesired, SDL_AudioSpec* pObtained, int iAllowedChanges)
{
    return Forward<&SDL_OpenAudioDevice>("SDL_OpenAudioDevice", pDevice, iIscapture, pDesired, pObtained, iAllowedChanges);
}

// SDL opens a device paused, so a call with iPauseOn 0 is needed before any sound plays.
void SDL_PauseAudioDevice(SDL_AudioDeviceID uDev, int iPauseOn)
{
    Forward<&SDL_PauseAudioDevice>("SDL_PauseAudioDevice", uDev, iPauseOn);
}

// Zero means that no event is waiting, which ends a polling loop.
int SDL_PollEvent(SDL_Event* pEvent)
{
    return Forward<&SDL_PollEvent>("SDL_PollEvent", pEvent);
}

// SDL counts the starts of each subsystem, so each successful SDL_InitSubSystem needs one matching
// call here.
void SDL_QuitSubSystem(Uint32 uFlags)
{
    Forward<&SDL_QuitSubSystem>("SDL_QuitSubSystem", uFlags);
}

void SDL_RestoreWindow(SDL_Window* pWindow)
{
    Forward<&SDL_RestoreWindow>("SDL_RestoreWindow", pWindow);
}

SDL_bool SDL_ResetHint(const char* pName)
{
    return Forward<&SDL_ResetHint>("SDL_ResetHint", pName);
}

// Some hints are read only when a subsystem starts, so those must be set before SDL_InitSubSystem.
SDL_bool SDL_SetHint(const char* pName, const char* pValue)
{
    return Forward<&SDL_SetHint>("SDL_SetHint", pName, pValue);
}

// Zero says that none of the asked subsystems is up.
Uint32 SDL_WasInit(Uint32 uFlags)
{
    return Forward<&SDL_WasInit>("SDL_WasInit", uFlags);
}

void SDL_SetWindowBordered(SDL_Window* pWindow, SDL_bool bBordered)
{
    Forward<&SDL_SetWindowBordered>("SDL_SetWindowBordered", pWindow, bBordered);
}

// A null pRect lifts the confinement of the mouse and is passed on unchanged.
int SDL_SetWindowMouseRect(SDL_Window* pWindow, const SDL_Rect* pRect)
{
    return Forward<&SDL_SetWindowMouseRect>("SDL_SetWindowMouseRect", pWindow, pRect);
}

void SDL_SetWindowPosition(SDL_Window* pWindow, int iX, int iY)
{
    Forward<&SDL_SetWindowPosition>("SDL_SetWindowPosition", pWindow, iX, iY);
}

void SDL_SetWindowResizable(SDL_Window* pWindow, SDL_bool bResizable)
{
    Forward<&SDL_SetWindowResizable>("SDL_SetWindowResizable", pWindow, bResizable);
}

void SDL_SetWindowSize(SDL_Window* pWindow, int iW, int iH)
{
    Forward<&SDL_SetWindowSize>("SDL_SetWindowSize", pWindow, iW, iH);
}

// The argument has three cases: 1 shows the cursor, 0 hides it and -1 only asks for its state.
int SDL_ShowCursor(int iToggle)
{
    return Forward<&SDL_ShowCursor>("SDL_ShowCursor", iToggle);
}

void SDL_ShowWindow(SDL_Window* pWindow)
{
    Forward<&SDL_ShowWindow>("SDL_ShowWindow", pWindow);
}

int SDL_WarpMouseGlobal(int iX, int iY)
{
    return Forward<&SDL_WarpMouseGlobal>("SDL_WarpMouseGlobal", iX, iY);
}

// Null stands for a variable that is not set, so the result needs a check before use.
char* SDL_getenv(const char* pName)
{
    return Forward<&SDL_getenv>("SDL_getenv", pName);
}

int SDL_setenv(const char* pName, const char* pValue, int iOverwrite)
{
    return Forward<&SDL_setenv>("SDL_setenv", pName, pValue, iOverwrite);
}
