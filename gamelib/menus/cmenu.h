#pragma once
#include <cstdint>

#include "estrings.h" // E_STRINGS
#include "lcarray.h"  // the widget arrays, held by value

class cClientSim;
class cEngines;
class cOffgame;
class cRequestInbox;
class cServerSim;
class lcStringAlloc;
class lcStringVector;
struct sInputEvent;
struct sMenuState;
typedef sMenuState sMenuDatas;

// Navigation moves of the front end and of the in-game menus.
enum E_MOVES : int32_t
{
    k_MOVE_LEFT = 3,
    k_MOVE_RIGHT = 4,
    k_MOVE_UP = 5,
    k_MOVE_DOWN = 6,
    k_MOVE_SELECT = 8,
    k_MOVE_BACK = 9,
    k_MOVE_VALIDATE = 10,
    k_MOVE_PREVIOUS_PAGE = 15,
    k_MOVE_NEXT_PAGE = 16,
};

enum E_BUTTON_STATUS : int32_t
{
    E_BUTTON_HIDDEN = 0,
    E_BUTTON_DISABLED = 1,
    E_BUTTON_ENABLED = 2,
    E_BUTTON_HIGHLIGHTED = 3,
};

enum E_TEXT_ALIGN : uint32_t
{
    E_TEXT_ALIGN_LEFT = 0,
    E_TEXT_ALIGN_CENTER = 1,
    E_TEXT_ALIGN_RIGHT = 2,
};

// The 20-byte payload of a pointer request: x, client height minus y, width, height, released
// buttons (bit 0 the left one).
struct sMenuPointer
{
    int32_t m_aiWords[5] = {0, 0, 0, 0, 0};
};

struct P2d
{
    int32_t x = 0;
    int32_t y = 0;
};

struct sMenuButton
{
    uint32_t m_uOff = 0;       // picture while disabled or without an on picture
    uint32_t m_uOn = 0;        // picture while enabled, 0 none
    uint32_t m_uHighlight = 0; // overlay while highlighted, 0 none
    uint32_t m_uCaption = 0;   // caption text, always allocated
    int32_t m_iValue = 0;
    uint8_t m_bVisible = 1;
    uint8_t m_bEnabled = 1;
    uint8_t m_bHighlighted = 0;
};

// The records below live in byte-moved arrays: each owns a raw block of element ids (as many as
// its text has lines or its picker values), freed when the menu clears its texts or pickers.
struct sMenuText
{
    uint32_t* m_auLines = nullptr; // owned block of m_uLineCount ids
    uint32_t m_uLineCount = 0;
    uint32_t m_uBackgroundID = 0;
    uint8_t m_bVisible = 0;
    uint32_t m_eAlign = 0;
};

struct sMenuScroller
{
    uint32_t m_uLeft = 0;  // button indexes
    uint32_t m_uRight = 0;
    uint32_t m_uFrame = 0;
    int32_t m_iValue = 0; // index of the shown value
    uint32_t* m_auValues = nullptr; // owned block of m_uValueCount ids
    uint32_t m_uValueCount = 0;
    uint8_t m_bShown = 0;
    uint8_t m_bArrowless = 0;
    uint8_t m_bPictures = 0; // the values are pictures, not texts
};

struct sMenuCheckbox
{
    uint32_t m_uButton = 0;
    uint32_t m_uMark = 0;
    uint8_t m_bVisible = 1;
    uint8_t m_bTicked = 0;
    uint32_t m_uLabel = 0;
};

struct sMenuSlider
{
    uint32_t m_uBar = 0; // button index
    uint32_t m_uKnob = 0;
    float m_fValue = 0.0f;
    uint8_t m_bVisible = 1;
};

// What the menus reach: set by the front ends when they start (MenuSetGlobals).
struct sMenuGlobals
{
    cEngines* m_pEngines = nullptr;
    cOffgame* m_pOffgame = nullptr;
    cRequestInbox* m_pRequestInbox = nullptr;
    cServerSim* m_pServerSim = nullptr;
    cClientSim* m_pClientSim = nullptr;
    int32_t m_iWrapWidth = 23; // characters per wrapped line
};
extern sMenuGlobals g_sMenuGlobals;

// Stores the pointers for the menus, publishes the engines as g_pEngines and takes the line-wrap
// width of the chosen language.
void MenuSetGlobals(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
                    cServerSim* pServerSim, cClientSim* pClientSim);

