#pragma once
#include <cstdint>

#include "lckeys.h"       // sInputEvent, carried whole
#include "srequestbase.h" // sRequestBase

// Requests built from the players' input. The player byte is E_PLAYER_SERVER (11, not set)
// unless the request acts for one player.

// Free camera: move 0 stops every move, 11 to 22 one move.
struct sRequestCameraMove : sRequestBase
{
    sRequestCameraMove(int32_t iMove, bool bOn)
        : sRequestBase(5, E_PLAYERS::E_PLAYER_SERVER, 16), m_iMove(iMove), m_uOn(bOn ? 1 : 0)
    {
    }
    int32_t m_iMove;
    uint8_t m_uOn;
    uint8_t m_aFill[3] = {};
};
static_assert(sizeof(sRequestCameraMove) == 16);

// Position from the bottom-left corner of the client area, its size, released buttons.
struct sRequestMouseEvent : sRequestBase
{
    sRequestMouseEvent() : sRequestBase(9, E_PLAYERS::E_PLAYER_SERVER, 28) {}
    int32_t m_iX = 0;
    int32_t m_iY = 0;
    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    int32_t m_iButtons = 0; // 1 left, 32 right, 8 middle
};
static_assert(sizeof(sRequestMouseEvent) == 28);

struct sRequestMenuCommand : sRequestBase
{
    sRequestMenuCommand(int32_t iCommand, int32_t iParameter)
        : sRequestBase(11, E_PLAYERS::E_PLAYER_SERVER, 16), m_iCommand(iCommand),
          m_iParameter(iParameter)
    {
    }
    int32_t m_iCommand;
    int32_t m_iParameter; // pad index 0-3, or 0
};
static_assert(sizeof(sRequestMenuCommand) == 16);

// A raw input event for the menus.
struct sRequestInputEvent : sRequestBase
{
    explicit sRequestInputEvent(const sInputEvent& rEvent)
        : sRequestBase(12, E_PLAYERS::E_PLAYER_SERVER, 28), m_sEvent(rEvent)
    {
    }
    sInputEvent m_sEvent;
};
static_assert(sizeof(sRequestInputEvent) == 28);

struct sRequestGameReset : sRequestBase
{
    sRequestGameReset() : sRequestBase(31, E_PLAYERS::E_PLAYER_SERVER, 12) {}
    int32_t m_iValue = 0;
};
static_assert(sizeof(sRequestGameReset) == 12);

// Controls: 0 release all, 1 accelerate, 2 brake, 7 turn left, 8 turn right.
struct sRequestCarControl : sRequestBase
{
    sRequestCarControl(uint8_t uPlayer, int32_t iControl, bool bPressed)
        : sRequestBase(32, uPlayer, 16), m_iControl(iControl), m_uPressed(bPressed ? 1 : 0)
    {
    }
    int32_t m_iControl;
    uint8_t m_uPressed;
    uint8_t m_aFill[3] = {};
};
static_assert(sizeof(sRequestCarControl) == 16);

// Kinds: 0 steering, 1 second analog control, 2 accelerate, 3 brake.
struct sRequestCarAnalog : sRequestBase
{
    sRequestCarAnalog(uint8_t uPlayer, int32_t iValue, int32_t iValue2, int32_t iKind)
        : sRequestBase(33, uPlayer, 20), m_iValue(iValue), m_iValue2(iValue2), m_iKind(iKind)
    {
    }
    int32_t m_iValue;
    int32_t m_iValue2;
    int32_t m_iKind;
};
static_assert(sizeof(sRequestCarAnalog) == 20);

struct sRequestLaunchBonus : sRequestBase
{
    explicit sRequestLaunchBonus(uint8_t uPlayer) : sRequestBase(34, uPlayer, 8) {}
};
static_assert(sizeof(sRequestLaunchBonus) == 8);

// Step 1 forward, 0 backward; bonus 12 steps from the selected one.
struct sRequestSelectBonus : sRequestBase
{
    sRequestSelectBonus(uint8_t uPlayer, int32_t iStep, int32_t iBonus)
        : sRequestBase(35, uPlayer, 16), m_iStep(iStep), m_iBonus(iBonus)
    {
    }
    int32_t m_iStep;
    int32_t m_iBonus;
};
static_assert(sizeof(sRequestSelectBonus) == 16);

// Reload the car tuning files.
struct sRequest45 : sRequestBase
{
    sRequest45() : sRequestBase(45, E_PLAYERS::E_PLAYER_SERVER, 8) {}
};
static_assert(sizeof(sRequest45) == 8);

// Camera switch of a player.
struct sRequest46 : sRequestBase
{
    explicit sRequest46(uint8_t uPlayer) : sRequestBase(46, uPlayer, 12) {}
    int32_t m_iValue = 0;
};
static_assert(sizeof(sRequest46) == 12);

// Position reset of a player's car.
struct sRequest47 : sRequestBase
{
    explicit sRequest47(uint8_t uPlayer) : sRequestBase(47, uPlayer, 8) {}
};
static_assert(sizeof(sRequest47) == 8);
