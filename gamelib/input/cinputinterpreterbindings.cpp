// Binding files and the binding table of the input interpreter.
#include "cdatabank.h"
#include "cengines.h"
#include "cinputinterpreter.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcstring.h"

namespace
{
// Pairs a section name with the game event it binds. Sections may share an event:
// PCPAD1_CarAccelerate and PCK_CarAccelerateP1 both give 84, so pad and keyboard drive the same
// action. Car events of the four players follow each other, 84 to 87 for accelerating, which
// ApplyControllerBindings relies on when it adds the player index to a base.
struct sBindingName
{
    const char* m_pSection;
    int32_t m_iEvent;
};

// Every section a binding file may hold, in reading order: a later section that binds the
// same key, modifier and input event replaces an earlier one.
const sBindingName k_aBINDING_NAMES[] = {
    {"PCK_CameraStrafFront", 29},
    {"PCK_CameraStrafBack", 30},
    {"PCK_CameraStrafLeft", 31},
    {"PCK_CameraStrafRight", 32},
    {"PCK_CameraStrafUp", 35},
    {"PCK_CameraStrafDown", 36},
    {"PCK_CameraStrafFrontStop", 39},
    {"PCK_CameraStrafBackStop", 40},
    {"PCK_CameraStrafLeftStop", 41},
    {"PCK_CameraStrafRightStop", 42},
    {"PCK_CameraStrafUpStop", 45},
    {"PCK_CameraStrafDownStop", 46},
    {"PCK_CameraTurnLeft", 33},
    {"PCK_CameraTurnRight", 34},
    {"PCK_CameraTurnUp", 37},
    {"PCK_CameraTurnDown", 38},
    {"PCK_CameraPitchLeft", 21},
    {"PCK_CameraPitchRight", 22},
    {"PCK_CameraTurnLeftStop", 43},
    {"PCK_CameraTurnRightStop", 44},
    {"PCK_CameraTurnUpStop", 47},
    {"PCK_CameraTurnDownStop", 48},
    {"PCK_CameraPitchLeftStop", 23},
    {"PCK_CameraPitchRightStop", 24},
    {"MOUSE_EditorSelect", 249},
    {"PCPAD1_CameraStrafFront", 29},
    {"PCPAD1_CameraStrafBack", 30},
    {"PCPAD1_CameraStrafLeft", 31},
    {"PCPAD1_CameraStrafRight", 32},
    {"PCPAD1_CameraStrafUp", 35},
    {"PCPAD1_CameraStrafDown", 36},
    {"PCPAD1_CameraStrafFrontStop", 39},
    {"PCPAD1_CameraStrafBackStop", 40},
    {"PCPAD1_CameraStrafLeftStop", 41},
    {"PCPAD1_CameraStrafRightStop", 42},
    {"PCPAD1_CameraStrafUpStop", 45},
    {"PCPAD1_CameraStrafDownStop", 46},
    {"PCPAD1_CameraTurnLeft", 33},
    {"PCPAD1_CameraTurnRight", 34},
    {"PCPAD1_CameraTurnUp", 37},
    {"PCPAD1_CameraTurnDown", 38},
    {"PCPAD1_CameraPitchLeft", 21},
    {"PCPAD1_CameraPitchRight", 22},
    {"PCPAD1_CameraTurnLeftStop", 43},
    {"PCPAD1_CameraTurnRightStop", 44},
    {"PCPAD1_CameraTurnUpStop", 47},
    {"PCPAD1_CameraTurnDownStop", 48},
    {"PCPAD1_CameraPitchLeftStop", 23},
    {"PCPAD1_CameraPitchRightStop", 24},
    {"PCK_ScreenShot", 197},
    {"PCPAD1_CarAccelerate", 84},
    {"PCPAD1_CarBrake", 88},
    {"PCPAD1_CarTurnLeft", 92},
    {"PCPAD1_CarTurnRight", 96},
    {"PCPAD1_Car1stGear", 100},
    {"PCPAD1_CarAccelerateStop", 104},
    {"PCPAD1_CarBrakeStop", 108},
    {"PCPAD1_CarTurnLeftStop", 112},
    {"PCPAD1_CarTurnRightStop", 116},
    {"PCPAD1_Car1stGearStop", 120},
    {"PCPAD1_CarAnalog", 72},
    {"PCPAD1_CarAnalog2", 144},
    {"PCPAD1_CarAccelerateAnalog", 76},
    {"PCPAD1_CarBrakeAnalog", 80},
    {"PCPAD1_CarLaunchBonus", 132},
    {"PCPAD1_CarNextBonus", 136},
    {"PCPAD1_CarPrevBonus", 140},
    {"PCPAD1_CarPositionReset", 124},
    {"PCPAD1_CarCameraSwitch", 128},
    {"PCPAD1_CarCameraSwitch2", 128},
    {"PCPAD1_PauseGame", 198},
    {"PCPAD1_PauseGame2", 198},
    {"PCPAD1_GameReset", 200},
    {"PCPAD2_CarAccelerate", 85},
    {"PCPAD2_CarBrake", 89},
    {"PCPAD2_CarTurnLeft", 93},
    {"PCPAD2_CarTurnRight", 97},
    {"PCPAD2_Car1stGear", 101},
    {"PCPAD2_CarAccelerateStop", 105},
    {"PCPAD2_CarBrakeStop", 109},
    {"PCPAD2_CarTurnLeftStop", 113},
    {"PCPAD2_CarTurnRightStop", 117},
    {"PCPAD2_Car1stGearStop", 121},
    {"PCPAD2_CarAnalog", 73},
    {"PCPAD2_CarAnalog2", 145},
    {"PCPAD2_CarAccelerateAnalog", 77},
    {"PCPAD2_CarBrakeAnalog", 81},
    {"PCPAD2_CarLaunchBonus", 133},
    {"PCPAD2_CarNextBonus", 137},
    {"PCPAD2_CarPrevBonus", 141},
    {"PCPAD2_CarPositionReset", 125},
    {"PCPAD2_CarCameraSwitch", 129},
    {"PCPAD2_CarCameraSwitch2", 129},
    {"PCPAD2_PauseGame", 198},
    {"PCPAD2_PauseGame2", 198},
    {"PCPAD2_GameReset", 200},
    {"PCPAD3_CarAccelerate", 86},
    {"PCPAD3_CarBrake", 90},
    {"PCPAD3_CarTurnLeft", 94},
    {"PCPAD3_CarTurnRight", 98},
    {"PCPAD3_Car1stGear", 102},
    {"PCPAD3_CarAccelerateStop", 106},
    {"PCPAD3_CarBrakeStop", 110},
    {"PCPAD3_CarTurnLeftStop", 114},
    {"PCPAD3_CarTurnRightStop", 118},
    {"PCPAD3_Car1stGearStop", 122},
    {"PCPAD3_CarAnalog", 74},
    {"PCPAD3_CarAnalog2", 146},
    {"PCPAD3_CarAccelerateAnalog", 78},
    {"PCPAD3_CarBrakeAnalog", 82},
    {"PCPAD3_CarLaunchBonus", 134},
    {"PCPAD3_CarNextBonus", 138},
    {"PCPAD3_CarPrevBonus", 142},
    {"PCPAD3_CarPositionReset", 126},
    {"PCPAD3_CarCameraSwitch", 130},
    {"PCPAD3_CarCameraSwitch2", 130},
    {"PCPAD3_PauseGame", 198},
    {"PCPAD3_PauseGame2", 198},
    {"PCPAD3_GameReset", 200},
    {"PCPAD4_CarAccelerate", 87},
    {"PCPAD4_CarBrake", 91},
    {"PCPAD4_CarTurnLeft", 95},
    {"PCPAD4_CarTurnRight", 99},
    {"PCPAD4_Car1stGear", 103},
    {"PCPAD4_CarAccelerateStop", 107},
    {"PCPAD4_CarBrakeStop", 111},
    {"PCPAD4_CarTurnLeftStop", 115},
    {"PCPAD4_CarTurnRightStop", 119},
    {"PCPAD4_Car1stGearStop", 123},
    {"PCPAD4_CarAnalog", 75},
    {"PCPAD4_CarAnalog2", 147},
    {"PCPAD4_CarAccelerateAnalog", 79},
    {"PCPAD4_CarBrakeAnalog", 83},
    {"PCPAD4_CarLaunchBonus", 135},
    {"PCPAD4_CarNextBonus", 139},
    {"PCPAD4_CarPrevBonus", 143},
    {"PCPAD4_CarPositionReset", 127},
    {"PCPAD4_CarCameraSwitch", 131},
    {"PCPAD4_CarCameraSwitch2", 131},
    {"PCPAD4_PauseGame", 198},
    {"PCPAD4_PauseGame2", 198},
    {"PCPAD4_GameReset", 200},
    {"PCK_CarAccelerateP1", 84},
    {"PCK_CarBrakeP1", 88},
    {"PCK_CarTurnLeftP1", 92},
    {"PCK_CarTurnRightP1", 96},
    {"PCK_CarAccelerateStopP1", 104},
    {"PCK_CarBrakeStopP1", 108},
    {"PCK_CarTurnLeftStopP1", 112},
    {"PCK_CarTurnRightStopP1", 116},
    {"PCK_CarLaunchBonusP1", 132},
    {"PCK_CarNextBonusP1", 136},
    {"PCK_CarPrevBonusP1", 140},
    {"PCK_CarPositionResetP1", 124},
    {"PCK_CarCameraSwitchP1", 128},
    {"PCK_QuickBonusP1_1", 60},
    {"PCK_QuickBonusP1_2", 61},
    {"PCK_QuickBonusP1_3", 62},
    {"PCK_QuickBonusP1_4", 63},
    {"PCK_QuickBonusP1_5", 64},
    {"PCK_QuickBonusP1_6", 65},
    {"PCK_QuickBonusP1_7", 66},
    {"PCK_QuickBonusP1_8", 67},
    {"PCK_QuickBonusP1_9", 68},
    {"PCK_QuickBonusP1_10", 69},
    {"PCK_QuickBonusP1_11", 70},
    {"PCK_QuickBonusP1_12", 71},
    {"PCK_CarAccelerateP2", 85},
    {"PCK_CarBrakeP2", 89},
    {"PCK_CarTurnLeftP2", 93},
    {"PCK_CarTurnRightP2", 97},
    {"PCK_CarAccelerateStopP2", 105},
    {"PCK_CarBrakeStopP2", 109},
    {"PCK_CarTurnLeftStopP2", 113},
    {"PCK_CarTurnRightStopP2", 117},
    {"PCK_CarLaunchBonusP2", 133},
    {"PCK_CarNextBonusP2", 137},
    {"PCK_CarPrevBonusP2", 141},
    {"PCK_CarPositionResetP2", 125},
    {"PCK_CarCameraSwitchP2", 129},
    {"PCK_PauseGame", 198},
    {"PCK_CarReloadParams", 196},
    {"PCK_SwitchView", 57},
    {"PCK_OffgameDown", 150},
    {"PCK_OffgameUp", 151},
    {"PCK_OffgameLeft", 152},
    {"PCK_OffgameRight", 153},
    {"PCK_OffgameStart", 148},
    {"PCK_OffgameSelect", 149},
    {"PCK_OffgameGeomLeft", 156},
    {"PCK_OffgameGeomRight", 157},
    {"PCK_OffgameGeomUp", 155},
    {"PCK_OffgameGeomDown", 154},
    {"PCPAD1_OffgameDownStick", 150},
    {"PCPAD1_OffgameUpStick", 151},
    {"PCPAD1_OffgameLeftStick", 152},
    {"PCPAD1_OffgameRightStick", 153},
    {"PCPAD1_OffgameDown", 150},
    {"PCPAD1_OffgameUp", 151},
    {"PCPAD1_OffgameLeft", 152},
    {"PCPAD1_OffgameRight", 153},
    {"PCPAD1_OffgameStart", 148},
    {"PCPAD1_OffgameSelect", 149},
    {"PCPAD1_OffgameGeomLeft", 156},
    {"PCPAD1_OffgameGeomRight", 157},
    {"PCPAD1_OffgameGeomUp", 155},
    {"PCPAD1_OffgameGeomDown", 154},
    {"PCPAD1_OffgameL1", 158},
    {"PCPAD1_OffgameR1", 159},
    {"PCPAD2_OffgameDown", 162},
    {"PCPAD2_OffgameUp", 163},
    {"PCPAD2_OffgameLeft", 164},
    {"PCPAD2_OffgameRight", 165},
    {"PCPAD2_OffgameStart", 160},
    {"PCPAD2_OffgameSelect", 161},
    {"PCPAD2_OffgameGeomLeft", 168},
    {"PCPAD2_OffgameGeomRight", 169},
    {"PCPAD2_OffgameGeomUp", 167},
    {"PCPAD2_OffgameGeomDown", 166},
    {"PCPAD2_OffgameL1", 170},
    {"PCPAD2_OffgameR1", 171},
    {"PCPAD3_OffgameDown", 174},
    {"PCPAD3_OffgameUp", 175},
    {"PCPAD3_OffgameLeft", 176},
    {"PCPAD3_OffgameRight", 177},
    {"PCPAD3_OffgameStart", 172},
    {"PCPAD3_OffgameSelect", 173},
    {"PCPAD3_OffgameGeomLeft", 180},
    {"PCPAD3_OffgameGeomRight", 181},
    {"PCPAD3_OffgameGeomUp", 179},
    {"PCPAD3_OffgameGeomDown", 178},
    {"PCPAD3_OffgameL1", 182},
    {"PCPAD3_OffgameR1", 183},
    {"PCPAD4_OffgameDown", 186},
    {"PCPAD4_OffgameUp", 187},
    {"PCPAD4_OffgameLeft", 188},
    {"PCPAD4_OffgameRight", 189},
    {"PCPAD4_OffgameStart", 184},
    {"PCPAD4_OffgameSelect", 185},
    {"PCPAD4_OffgameGeomLeft", 192},
    {"PCPAD4_OffgameGeomRight", 193},
    {"PCPAD4_OffgameGeomUp", 191},
    {"PCPAD4_OffgameGeomDown", 190},
    {"PCPAD4_OffgameL1", 194},
    {"PCPAD4_OffgameR1", 195},
};

constexpr const char* k_pBINDINGS_FOLDER = "Bin/Settings/";
// SetGameStatus picks from these by index: 0 for the editor, 1 in game, 2 off game. They name the
// same files, in the same order, as the paths Init opens, so a name changed here has to change
// there too.
constexpr const char* k_apBINDING_FILES[3] = {"EventEditor.ini", "EventIngameDefault.ini",
                                              "EventOffgame.ini"};
// The two key values that ApplyControllerBinding treats as analog sticks instead of buttons.
constexpr int32_t k_PAD_LEFT_STICK = E_KEYS::lkPAD_LEFTANALOGBUTTON;
constexpr int32_t k_PAD_RIGHT_STICK = E_KEYS::lkPAD_RIGHTANALOGBUTTON;
// Steering event of the first player; adding the player index gives 72 to 75, the events of the
// PCPAD1_CarAnalog to PCPAD4_CarAnalog sections.
constexpr int32_t k_ANALOG_STEERING_BASE = 72;

// Linear search that ignores case and returns the first match. The result points into the caller's
// table, and null means that no entry has the name.
const sKeyName* FindKeyName(const sKeyName* pTable, uint32_t uCount, const lcStringAlloc& rName)
{
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (rName.EqualsNoCase(lcStringAlloc::FromLiteral(pTable[u].m_pName)))
        {
            return &pTable[u];
        }
    }
    return nullptr;
}