// The base of every menu screen: its widgets (buttons, texts, pickers, check boxes, sliders and
// a background), built in a 1024 x 768 frame and rescaled to the window, one highlighted
// button moved by navigation and the pointer, and the drawing of all of them in the
// full-screen view. Every widget is a HUD element of the engines facade. A screen is closed
// (its widgets destroyed) before it is opened again or destroyed. Main thread only.
class cMenu
{
public:
    static constexpr int32_t k_REFERENCE_WIDTH = 1024;
    static constexpr int32_t k_REFERENCE_HEIGHT = 768;
    static constexpr uint32_t k_DRAW_VIEW = 4;

    cMenu() = default;
    cMenu(const cMenu&) = delete;
    cMenu& operator=(const cMenu&) = delete;
    virtual ~cMenu();

    virtual void Open(sMenuDatas* pState) = 0;
    virtual void OnMove(int32_t eMove, int32_t iPlayer, sMenuDatas* pState) = 0;
    virtual void OnChar(const sInputEvent* pEvent, sMenuDatas* pState);
    virtual void OnPointer(const sMenuPointer* pPointer, sMenuDatas* pState);
    virtual void Render(sMenuDatas* pState);
    virtual void Close();
    virtual void OnShow(sMenuDatas* pState);

    // Widget builders; the results index the widget's own array.
    uint32_t SFLB__CreateButtonT(const char* pOff, const char* pOn, const char* pHighlight,
                                 const lcStringAlloc& rCaption, P2d tPos, int32_t iValue,
                                 int32_t eStyle);
    uint32_t SFLB__CreateButtonContinue(const char* pOff, const char* pOn, P2d tPos,
                                        int32_t iValue);
    uint32_t SFLB__CreateButtonIngame(E_STRINGS eCaption, P2d tPos, int32_t iValue,
                                      bool bKeepVariant);
    uint32_t SFLB__CreateButtonArcade(const char* pOff, const char* pOn, E_STRINGS eCaption,
                                      P2d tPos, int32_t iValue, int32_t eStyle,
                                      int32_t iFieldWidth, int32_t iOnOffsetX);
    void SFLB__ClearButtons();
    void SFLB__ButtonRefreshScales();
    uint32_t SFLB__CreateTitleT(const lcStringAlloc& rText, P2d tPos, bool bVisible);
    uint32_t SFLB__CreateButtonTextT(const lcStringAlloc& rText, P2d tPos, bool bVisible);
    uint32_t SFLB__CreateSubTitleT(const lcStringAlloc& rText, P2d tPos, bool bVisible);
    uint32_t SFLB__CreateDescriptionT(const lcStringAlloc& rText, P2d tPos, bool bWordWrap,
                                      bool bVisible, int32_t eStyle, uint32_t eAlign);
    uint32_t SFLB__CreateLabelT(const lcStringAlloc& rText, const char* pBackground, P2d tPos,
                                bool bVisible, uint32_t uLayer, int32_t ePlacement,
                                int32_t eStyle, bool bWordWrap);
    uint32_t SFLB__CreateLabelMedal(const lcStringAlloc& rText, const char* pMedal, P2d tPos,
                                    bool bVisible);
    void SFLB__TextClear();
    void SFLB__TextRefreshScale(uint32_t uText);
    uint32_t SFLB__CreateScrollerT(const char* pFrame, const char* pLeft, const char* pLeftOn,
                                   int32_t iLeftValue, const char* pRight, const char* pRightOn,
                                   int32_t iRightValue, const lcStringAlloc& rValues, P2d tPos,
                                   bool bShown, bool bArrowless);
    // The values text given by its string id.
    uint32_t SFLB__CreateScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                                  int32_t iLeftValue, const char* pRight, const char* pRightOn,
                                  int32_t iRightValue, E_STRINGS eValues, P2d tPos, bool bShown,
                                  bool bArrowless)
    {
        return BuildScroller(pFrame, pLeft, pLeftOn, iLeftValue, pRight, pRightOn, iRightValue,
                             eValues, tPos, bShown, bArrowless);
    }
    uint32_t SFLB__CreatePictScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                                      int32_t iLeftValue, const char* pRight,
                                      const char* pRightOn, int32_t iRightValue,
                                      const lcStringAlloc& rPictures, P2d tPos, bool bShown);
    int32_t SFLB__ScrollerNext(uint32_t uScroller, int32_t eMove);
    void SFLB__ScrollerSetStatus(uint32_t uScroller, int32_t eStatus);
    // Arrowless pickers (pads) carry their state on the frame; with arrows, on the arrows.
    void SFLB__ScrollerSetX(uint32_t uScroller, bool bArrowless);
    // Moves the frame to tPos, the arrows beside it as a text picker's and every value to tPos.
    void SFLB__ScrollerSetPosition(uint32_t uScroller, P2d tPos);
    void SFLB__ScrollerClear();
    void SFLB__ScrollerRefreshScales();
    uint32_t SFLB__CreateCheckboxT(const char* pBox, const char* pBoxOn, const char* pMark,
                                   const lcStringAlloc& rLabel, P2d tPos, int32_t iValue);
    void SFLB__CheckboxClose();
    void SFLB__CheckboxRefreshScales();
    uint32_t SFLB__CreateSlider(const char* pBar, const char* pBarOn, const char* pKnob, P2d tPos,
                                int32_t iValue);
    void SFLB__SliderClose();
    void SFLB__SliderRefreshScales();
    void SFLB__CloseAll();

    void CreateBackground(const char* pPicture);
    uint32_t CreateButton(const char* pSprite, const char* pHighlight, E_STRINGS eCaption, P2d tPos,
                          int32_t iValue, int32_t eStyle);
    uint32_t CreateTitle(E_STRINGS eText, P2d tPos);
    uint32_t CreateSubTitle(E_STRINGS eText, P2d tPos, bool bVisible);
    uint32_t CreateDescription(E_STRINGS eText, P2d tPos, bool bWordWrap, bool bVisible,
                               int32_t eStyle, uint32_t eAlign);
    // A label in text style 0, without word wrap.
    uint32_t CreateLabel(E_STRINGS eText, const char* pBackground, P2d tPos, bool bVisible,
                         uint32_t uLayer, int32_t ePlacement);
    uint32_t BuildScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                           int32_t iLeftValue, const char* pRight, const char* pRightOn,
                           int32_t iRightValue, E_STRINGS eValues, P2d tPos, bool bShown,
                           bool bArrowless);
    uint32_t BuildPictScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                               int32_t iLeftValue, const char* pRight, const char* pRightOn,
                               int32_t iRightValue, const char* pPictures, P2d tPos, bool bShown);
    void TextSetVisible(uint32_t uText, bool bVisible);
    void TextUpdate(uint32_t uText, const lcStringAlloc& rText);
    // Rebuilds a text's lines (any count) in the plain description font at a new position; its
    // alignment and visible flag stay.
    void TextReplaceT(uint32_t uText, const lcStringAlloc& rText, P2d tPos, bool bWordWrap);
    void TextReplace(uint32_t uText, E_STRINGS eText, P2d tPos, bool bWordWrap);
    void ButtonSetText(uint32_t uButton, const lcStringAlloc& rText);
    void ButtonSetPosition(uint32_t uButton, int32_t iX, int32_t iY);
    int32_t ButtonGetStatus(uint32_t uButton) const;
    void ButtonSetStatus(uint32_t uButton, int32_t eStatus);
    // The highlighted button's value, or a value waiting for validation (SetPendingValue);
    // -1 for none.
    int32_t GetHighlightedValue() const;
    // A value that no button carries, validated as if its button were highlighted; any new
    // highlight drops it.
    void SetPendingValue(int32_t iValue) { m_iPendingValue = iValue; }
    uint32_t HighlightButtonByValue(int32_t iValue);
    int32_t MoveHighlight(int32_t eMove, bool bEnabledOnly);
    bool MoveHighlight2D(int32_t eMove);
    void HitTestButtons(const sMenuPointer* pPointer, sMenuDatas* pState);
    int32_t ScrollerGetValue(uint32_t uScroller) const;
    void ScrollerSetValue(uint32_t uScroller, int32_t iValue);
    // A text scroller at tPos shows its values clear of the box's rim, their line centred in the
    // box's height.
    void CentreScrollerValues(uint32_t uScroller, P2d tPos);
    bool CheckboxToggle(uint32_t uCheckbox);
    bool CheckboxGetState(uint32_t uCheckbox) const;
    float SliderGetValue(uint32_t uSlider) const;
    // Where the last pointer hit lies inside the highlighted button's picture, as fractions of
    // its scaled width and height (0 without a highlight or a picture).
    void PointerPositionInHighlight(float& rX, float& rY) const;
    void SliderSetValue(uint32_t uSlider, float fValue);
    static uint32_t SplitLines(const lcStringAlloc& rText, lcStringVector& rLines);
    // The scale rule: rectangles are {bottom, top, left, right}; the old one is not used.
    void RefreshScales(const int32_t aiOld[4], const int32_t aiNew[4]);
    void DrawWidgets();
    // Shows a text (a "Waiting for Network" subtitle) in a frame of its own, drawn and presented
    // at once: the blocking call that follows shows it.
    void ShowWaiting(uint32_t uText, bool bShow);

    // True when the last interpreted input came from a game pad (modifier 8 to 11).
    static bool IsPadInUse();
    static void GetString(E_STRINGS eId, lcStringAlloc& rOut); // loaded or built-in text

    // ---- The challenge screens (world map, battles, arcade).
    // The page a chosen game goes to: the waiting room (solo, Adventure or hosted) when the front
    // end has one, else the game itself; the game's championship flag is set for Adventure.
    static void GoToGameStart(sMenuDatas* pState);
    // Back to whoever opened the screen: the main menu for waiting-room status 0 (and 1 when
    // bAdventure), the online selection for a hosted game, whose session becomes solo again.
    // False, with the next page unchanged, for any other status.
    static bool GoBackToCaller(sMenuDatas* pState, bool bAdventure);
    // The game parameters take local player 0's difficulty and are posted.
    static void PostFirstPlayerDifficulty();
    // The challenge (and its name) becomes the game's, the one held so far the menu state's
    // previous challenge; the parameters are posted.
    static void PostChallenge(sMenuDatas* pState, int32_t eChallenge);

    // The front-end sounds: 1 validate, 2 roll, 3 no roll, 4 change line.
    static void PlaySound(uint32_t uSound);
    static void SetSounds(const uint32_t auSounds[5]);

    int32_t GetHighlight() const { return m_iHighlight; }
    uint32_t GetButtonCount() const { return m_asButtons.GetSize(); }
    const sMenuButton& GetButton(uint32_t u) const { return m_asButtons[u]; }
    uint32_t GetTextCount() const { return m_asTexts.GetSize(); }
    const sMenuText& GetText(uint32_t u) const { return m_asTexts[u]; }
    uint32_t GetScrollerCount() const { return m_asScrollers.GetSize(); }
    const sMenuScroller& GetScroller(uint32_t u) const { return m_asScrollers[u]; }
    uint32_t GetBackground() const { return m_uBackgroundID; }
    float GetScaleX() const { return m_afScale[0]; }
    float GetScaleY() const { return m_afScale[1]; }

