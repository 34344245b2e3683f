#pragma once
// Input enumerations of the Windows layer and the 20-byte input event every key, mouse and
// pad input reaches the game as. The name tables are read by the binding-file reader.
#include <cstdint>

// Range-checked enumeration value: a value at or above iFirstRefused is reported
// ("%d is not a valid enum", channel ERROR) and stored all the same.
template <int32_t iFirstRefused>
class lwEnumValue
{
public:
    lwEnumValue() = default;
    lwEnumValue(int32_t iValue);
    operator int32_t() const { return m_iValue; }
    int32_t Get() const { return m_iValue; }

private:
    int32_t m_iValue = 0;
};

void lwReportInvalidEnum(int32_t iValue);

template <int32_t iFirstRefused>
lwEnumValue<iFirstRefused>::lwEnumValue(int32_t iValue) : m_iValue(iValue)
{
    if (iValue >= iFirstRefused)
        lwReportInvalidEnum(iValue);
}

class E_INPUTEVENT : public lwEnumValue<20>
{
public:
    using lwEnumValue::lwEnumValue;
    // 12, 14, 17 and 18 are named for the binding files; no event of those types is made.
    enum : int32_t
    {
        E_INPUTEVENT_NONE = 0,
        E_INPUTEVENT_MOUSE_MOVE = 1,
        E_INPUTEVENT_MOUSE_WHEELMOVE = 2,
        E_INPUTEVENT_MOUSE_BUTTONDOWN = 3,
        E_INPUTEVENT_MOUSE_BUTTONUP = 4,
        E_INPUTEVENT_MOUSE_DOUBLE_CLICK = 5,
        E_INPUTEVENT_KEY_DOWN = 6,
        E_INPUTEVENT_KEY_UP = 7,
        E_INPUTEVENT_CHAR = 8,
        E_INPUTEVENT_PAD_BUTTONDOWN = 9,
        E_INPUTEVENT_PAD_BUTTONUP = 10,
        E_INPUTEVENT_PAD_ANALOGLEFT = 11,
        E_INPUTEVENT_PAD_ANALOGLEFTRESET = 12,
        E_INPUTEVENT_PAD_ANALOGRIGHT = 13,
        E_INPUTEVENT_PAD_ANALOGRIGHTRESET = 14,
        E_INPUTEVENT_PAD_TRIGGERLEFT = 15,
        E_INPUTEVENT_PAD_TRIGGERRIGHT = 16,
        E_INPUTEVENT_PAD_REMOVED = 17,
        E_INPUTEVENT_PAD_PLUGGED = 18,
        E_INPUTEVENT_MAX = 19
    };
};

// Modifiers add up: Shift 1 + Ctrl 2 + Alt 4; pad events carry 8 + pad index instead.
class E_KEYMODIFER : public lwEnumValue<13>
{
public:
    using lwEnumValue::lwEnumValue;
    enum : int32_t
    {
        E_KEYMODIFER_NONE = 0,
        E_KEYMODIFER_SHIFT = 1,
        E_KEYMODIFER_CTRL = 2,
        E_KEYMODIFER_ALT = 4,
        E_KEYMODIFER_PAD_START = 8,
        E_KEYMODIFER_PAD1 = 8,
        E_KEYMODIFER_PAD2 = 9,
        E_KEYMODIFER_PAD3 = 10,
        E_KEYMODIFER_PAD4 = 11,
        E_KEYMODIFER_MAX = 12
    };
};