// The reverse search, from value to name. Where several names share a value, the first in the
// table is returned.
const char* FindKeyValueName(const sKeyName* pTable, uint32_t uCount, int32_t iValue)
{
    for (uint32_t u = 0; u < uCount; ++u)
    {
        if (pTable[u].m_iValue == iValue)
        {
            return pTable[u].m_pName;
        }
    }
    return nullptr;
}

// The values index the parallel arrays in ReadBindingValue, so their order has to match the order
// of key, modifier and event there.
enum E_BINDING_FIELD
{
    E_BINDING_FIELD_KEY = 0,
    E_BINDING_FIELD_MODIFIER,
    E_BINDING_FIELD_EVENT
};

// One key of a section turned into its enumeration value; false when the key is missing.
// A value that names nothing gives -1 (the caller drops the section).
bool ReadBindingValue(lcIni& rIni, const char* pSection, E_BINDING_FIELD eField, int32_t& rValue)
{
    // These four arrays run in parallel, indexed by eField: the INI key to look for, the trace
    // format, the name table and its size.
    static const char* const k_apKEYS[3] = {"key", "modifier", "event"};
    static const char* const k_apTRACES[3] = {"section %s key %s", "section %s modif %s",
                                              "section %s input event %s"};
    const sKeyName* const apTables[3] = {k_aKeyNames, k_aKeyModiferNames, k_aInputEventNames};
    const uint32_t auCounts[3] = {k_uKeyNameCount, k_uKeyModiferNameCount, k_uInputEventNameCount};

    // Searches the section that ReadBinding has just selected with FindSection, so the two calls
    // depend on that order.
    if (!rIni.FindKey(k_apKEYS[eField]))
    {
        return false;
    }
    lcStringAlloc sValue(rIni.GetCurrentValue());
    sValue.ToNarrow();
    const char* pText = sValue.GetText();
    // Keeps the text up to the first space or tab, so that "12 abc" is read as "12" and anything
    // written after the value is ignored.
    uint32_t uLength = 0;
    while (pText[uLength] != '\0' && pText[uLength] != ' ' && pText[uLength] != '\t')
    {
        ++uLength;
    }
    sValue.Truncate(uLength);
    // Set before the lookups, so that both returns for an unknown value hand back -1 together with
    // true: the key was there but its value names nothing.
    rValue = -1;
    // A leading digit means a number, which is turned into its name first and then goes through
    // the same name lookup as text. A minus sign is not a digit, so "-1" is looked up as a name.
    if (sValue.GetText()[0] >= '0' && sValue.GetText()[0] <= '9')
    {
        const int32_t iNumber = sValue.ToInt();
        // The enumeration's own range report.
        switch (eField)
        {
        case E_BINDING_FIELD_KEY:
            (void)E_KEYS(iNumber);
            break;
        case E_BINDING_FIELD_MODIFIER:
            (void)E_KEYMODIFER(iNumber);
            break;
        case E_BINDING_FIELD_EVENT:
            (void)E_INPUTEVENT(iNumber);
            break;
        }
        const char* pName = FindKeyValueName(apTables[eField], auCounts[eField], iNumber);
        // A number has to belong to a named entry; one that the table does not list is traced and
        // drops the section.
        if (pName == nullptr)
        {
            LC_TRACE("section %s: %s %d names nothing", pSection, k_apKEYS[eField], iNumber);
            return true;
        }
        LC_TRACE(k_apTRACES[eField], pSection, pName);
        sValue.AssignText(pName);
    }
    const sKeyName* pEntry = FindKeyName(apTables[eField], auCounts[eField], sValue);
    if (pEntry == nullptr)
    {
        LC_TRACE("section %s: unknown %s %s", pSection, k_apKEYS[eField], sValue.GetText());
        return true;
    }
    rValue = pEntry->m_iValue;
    return true;
}
} // namespace