protected:
    // HUD elements of the engines facade (nothing without engines).
    static uint32_t NewSprite(const char* pName, int32_t iAlignX, int32_t iAlignY, int32_t iLayer,
                              bool bScaled, int32_t iX, int32_t iY);
    static uint32_t NewText(const char* pFont, float fA, float fB, const uint32_t* pColor,
                            const lcStringAlloc& rText, int32_t iAlignX, int32_t iAlignY,
                            int32_t iLayer, bool bScaled, int32_t iX, int32_t iY);
    static void DestroyElement(uint32_t uID);
    static void ElementSize(uint32_t uID, int32_t& rW, int32_t& rH);
    static void ElementPosition(uint32_t uID, int32_t& rX, int32_t& rY);
    static void SetElementPosition(uint32_t uID, int32_t iX, int32_t iY);
    void SetElementScale(uint32_t uID) const;
    static void Draw(uint32_t uID);
    void TakeHighlight(uint32_t uButton);
    void DropHighlightOf(uint32_t uButton);
    uint32_t AddText(const lcStringVector& rLines, bool bVisible, const char* pFont, float fA,
                     float fB, const uint32_t* pColor, int32_t iAlignX, int32_t iAlignY,
                     int32_t iLayer, bool bScaled, P2d tPos, int32_t eLinePlacement);
    uint32_t AddScroller(const char* pFrame, const char* pLeft, const char* pLeftOn,
                         int32_t iLeftValue, const char* pRight, const char* pRightOn,
                         int32_t iRightValue, const lcStringAlloc& rValues, P2d tPos, bool bShown,
                         bool bArrowless, bool bPictures);
    void ArrowPositions(const sMenuScroller& rScroller, P2d tPos, P2d& rLeft, P2d& rRight) const;

    sMenuPointer m_sLastPointer;
    float m_afScale[2] = {1.0f, 1.0f};
    float m_afHUDScale[2] = {0.0f, 0.0f};
    lcArray<sMenuButton> m_asButtons;
    int32_t m_iHighlight = -1;
    int32_t m_iPendingValue = -1;
    uint32_t m_uBackgroundID = 0;
    lcArray<sMenuText> m_asTexts;
    lcArray<sMenuScroller> m_asScrollers;
    lcArray<sMenuCheckbox> m_asCheckboxes;
    lcArray<sMenuSlider> m_asSliders;
};