// Keyboard 1-144, mouse 145-148, pads 149-168.
class E_KEYS : public lwEnumValue<170>
{
public:
    using lwEnumValue::lwEnumValue;
    enum : int32_t
    {
        lkNULL = 0,
        lkESC = 1,
        lkF1 = 2,
        lkF2 = 3,
        lkF3 = 4,
        lkF4 = 5,
        lkF5 = 6,
        lkF6 = 7,
        lkF7 = 8,
        lkF8 = 9,
        lkF9 = 10,
        lkF10 = 11,
        lkF11 = 12,
        lkF12 = 13,
        lkTILD = 14,
        lk1 = 15,
        lk2 = 16,
        lk3 = 17,
        lk4 = 18,
        lk5 = 19,
        lk6 = 20,
        lk7 = 21,
        lk8 = 22,
        lk9 = 23,
        lk0 = 24,
        lkMINUS = 25,
        lkEQUALS = 26,
        lkBACKSP = 27,
        lkTAB = 28,
        lkQ = 29,
        lkW = 30,
        lkE = 31,
        lkR = 32,
        lkT = 33,
        lkY = 34,
        lkU = 35,
        lkI = 36,
        lkO = 37,
        lkP = 38,
        lkLBRACKET = 39,
        lkRBRACKET = 40,
        lkENTER = 41,
        lkCAPSLK = 42,
        lkA = 43,
        lkS = 44,
        lkD = 45,
        lkF = 46,
        lkG = 47,
        lkH = 48,
        lkJ = 49,
        lkK = 50,
        lkL = 51,
        lkSEMICOLON = 52,
        lkAPOSTROPHE = 53,
        lkGRAVE = 54,
        lkLSHIFT = 55,
        lkBACKSLASH = 56,
        lkZ = 57,
        lkX = 58,
        lkC = 59,
        lkV = 60,
        lkB = 61,
        lkN = 62,
        lkM = 63,
        lkCOMMA = 64,
        lkPERIOD = 65,
        lkSLASH = 66,
        lkRSHIFT = 67,
        lkLCTRL = 68,
        lkLWIN = 69,
        lkLALT = 70,
        lkSPACE = 71,
        lkRALT = 72,
        lkRWIN = 73,
        lkWINMENU = 74,
        lkRCTRL = 75,
        lkSYSTEM = 76,
        lkSTOPSCROLL = 77,
        lkPAUSE = 78,
        lkINS = 79,
        lkHOME = 80,
        lkPGUP = 81,
        lkDEL = 82,
        lkEND = 83,
        lkPGDN = 84,
        lkUP = 85,
        lkDOWN = 86,
        lkLEFT = 87,
        lkRIGHT = 88,
        lkPADNUMLOCK = 89,
        lkPADDIVIDE = 90,
        lkPADTIMES = 91,
        lkPADMINUS = 92,
        lkPADHOME = 93,
        lkPADUP = 94,
        lkPADPGUP = 95,
        lkPADPLUS = 96,
        lkPADLEFT = 97,
        lkPAD5 = 98,
        lkPADRIGHT = 99,
        lkPADEND = 100,
        lkPADDOWN = 101,
        lkPADPGDN = 102,
        lkPADENTER = 103,
        lkPADINS = 104,
        lkPADDEL = 105,
        lkOEM102 = 106,
        lkF13 = 107,
        lkF14 = 108,
        lkF15 = 109,
        lkKANA = 110,
        lkABNT_C1 = 111,
        lkCONVERT = 112,
        lkNOCONVERT = 113,
        lkYEN = 114,
        lkABNT_C2 = 115,
        lkNUMPADEQUALS = 116,
        lkPREVTRACK = 117,
        lkAT = 118,
        lkCOLON = 119,
        lkUNDERLINE = 120,
        lkKANJI = 121,
        lkSTOP = 122,
        lkAX = 123,
        lkUNLABELED = 124,
        lkNEXTTRACK = 125,
        lkMUTE = 126,
        lkCALCULATOR = 127,
        lkPLAYPAUSE = 128,
        lkMEDIASTOP = 129,
        lkVOLUMEDOWN = 130,
        lkVOLUMEUP = 131,
        lkWEBHOME = 132,
        lkWEBSEARCH = 133,
        lkWEBFAVORITES = 134,
        lkWEBREFRESH = 135,
        lkWEBSTOP = 136,
        lkWEBFORWARD = 137,
        lkWEBBACK = 138,
        lkMYCOMPUTER = 139,
        lkMAIL = 140,
        lkMEDIASELECT = 141,
        lkPOWER = 142,
        lkSLEEP = 143,
        lkWAKE = 144,
        lkMOUSE_LEFTBUTTON = 145,
        lkMOUSE_RIGHTBUTTON = 146,
        lkMOUSE_MIDDLEBUTTON = 147,
        lkMOUSE_WHEEL = 148,
        lkPAD_LEFT = 149,
        lkPAD_FIRST = 149,
        lkPAD_RIGHT = 150,
        lkPAD_UP = 151,
        lkPAD_DOWN = 152,
        lkPAD_BACK = 153,
        lkPAD_SELECT = 153,
        lkPAD_START = 154,
        lkPAD_A = 155,
        lkPAD_CROSS = 155,
        lkPAD_B = 156,
        lkPAD_CIRCLE = 156,
        lkPAD_X = 157,
        lkPAD_SQUARE = 157,
        lkPAD_Y = 158,
        lkPAD_TRIANGLE = 158,
        lkPAD_L1 = 159,
        lkPAD_R1 = 160,
        lkPAD_L2 = 161,
        lkPAD_R2 = 162,
        lkPAD_LEFTANALOGBUTTON = 163,
        lkPAD_RIGHTANALOGBUTTON = 164,
        lkPAD_LEFTANALOGUP = 165,
        lkPAD_LEFTANALOGDOWN = 166,
        lkPAD_LEFTANALOGLEFT = 167,
        lkPAD_LEFTANALOGRIGHT = 168,        lkMAX = 169
    };
};

// One input: a new event is all zero. Value and y by type: mouse events the packed
// positions ((render width << 16) + x, (render height << 16) + y), the wheel 1 forward / 0
// back, keys the message's lParam and virtual key, characters the code, pad triggers now and
// before, pad sticks x and y scaled to -50..49.
struct sInputEvent
{
    E_INPUTEVENT m_eType;
    E_KEYS m_eKey;
    E_KEYMODIFER m_eModifiers;
    int32_t m_iValue = 0;
    int32_t m_iY = 0;
};
static_assert(sizeof(sInputEvent) == 20, "sInputEvent is 20 bytes");

// Name table entry {value, 0, name}; several names may share a value (aliases follow the name
// they double). Every table ends with {one past the range, 0, "The end"}.
struct sKeyName
{
    int32_t m_iValue;
    int32_t m_iExtra;
    const char* m_pName;
};

extern const sKeyName k_aKeyNames[];            // 175 names, then {170, 0, "The end"}
extern const uint32_t k_uKeyNameCount;
extern const sKeyName k_aKeyModiferNames[];     // then {13, 0, "The end"}
extern const uint32_t k_uKeyModiferNameCount;
extern const sKeyName k_aInputEventNames[];     // values 1 to 18, then {20, 0, "The end"}
extern const uint32_t k_uInputEventNameCount;

// Scan-code table: a key message's lParam (scan code in bits 16-23, extended in bit 24) to
// its key. The index is the scan code, plus 0x80 when extended; an index beyond the 256
// entries (a damaged stored value) gives lkNULL.
E_KEYS lwScanCodeToKey(intptr_t iLParam);
// The table is built at compile time; kept so that the program entry can call it first.
void lwInitScanCodeTable();