void cInputInterpreter::ClearBindings()
{
    // Visits all 169 * 12 * 19 = 38532 entries, since a new status must not inherit bindings of
    // the previous one.
    for (int32_t& rEntry : m_aiBindings)
    {
        rEntry = k_EVENT_NONE;
    }
}

int32_t cInputInterpreter::GetBinding(int32_t iKey, int32_t iModifier, int32_t iType) const
{
    // The range check has to come before the index is computed: the dimensions are unsigned, so a
    // negative key would turn into a huge index. An input outside the table simply counts as not
    // bound.
    if (iKey < 0 || iKey >= static_cast<int32_t>(k_BINDING_KEYS) || iModifier < 0 ||
        iModifier >= static_cast<int32_t>(k_BINDING_MODIFIERS) || iType < 0 ||
        iType >= static_cast<int32_t>(k_BINDING_TYPES))
    {
        return k_EVENT_NONE;
    }
    // The table is flat, with the event type running fastest: key 2, modifier 1, type 3 lies at 2
    // * 228 + 1 * 19 + 3 = 478. SetBinding has to use the same formula.
    return m_aiBindings[iKey * k_BINDING_MODIFIERS * k_BINDING_TYPES + iModifier * k_BINDING_TYPES +
                        iType];
}

void cInputInterpreter::SetBinding(int32_t iKey, int32_t iModifier, int32_t iType, int32_t iEvent)
{
    // Values from the data bank arrive here unchecked, such as a controller number used as the
    // modifier; 12 or more is traced and dropped instead of landing in another key's entries.
    if (iKey < 0 || iKey >= static_cast<int32_t>(k_BINDING_KEYS) || iModifier < 0 ||
        iModifier >= static_cast<int32_t>(k_BINDING_MODIFIERS) || iType < 0 ||
        iType >= static_cast<int32_t>(k_BINDING_TYPES))
    {
        LC_TRACE("binding %d %d %d outside the table", iKey, iModifier, iType);
        return;
    }
    m_aiBindings[iKey * k_BINDING_MODIFIERS * k_BINDING_TYPES + iModifier * k_BINDING_TYPES +
                 iType] = iEvent;
}

