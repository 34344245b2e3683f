#pragma once

// What the whole-program tests need to play the program in their own process under Xvfb: the
// per-user folder of a run, one played run at a time on the machine, the program's reports, its
// window (focus, SDL keys, xdotool clicks, the size the X server gives it), the front end's page
// and highlight, screenshots compared with their references, and a walk of steps driven frame
// by frame through the restart loop's hooks.
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <filesystem>
#include <sys/types.h>
#include <functional>
#include <string>
#include <vector>

class cClientSim;
class cMenu;
class cOffgamePC;
class cVelkorGamePC;
struct sRunHooks;

namespace played
{
// ---- The run.

// The one message box a whole-program test expects (QUORVEL_MSGBOX_EXPECT): a program of another
// test or of a person on the machine may hold the single-instance mutex; OK runs this one beside.
constexpr const char* k_SECOND_INSTANCE = "Quorvel is already running";
constexpr const char* k_SECOND_INSTANCE_BOX = "ok:Quorvel is already running";

// Builds the sample data in the current folder (fails the test when it cannot), points the
// per-user folder at sUser and makes any message box but k_SECOND_INSTANCE_BOX fail the test.
// With a size, the run's "Options.ini" is the default one with that window size.
void PrepareRun(const std::filesystem::path& sUser, int32_t iWidth = 0, int32_t iHeight = 0);
// For a game of two processes, each on its display of its own: the sample data in the working
// folder, Xvfb and xdotool at hand, and a free UDP port for the host.
void PrepareNetworkRun(uint16_t& rPort);
std::filesystem::path SettingsFolder(const std::filesystem::path& sUser);
std::string ReadFile(const std::filesystem::path& sPath);

struct sReports;

// The restart loop with these hooks, alone on the machine: played runs share the display's
// keyboard focus. The ERROR and ASSERT reports of every pass go to pReports (null: the harness's
// own record), or to the record the hooks name with RecordReports; any of them that the record's
// m_aExpected does not name fails the test.
int32_t RunAlone(const char* pCommandLine, const sRunHooks& rHooks, sReports* pReports = nullptr);

// ---- Reports.

struct sReports
{
    std::vector<std::string> m_aAsserts; // "file: message"
    std::vector<std::string> m_aErrors;
    std::vector<std::string> m_aExpected; // substrings of the reports the test provokes on purpose
};
// Sends the assert and error channels of the running pass to rReports (call it from the pass
// start hook: every pass has channels of its own); null stops recording.
void RecordReports(sReports* pReports);
// The reports that no m_aExpected entry names, "ASSERT file: message" or "ERROR file: message"
// one a line; "" when none. A machine without an audio device plays without sound, which the
// sound engine reports: that report is expected in every run.
std::string UnexpectedReports(const sReports& rReports);
// The errors but the one a machine without an audio device reports, one a line.
std::string ErrorsBesidesSound(const sReports& rReports);

// ---- The window and its input.

std::string WindowId(cVelkorGamePC& rApp); // the X11 window, as xdotool names it
// The program reads keys only while its window has the focus: on the shared display it is
// given the focus as a window manager would.
void Focus(cVelkorGamePC& rApp);
// A key as the keyboard sends it to the window, through SDL's own queue.
void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown);
void Tap(cVelkorGamePC& rApp, SDL_Scancode eCode); // pressed and released: menus act on release
// A left click at a point of the window, through the X server.
void ClickAt(cVelkorGamePC& rApp, int32_t iX, int32_t iY);
// The size of the program's window as the X server has it; false when it cannot be read.
bool XWindowSize(cVelkorGamePC& rApp, int32_t& rWidth, int32_t& rHeight);

// ---- The front end.

cOffgamePC* FrontEnd(cVelkorGamePC& rApp);
int32_t Page(cVelkorGamePC& rApp);        // -1 when no front end runs
int32_t Highlighted(cVelkorGamePC& rApp); // -2 when no page shows
cMenu* PageIf(cVelkorGamePC& rApp, int32_t iPage); // the current page when it is iPage
// The middle of a shown button of value iValue on page iPage as last drawn; false when none.
bool ButtonMiddle(cVelkorGamePC& rApp, int32_t iPage, int32_t iValue, int32_t& rX, int32_t& rY);

