#pragma once
#include <cstdint>

#include "coutputgameevent.h" // E_OUTPUT_GAME_EVENTS
#include "lcarray.h"          // lcArray, held by value

class cEngines;
struct sInputEvent;

constexpr uint32_t k_OUTPUT_PADS = 4;
constexpr int32_t k_PLAYING_STATE = 3;

// Vibration of one game event, from "OutputControllerPadX360.ini".
struct sVibrationSettings
{
    int32_t m_iLeftMotor;  // 0-65535
    int32_t m_iRightMotor; // 0-65535
    float m_fDuration;     // seconds
    int32_t m_iSpare;
};

// One command for the pad manager; what a real pad controller would queue.
struct sOutputCommand
{
    int32_t m_iPad;
    int32_t m_iLeftMotor;
    int32_t m_iRightMotor;
    float m_fDuration;
};

// Force feedback of one pad.
class cOutputController
{
public:
    virtual ~cOutputController() = default;
    virtual bool Init(cEngines* pEngines, uint32_t uPad) = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    virtual void SetPause(bool bPause) = 0;
    virtual void PlayEvent(E_OUTPUT_GAME_EVENTS eEvent, float fStrength) = 0;
    virtual void Update(lcArray<sOutputCommand>& rPending, bool bBlocked) = 0;

    // Reads the settings of every event; a missing file leaves no table.
    static void LoadSettings();
    static void FreeSettings();
    // The settings of an event; null without a table or for an event outside the 12.
    static const sVibrationSettings* GetSettings(int32_t iEvent);
};

// The only controller of this platform: it drives no motor.
class cOutputControllerDefault : public cOutputController
{
public:
    bool Init(cEngines*, uint32_t) override { return true; }
    void Close() override {}
    void Reset() override {}
    void SetPause(bool) override {}
    void PlayEvent(E_OUTPUT_GAME_EVENTS, float) override {}
    void Update(lcArray<sOutputCommand>&, bool) override {}
};

// Hands a batch of commands to the pad manager; false when it refused them.
using tPadOutputHook = bool (*)(lcArray<sOutputCommand>& rCommands);

// Game events to pad vibration: one controller per plugged pad and four pause reasons
// (0 window inactive, 1 game status, 2 input step, 3 in-game menu or message) that silence
// every pad. Owned by the client simulation.
class cOutputInterpreter
{
public:
    cOutputInterpreter() = default;
    ~cOutputInterpreter();
    cOutputInterpreter(const cOutputInterpreter&) = delete;
    cOutputInterpreter& operator=(const cOutputInterpreter&) = delete;

    void Init(cEngines* pEngines);
    void Close();
    void HandleInputEvent(const sInputEvent& rEvent); // pad plugged and removed
    void SetPause(uint32_t uReason, bool bPause);
    void SetControllerState(uint32_t uPad, int32_t iState); // the pad's player state
    void UpdateControllerPause(uint32_t uPad);
    void Update();
    void PlayEvent(uint32_t uPad, E_OUTPUT_GAME_EVENTS eEvent, float fStrength);
    // A controller of another kind for a pad (owned from here on; the pad's previous one is
    // closed and deleted); for a pad beyond the four it is closed and deleted at once.
    void ReplaceController(uint32_t uPad, cOutputController* pController);

    cOutputController* GetController(uint32_t uPad) const
    {
        return uPad < k_OUTPUT_PADS ? m_apControllers[uPad] : nullptr;
    }
    bool IsPadPaused(uint32_t uPad) const;
    void SetPadOutputHook(tPadOutputHook pfnHook) { m_pfnOutputHook = pfnHook; }

    bool m_bInit = false;
    bool m_abPause[4] = {};
    bool m_bBlocked = false;

private:
    uint32_t PadOfModifier(int32_t iModifier) const; // k_OUTPUT_PADS when not a pad
    void DeleteController(uint32_t uPad);

    cEngines* m_pEngines = nullptr; // borrowed
    int32_t m_aiControllerStates[k_OUTPUT_PADS] = {};
    cOutputController* m_apControllers[k_OUTPUT_PADS] = {}; // owned
    lcArray<sOutputCommand> m_aPending;
    tPadOutputHook m_pfnOutputHook = nullptr; // null: the stand-in pad manager accepts all
};