int32_t cInputInterpreter::FindEvent(const sInputEvent& rEvent) const
{
    // An exact match on the modifier wins. Otherwise the modifier-0 binding applies, so a key
    // bound without a modifier still works while one is held, unless that combination has its own
    // event.
    const int32_t iEvent =
        GetBinding(rEvent.m_eKey.Get(), rEvent.m_eModifiers.Get(), rEvent.m_eType.Get());
    if (iEvent != k_EVENT_NONE)
    {
        return iEvent;
    }
    return GetBinding(rEvent.m_eKey.Get(), 0, rEvent.m_eType.Get());
}

// Stores the status and rebuilds the table for it. Statuses 1 and 4 share the off-game file, 2
// takes the editor file, and 3 takes the in-game file with the players' controls on top. An
// unknown status is stored and reported, and the table stays as it was.
void cInputInterpreter::SetGameStatus(int32_t eStatus)
{
    m_eGameStatus = eStatus;
    switch (eStatus)
    {
    case 0:
        ClearBindings();
        break;
    case 1:
    case 4:
        LoadBindings(k_apBINDING_FILES[2]);
        break;
    case 2:
        LoadBindings(k_apBINDING_FILES[0]);
        break;
    case 3:
        LoadBindings(k_apBINDING_FILES[1]);
        // Has to follow LoadBindings, which clears the table. A player's control replaces the
        // file's entry for the same key, modifier and event type, while the file's bindings on
        // other keys stay active. The bases lie four apart, one event per player: for action 0 the
        // second player gets 85 on press and 105 on release.
        ApplyControllerBindings(0, 84, 104);
        ApplyControllerBindings(1, 88, 108);
        ApplyControllerBindings(2, 92, 112);
        ApplyControllerBindings(3, 96, 116);
        // Actions 4 to 8 pass no press base, so they bind their event to the release of the button
        // and leave its press entry untouched.
        ApplyControllerBindings(4, -1, 140);
        ApplyControllerBindings(5, -1, 136);
        ApplyControllerBindings(6, -1, 132);
        ApplyControllerBindings(7, -1, 124);
        ApplyControllerBindings(8, -1, 128);
        break;
    default:
        LC_ERROR("unapropriate status in a game loop");
        break;
    }
}