// ---- Screenshots.

// The newest picture the screenshot key wrote in the per-user folder below sUser (each shot is a
// dated, numbered file of its own); an empty path while there is none.
std::filesystem::path ShotFile(const std::filesystem::path& sUser);
// A windowed shot has the screen's size: the uWidth x uHeight window stretched over it. Brought
// back to the window's size (nearest pixel), in blocks of uBlock x uBlock against
// tests/gamepc/reference/<sReference>.png: "" when no block differs by more than uLevels per
// channel on more than dShare of the blocks (or the reference was rewritten), else why.
std::string CompareShot(const std::filesystem::path& sShot, const std::string& sReference,
                        uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, double dShare,
                        uint32_t uBlock = 4);
// A rectangle of a shot, in the shot's pixels (right and bottom excluded).
struct sShotRect
{
    int32_t m_iLeft = 0, m_iTop = 0, m_iRight = 0, m_iBottom = 0;
};
// The rectangle where a HUD element was last drawn, grown by iMargin pixels on each side; an
// empty one when the element does not exist.
sShotRect ElementRect(cVelkorGamePC& rApp, uint32_t uHUDID, int32_t iMargin = 0);
// The rectangles of the values the shown pickers of a page show (a picture picker's picture
// among them), iMargin wider.
std::vector<sShotRect> PickerValueRects(cVelkorGamePC& rApp, const cMenu& rPage, int32_t iMargin);
// The contrast ratio (relative luminances, (lighter + 0.05) / (darker + 0.05)) of what is drawn
// in a rectangle of a shot against what lies behind it: the background is the rectangle's most
// frequent colour, the text the pixel that differs most from it in luminance. 0 when the shot
// cannot be read or the rectangle is empty. The rectangle is in the window's pixels, the
// uWidth x uHeight window stretched over the shot (0, 0: the shot's own size).
double ContrastInRect(const std::filesystem::path& sShot, const sShotRect& rRect,
                      uint32_t uWidth = 0, uint32_t uHeight = 0);

// ---- Texts against what lies behind them.

// A text the last overlay pass drew: where, in the window's pixels, and what.
struct sDrawnText
{
    sShotRect m_tRect;
    std::string m_sText;
};
// From now on each overlay pass lists the texts it draws (false: no more).
void RecordTexts(cVelkorGamePC& rApp, bool bOn);
std::vector<sDrawnText> DrawnTexts(cVelkorGamePC& rApp);
// The overlay pass leaves every text out, so that a shot shows what lies behind them (false:
// the texts are drawn again).
void HideTexts(cVelkorGamePC& rApp, bool bHide);
// How a text reads against what lies behind it, from a shot with the texts and one of the same
// frame without them (same size): its glyph pixels are those that differ between the two shots;
// its colour is that of the glyph pixel that differs most; each glyph pixel drawn near that colour
// is weighed against the pixel behind it (the contrast ratio of relative luminances,
// (lighter + 0.05) / (darker + 0.05)), and the text's ratio is the 5th percentile of those, so
// that a light patch behind part of it counts. 0 when the text left no pixel.
double TextContrast(const std::filesystem::path& sWith, const std::filesystem::path& sWithout,
                    const sShotRect& rRect);

// ---- A walk.

using tCheck = std::function<bool(cVelkorGamePC&)>;
using tAction = std::function<void(cVelkorGamePC&)>;

// The front end shows page iPage (with iValue highlighted, unless it is -2).
tCheck OnPage(int32_t iPage, int32_t iValue = -2);
// A click on the button of value iValue of page iPage; the pointer then rests off the window.
tAction ClickButton(int32_t iPage, int32_t iValue);
// The text as the keyboard sends it: one text event a character.
void TypeText(cVelkorGamePC& rApp, const std::string& sText);
// The program's client simulation.
cClientSim* Client(cVelkorGamePC& rApp);