void cInputInterpreter::LoadBindings(const char* pFile)
{
    // Done before the table changes: a control held down now may have no stop event in the new
    // table, and its release would then no longer end the movement.
    ReleaseAll();
    ClearBindings();
    // The table is already empty here, so without the INI manager no key is bound.
    if (g_pIniManager == nullptr)
    {
        return;
    }
    lcStringAlloc sPath;
    sPath.AssignText(k_pBINDINGS_FOLDER);
    sPath.AppendText(pFile);
    lcIni* pIni = g_pIniManager->Open(sPath);
    if (pIni == nullptr)
    {
        return; // reported when Init opened the files
    }
    for (const sBindingName& rBinding : k_aBINDING_NAMES)
    {
        // The result is ignored on purpose of the loop: a section with a missing key binds
        // nothing, and the sections after it are still read.
        ReadBinding(rBinding.m_pSection, rBinding.m_iEvent, *pIni);
    }
    // Balances the Open above; the interpreter's own hold on the file, taken in Init, is separate
    // and lasts until Close.
    g_pIniManager->Release(pIni);
}

bool cInputInterpreter::ReadBinding(const char* pSection, int32_t iEvent, lcIni& rIni)
{
    // An absent section counts as success, because one list of names serves all three files and
    // each may hold just some of the sections.
    if (!rIni.FindSection(pSection))
    {
        return true;
    }
    int32_t iKey = -1;
    int32_t iModifier = -1;
    int32_t iType = -1;
    // Read in the order key, modifier, event, stopping at the first one that is missing. The
    // values are kept in locals, so an incomplete section leaves the table unchanged.
    if (!ReadBindingValue(rIni, pSection, E_BINDING_FIELD_KEY, iKey) ||
        !ReadBindingValue(rIni, pSection, E_BINDING_FIELD_MODIFIER, iModifier) ||
        !ReadBindingValue(rIni, pSection, E_BINDING_FIELD_EVENT, iType))
    {
        return false;
    }
    // A value that named nothing is still -1 here; the section is then skipped but not reported as
    // incomplete.
    if (iKey >= 0 && iModifier >= 0 && iType >= 0)
    {
        SetBinding(iKey, iModifier, iType, iEvent);
    }
    return true;
}

// Binds one stored control. A stick gets a single analog event, a button or key gets a release
// event and, when there is one, a press event. The modifier tells the devices apart: 0 means the
// keyboard, any other value a pad.
void cInputInterpreter::ApplyControllerBinding(int32_t iKey, int32_t iModifier, int32_t iPressEvent,
                                               int32_t iReleaseEvent, int32_t iAnalogEvent)
{
    // Key 0 marks an action without a control.
    if (iKey == 0)
    {
        return;
    }
    // A stick has no press or release to bind, so an action without an analog event binds nothing
    // to it. The input event type follows the stick, left or right, while the game event is the
    // same for both.
    if (iKey == k_PAD_LEFT_STICK || iKey == k_PAD_RIGHT_STICK)
    {
        if (iAnalogEvent >= 0)
        {
            SetBinding(iKey, iModifier,
                       iKey == k_PAD_LEFT_STICK ? E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT
                                                : E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGRIGHT,
                       iAnalogEvent);
        }
        return;
    }
    int32_t iPressType = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONDOWN;
    int32_t iReleaseType = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP;
    if (iModifier == 0)
    {
        // A keyboard key stored as its key message parameter.
        iKey = lwScanCodeToKey(static_cast<intptr_t>(static_cast<uint32_t>(iKey))).Get();
        // A stored parameter that matches no key is dropped here, before it could bind an entry
        // for the null key.
        if (iKey == E_KEYS::lkNULL)
        {
            return;
        }
        iPressType = E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN;
        iReleaseType = E_INPUTEVENT::E_INPUTEVENT_KEY_UP;
    }
    SetBinding(iKey, iModifier, iReleaseType, iReleaseEvent);
    // Press and release are separate entries in the table, so skipping the press leaves whatever
    // the binding file put there.
    if (iPressEvent >= 0)
    {
        SetBinding(iKey, iModifier, iPressType, iPressEvent);
    }
}