// One step: until its condition holds, its key is tapped and its action done again every
// cWalk::k_REPEAT_FRAMES (what the program missed is simply done again); once it holds, its
// shot (if named) is taken after the screen has settled and kept as <user>/<name>.bmp.
struct sStep
{
    std::string m_sName;
    tCheck m_fnDone;
    SDL_Scancode m_eKey = SDL_SCANCODE_UNKNOWN;
    tAction m_fnAct;
    std::string m_sShot;
};

// The steps in order across the passes of the restart loop; after the last one Alt+F4 ends the
// program. A step still waiting after the walk's frame budget ends the run with quit code 3.
class cWalk
{
public:
    static constexpr uint32_t k_REPEAT_FRAMES = 20;
    static constexpr uint32_t k_SETTLE_FRAMES = 10; // frames a screen shows before its shot

    cWalk(std::filesystem::path sUser, uint32_t uMaxFrames);
    void Add(sStep tStep) { m_aSteps.push_back(std::move(tStep)); }
    // A step that does its action once and is then done.
    void AddOnce(std::string sName, tAction fnAct, std::string sShot = "");
    // A report the walk provokes on purpose (a substring of "file: message"); any other ERROR or
    // ASSERT report fails the test.
    void ExpectReport(std::string sText) { m_tReports.m_aExpected.push_back(std::move(sText)); }
    int32_t Play(const char* pCommandLine = "");
    // The same without the machine-wide lock: for a run on a display of its own.
    int32_t PlayOnOwnDisplay(const char* pCommandLine = "");

    const std::string& GetStuck() const { return m_sStuck; } // "" when every step was done
    uint32_t GetPasses() const { return m_uPasses; }
    uint32_t GetFramesInStep() const { return m_uTicks - m_uStepTick; }
    const std::vector<std::string>& GetShots() const { return m_aShots; }
    const sReports& GetReports() const { return m_tReports; }
    std::filesystem::path GetShot(const std::string& sName) const;

private:
    static void OnPassStarted(void* pContext);
    static void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext);
    void Frame(cVelkorGamePC& rApp, uint32_t uFrame);
    bool TakeShot(cVelkorGamePC& rApp, const std::string& sName);

    std::filesystem::path m_sUser;
    uint32_t m_uMaxFrames;
    std::vector<sStep> m_aSteps;
    uint32_t m_uStep = 0;
    uint32_t m_uTicks = 0;    // frames of every pass
    uint32_t m_uStepTick = 0; // first frame of the current step
    uint32_t m_uShotTick = 0; // frame the shot was asked for, 0 none
    uint32_t m_uPasses = 0;
    bool m_bEnded = false;
    std::string m_sStuck;
    std::vector<std::string> m_aShots;
    sReports m_tReports;
};
// ---- Displays of their own.

// Starts an Xvfb of the given screen size that picks a free display, tells its number and goes
// with this process; DISPLAY names it. The server's process id, or -1.
pid_t StartOwnDisplay(int32_t iWidth, int32_t iHeight);

// ---- The clock.

// The engines' clock as a played test drives it (cEngines::SetClock): each read, one per drawn
// frame, moves it one frame of game time on, so a run repeats whatever the machine's load.
struct sDrivenClock
{
    static constexpr double k_FRAME_SECONDS = 0.04; // four simulation steps per frame
    // A start every run can share: later than the seconds a program takes to reach its first
    // frame, even sanitized on a loaded machine.
    static constexpr double k_START_SECONDS = 100.0;
    double m_dNow = 0.0;
    // Game time a frame moves the clock: a long stretch of play may take fewer, longer frames.
    double m_dStep = k_FRAME_SECONDS;
    static double Read(void* pContext)
    {
        sDrivenClock& r = *static_cast<sDrivenClock*>(pContext);
        r.m_dNow += r.m_dStep;
        return r.m_dNow;
    }
};

// A UDP port of this machine that no socket holds now, for a host of its own.
uint16_t FreeUdpPort();
} // namespace played