// Binds one action for every local player, from the main and the alternative set of controls.
// Without a data bank, or with an action outside the stored range, the table stays as the file
// left it.
void cInputInterpreter::ApplyControllerBindings(int32_t iAction, int32_t iPressBase,
                                                int32_t iReleaseBase)
{
    cDataBank* pBank = m_pEngines != nullptr ? m_pEngines->GetDataBank() : nullptr;
    if (pBank == nullptr || iAction < 0 || iAction >= static_cast<int32_t>(k_CONTROL_BINDINGS))
    {
        return;
    }
    // Both steering actions pass the same analog event, so a stick stored under either one steers
    // both ways. For the second player, j = 1, that event is 73.
    const bool bSteering = iAction == 2 || iAction == 3;
    const sControlBindings& rBindings = pBank->m_sControlBindings;
    // The alternative set comes second, so it wins where both sets use the same entry; on
    // different keys both stay active.
    for (const sControlBindings::sPlayer* pSet : {rBindings.m_asMain, rBindings.m_asAlt})
    {
        for (int32_t j = 0; j < static_cast<int32_t>(k_MAX_LOCAL_PLAYERS); ++j)
        {
            // The test on the base comes before the player index is added: -1 + 1 would give 0 and
            // -1 + 2 would give 1, which ApplyControllerBinding would take for real press events.
            ApplyControllerBinding(pSet[j].m_aiButton[iAction], pSet[j].m_aiController[iAction],
                                   iPressBase >= 0 ? iPressBase + j : -1, iReleaseBase + j,
                                   bSteering ? k_ANALOG_STEERING_BASE + j : -1);
        }
    }
}
