/*
 * Plays the game from inside a test: it starts it through RunRestartLoop, feeds it keys and mouse
 * clicks, records its ERROR and ASSERT reports and measures its screenshots. A Prepare function
 * goes first, because it builds the sample data and checks for the tools the later calls run.
 * RunAlone then wraps the caller's hooks in its own, so that reports are already being recorded
 * when the test's hook sees a pass start. cWalk sits on top as a list of steps that its frame
 * callback works through, one at a time. The recorder is one shared pointer, so a process can
 * record just one run at a time.
 */
#include "playedharness.h"

#include "velkorgamepc.h"

#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <winsock2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <system_error>
#include <sys/file.h>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cmenu.h"
#include "coffgame.h"
#include "coffgamepc.h"
#include "lcglobals.h"
#include "lghud.h"
#include "owndisplay.h"
#include "referenceimage.h"
#include "sourcetree.h"
#include "win32_sdl.h"
#include "windows.h"

namespace played
{
namespace
{
// Where the two channel callbacks below put their reports. Not owned: it points at the caller's or
// RunAlone's record and must be set back to null before that record dies. While it is null,
// reports are dropped.
sReports* g_pReports = nullptr;

std::string Described(const lcErrorReport& rReport)
{
    // Building a std::string from a null pointer is undefined, so a report without a file becomes
    // ": message".
    return std::string(rReport.m_pFile != nullptr ? rReport.m_pFile : "") + ": " +
           rReport.m_aMessage;
}
int32_t RecordAssert(const lcErrorReport& rReport)
{
    if (g_pReports != nullptr)
        g_pReports->m_aAsserts.push_back(Described(rReport));
    return 0;
}
int32_t RecordError(const lcErrorReport& rReport)
{
    if (g_pReports != nullptr)
        g_pReports->m_aErrors.push_back(Described(rReport));
    return 0;
}

// A command that exits with anything but 0 fails the test and shows the command, but the test goes
// on, since EXPECT does not return.
void Run(const std::string& sCommand)
{
    EXPECT_EQ(std::system(sCommand.c_str()), 0) << sCommand;
}

// The test's hooks, run after the pass's reports are sent to the record.
struct sRecordedRun
{
    // Neither pointer is owned. Both targets, and this struct itself, have to live until
    // RunRestartLoop has returned.
    const sRunHooks* m_pHooks;
    sReports* m_pReports;
};

void RecordedPassStarted(void* pContext)
{
    const sRecordedRun& r = *static_cast<sRecordedRun*>(pContext);
    // Recording starts before the test's hook is called, so the hook may call RecordReports itself
    // and its choice stays in force.
    RecordReports(r.m_pReports);
    if (r.m_pHooks->m_pfnPassStarted != nullptr)
        r.m_pHooks->m_pfnPassStarted(r.m_pHooks->m_pContext);
}

void RecordedFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    const sRecordedRun& r = *static_cast<sRecordedRun*>(pContext);
    if (r.m_pHooks->m_pfnFrame != nullptr)
        r.m_pHooks->m_pfnFrame(rApp, uFrame, r.m_pHooks->m_pContext);
}

// A report counts as expected when it contains one of the listed texts anywhere, the file name
// included, because it is matched in the form Described gives it. The missing sound engine needs
// no entry in the list.
bool Expected(const sReports& rReports, const std::string& sReport)
{
    if (sReport.find("sound engine not available") != std::string::npos)
        return true;
    for (const std::string& r : rReports.m_aExpected)
        if (!r.empty() && sReport.find(r) != std::string::npos)
            return true;
    return false;
}
} // namespace

// ---- The run.

void PrepareNetworkRun(uint16_t& rPort)
{
    const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
    ASSERT_EQ(std::system(sBuild.c_str()), 0);
    ASSERT_EQ(std::system("command -v Xvfb > /dev/null && command -v xdotool > /dev/null"), 0)
        << "Xvfb and xdotool are needed";
    rPort = FreeUdpPort();
}

// Prepares a run whose user data lives below sUser. A width of 0 or less writes no Options.ini;
// otherwise the default options are copied with both window sizes replaced. The environment
// variables stay set for the whole process, so they also apply to later runs in it.
void PrepareRun(const std::filesystem::path& sUser, int32_t iWidth, int32_t iHeight)
{
    const std::string sBuild = std::string(QUORVEL_SAMPLEDATA) + " . > sampledata.txt 2>&1";
    ASSERT_EQ(std::system(sBuild.c_str()), 0);
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    // The folder has to exist before Options.ini is written, since an ofstream does not create
    // folders.
    std::filesystem::create_directories(SettingsFolder(sUser));
    if (iWidth > 0)
    {
        std::string sOptions = ReadFile("Data/Default/Settings/Options.ini");
        // Replaces the text from the key up to the line end and leaves the line end itself alone:
        // with 800, "WindowWidth=1024\r\n" becomes "WindowWidth=800\r\n". On a last line without a
        // line end uEnd is npos, and replace then cuts at the end of the text. The first match is
        // the one changed.
        const auto SetKey = [&sOptions](const std::string& sKey, int32_t iValue)
        {
            const size_t uAt = sOptions.find(sKey + "=");
            ASSERT_NE(uAt, std::string::npos) << sKey;
            const size_t uEnd = sOptions.find_first_of("\r\n", uAt);
            sOptions.replace(uAt, uEnd - uAt, sKey + "=" + std::to_string(iValue));
        };
        SetKey("WindowWidth", iWidth);
        SetKey("WindowHeight", iHeight);
        std::ofstream(SettingsFolder(sUser) / "Options.ini") << sOptions;
    }
    setenv("XDG_DATA_HOME", sUser.c_str(), 1);
    setenv("QUORVEL_MSGBOX", "fail", 1);
    setenv("QUORVEL_MSGBOX_EXPECT", k_SECOND_INSTANCE_BOX, 1);
}

std::filesystem::path SettingsFolder(const std::filesystem::path& sUser)
{
    return sUser / "Nimbrost/Quorvel/Save/Settings";
}

// Reads in binary so that "\r\n" survives unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::filesystem::path& sPath)
{
    std::ifstream tIn(sPath, std::ios::binary);
    std::stringstream sText;
    sText << tIn.rdbuf();
    return sText.str();
}

// Runs the game with the caller's hooks wrapped in recording ones and fails the test on any report
// that is not expected. Without pReports a local record is used, so the check happens either way.
// The result is the exit code of RunRestartLoop.
int32_t RunAlone(const char* pCommandLine, const sRunHooks& rHooks, sReports* pReports)
{
    sReports tOwn;
    sRecordedRun tRun = {&rHooks, pReports != nullptr ? pReports : &tOwn};
    sRunHooks tHooks;
    tHooks.m_pfnPassStarted = RecordedPassStarted;
    tHooks.m_pfnFrame = RecordedFrame;
    tHooks.m_pContext = &tRun;
    const int iLock = open("/tmp/quorvel-played-walks.lock", O_CREAT | O_RDWR, 0666);
    EXPECT_GE(iLock, 0);
    // Waits here until no other process holds the lock, so that runs started side by side take
    // turns.
    flock(iLock, LOCK_EX);
    const int32_t iCode =
        RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), pCommandLine, &tHooks);
    flock(iLock, LOCK_UN);
    close(iLock);
    // The hooks may have sent the reports to a record of their own.
    if (g_pReports != nullptr)
    {
        EXPECT_EQ(UnexpectedReports(*g_pReports), "")
            << "ERROR and ASSERT reports of the run of \"" << pCommandLine << "\"";
    }
    // tOwn ends with this function, so the pointer must not outlast it. The callbacks may stay
    // installed, since they ignore reports while the pointer is null.
    RecordReports(nullptr);
    return iCode;
}

// ---- Reports.

void RecordReports(sReports* pReports)
{
    g_pReports = pReports;
    if (pReports != nullptr && g_pGlobals != nullptr)
    {
        g_pGlobals->SetChannel(E_ERRORCHANNEL_ASSERT, RecordAssert, "ASSERT");
        g_pGlobals->SetChannel(E_ERRORCHANNEL_ERROR, RecordError, "ERROR");
    }
}

// Gives one line for each report that Expected does not excuse, asserts first, so an empty string
// means there was nothing to complain about.
std::string UnexpectedReports(const sReports& rReports)
{
    std::string sLines;
    for (const std::string& r : rReports.m_aAsserts)
        if (!Expected(rReports, r))
            sLines += "ASSERT " + r + "\n";
    for (const std::string& r : rReports.m_aErrors)
        if (!Expected(rReports, r))
            sLines += "ERROR " + r + "\n";
    return sLines;
}

// Looks at errors alone and does not consult m_aExpected, so it also lists errors that
// UnexpectedReports would leave out.
std::string ErrorsBesidesSound(const sReports& rReports)
{
    std::string sErrors;
    for (const std::string& r : rReports.m_aErrors)
        if (r.find("sound engine not available") == std::string::npos)
            sErrors += r + "\n";
    return sErrors;
}

// ---- The window and its input.

std::string WindowId(cVelkorGamePC& rApp)
{
    SDL_SysWMinfo sInfo;
    // SDL reads the version to learn which layout of the struct the caller was built with, so it
    // must be filled in before the call.
    SDL_VERSION(&sInfo.version);
    if (!SDL_GetWindowWMInfo(Win32GetSdlWindow(rApp.GetMainWindow()), &sInfo))
        return "";
    return std::to_string(sInfo.info.x11.window);
}

// With --sync xdotool returns only after the window has the focus, so whatever the caller sends
// next arrives at a focused window.
void Focus(cVelkorGamePC& rApp)
{
    const std::string sWindow = WindowId(rApp);
    Run("xdotool windowraise " + sWindow + " windowfocus --sync " + sWindow + " > /dev/null 2>&1");
}

// Puts the event straight into SDL's queue, past the X server. SDL's own table of held keys is not
// changed by a pushed event, so only code that reads events sees the key.
void PushKey(cVelkorGamePC& rApp, SDL_Scancode eCode, bool bDown)
{
    SDL_Event tEvent = {};
    tEvent.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
    tEvent.key.windowID = SDL_GetWindowID(Win32GetSdlWindow(rApp.GetMainWindow()));
    tEvent.key.state = bDown ? SDL_PRESSED : SDL_RELEASED;
    tEvent.key.keysym.scancode = eCode;
    tEvent.key.keysym.sym = SDL_GetKeyFromScancode(eCode);
    SDL_PushEvent(&tEvent);
}

void Tap(cVelkorGamePC& rApp, SDL_Scancode eCode)
{
    PushKey(rApp, eCode, true);
    PushKey(rApp, eCode, false);
}

// The position counts from the window's top left corner. The pause of 0.05 seconds separates the
// pointer's arrival from the click.
void ClickAt(cVelkorGamePC& rApp, int32_t iX, int32_t iY)
{
    Run("xdotool mousemove --window " + WindowId(rApp) + " " + std::to_string(iX) + " " +
        std::to_string(iY) + " sleep 0.05 click 1 > /dev/null 2>&1");
}

// Reads the size the X server reports, not the one the game believes in. From "Geometry: 1024x768"
// it takes 1024 and 768. Use the two results only when it returns true.
bool XWindowSize(cVelkorGamePC& rApp, int32_t& rWidth, int32_t& rHeight)
{
    const std::string sCommand = "xdotool getwindowgeometry " + WindowId(rApp) + " 2> /dev/null";
    FILE* pOut = popen(sCommand.c_str(), "r");
    if (pOut == nullptr)
        return false;
    std::string sText;
    char aLine[256];
    // A line longer than the buffer arrives in pieces, which appending joins again.
    while (fgets(aLine, sizeof(aLine), pOut) != nullptr)
        sText += aLine;
    pclose(pOut);
    const size_t uAt = sText.find("Geometry: ");
    return uAt != std::string::npos &&
           std::sscanf(sText.c_str() + uAt, "Geometry: %dx%d", &rWidth, &rHeight) == 2;
}

// ---- The front end.

cOffgamePC* FrontEnd(cVelkorGamePC& rApp)
{
    cGameLib* pGameLib = rApp.GetGameLib();
    cOffgame* pOffgame = pGameLib != nullptr ? pGameLib->GetLooper()->GetOffgame() : nullptr;
    return pOffgame != nullptr ? pOffgame->GetPC() : nullptr;
}

// The value -1 stands for no front end.
int32_t Page(cVelkorGamePC& rApp)
{
    cOffgamePC* pPC = FrontEnd(rApp);
    return pPC != nullptr ? pPC->GetMenuState().m_iPage : -1;
}

// Builds a condition for a walk's step. An iValue of -2 accepts any highlighted value, the same
// number Highlighted gives when there is no page. The numbers are captured by value, so the check
// outlives this call.
tCheck OnPage(int32_t iPage, int32_t iValue)
{
    return [iPage, iValue](cVelkorGamePC& rApp)
    { return Page(rApp) == iPage && (iValue == -2 || Highlighted(rApp) == iValue); };
}

// Unlike FrontEnd this does not test for a missing game library, so call it only once the library
// exists.
cClientSim* Client(cVelkorGamePC& rApp)
{
    return rApp.GetGameLib()->GetLooper()->GetClientSim();
}

int32_t Highlighted(cVelkorGamePC& rApp)
{
    cOffgamePC* pPC = FrontEnd(rApp);
    cMenu* pPage = pPC != nullptr ? pPC->GetCurrentPage() : nullptr;
    return pPage != nullptr ? pPage->GetHighlightedValue() : -2;
}

// Does nothing while the button cannot be found; a step that uses it is tried again by
// cWalk::Frame until its condition holds.
tAction ClickButton(int32_t iPage, int32_t iValue)
{
    return [iPage, iValue](cVelkorGamePC& rApp)
    {
        int32_t iX = 0, iY = 0;
        if (ButtonMiddle(rApp, iPage, iValue, iX, iY))
        {
            ClickAt(rApp, iX, iY);
            // Without --window the position is on the screen, so the pointer goes to its corner
            // and does not rest on the button.
            EXPECT_EQ(std::system("xdotool mousemove 0 0 > /dev/null 2>&1"), 0);
        }
    };
}

// Sends one text event per byte. The zeroed event ends each one-byte text, so this is for ASCII: a
// longer UTF-8 character would be split.
void TypeText(cVelkorGamePC& rApp, const std::string& sText)
{
    for (char c : sText)
    {
        SDL_Event tEvent = {};
        tEvent.type = SDL_TEXTINPUT;
        tEvent.text.windowID = SDL_GetWindowID(Win32GetSdlWindow(rApp.GetMainWindow()));
        tEvent.text.text[0] = c;
        SDL_PushEvent(&tEvent);
    }
}

cMenu* PageIf(cVelkorGamePC& rApp, int32_t iPage)
{
    cOffgamePC* pPC = FrontEnd(rApp);
    return pPC != nullptr && pPC->GetMenuState().m_iPage == iPage ? pPC->GetCurrentPage() : nullptr;
}

// Finds the first visible button with this value whose picture exists and gives its middle: a
// picture at x 100 and 50 wide gives 125. On false, rX and rY keep their old values.
bool ButtonMiddle(cVelkorGamePC& rApp, int32_t iPage, int32_t iValue, int32_t& rX, int32_t& rY)
{
    const cMenu* pPage = PageIf(rApp, iPage);
    for (uint32_t u = 0; pPage != nullptr && u < pPage->GetButtonCount(); ++u)
    {
        const sMenuButton& rButton = pPage->GetButton(u);
        // An enabled button draws its on picture.
        const uint32_t uShown = rButton.m_uOn != 0 ? rButton.m_uOn : rButton.m_uOff;
        const lgHud* pHud = rButton.m_iValue == iValue && rButton.m_bVisible != 0
                                ? rApp.GetGameLib()->GetEngines()->GetHUD(uShown)
                                : nullptr;
        if (pHud != nullptr)
        {
            rX = pHud->m_iScreenX + pHud->m_iWidth / 2;
            rY = pHud->m_iScreenY + pHud->m_iHeight / 2;
            return true;
        }
    }
    return false;
}

// ---- Screenshots.

std::filesystem::path ShotFile(const std::filesystem::path& sUser)
{
    std::filesystem::path sNewest;
    std::filesystem::file_time_type tNewest{};
    std::error_code tError;
    for (const auto& rEntry :
         std::filesystem::directory_iterator(sUser / "Nimbrost/Quorvel/Save/Screenshots", tError))
    {
        if (!rEntry.is_regular_file(tError) || rEntry.path().extension() != ".bmp")
            continue;
        const auto tWritten = rEntry.last_write_time(tError);
        // Within a day the numbers count up: on equal times the later name is the newer shot.
        if (sNewest.empty() || tWritten > tNewest ||
            (tWritten == tNewest && rEntry.path().filename() > sNewest.filename()))
        {
            sNewest = rEntry.path();
            tNewest = tWritten;
        }
    }
    return sNewest;
}

// Returns an empty string when the shot matches and a message otherwise. The shot is first reduced
// to the window's size, then averaged in blocks of uBlock, and only this small picture is
// compared, with uLevels and dShare as the tolerances. While references are being updated it
// writes the picture as the new reference and compares nothing.
std::string CompareShot(const std::filesystem::path& sShot, const std::string& sReference,
                        uint32_t uWidth, uint32_t uHeight, uint32_t uLevels, double dShare,
                        uint32_t uBlock)
{
    // QUORVEL_KEEP_SHOTS=<folder> keeps each compared shot there, to be looked at.
    if (const char* pKeep = std::getenv("QUORVEL_KEEP_SHOTS"); pKeep != nullptr && *pKeep != 0)
    {
        std::error_code tError;
        std::filesystem::create_directories(pKeep, tError);
        std::filesystem::copy_file(sShot, std::filesystem::path(pKeep) / (sReference + ".bmp"),
                                   std::filesystem::copy_options::overwrite_existing, tError);
    }
    const sTestImage tShot = ReadTestBmp(sShot);
    if (tShot.m_uWidth < uWidth || tShot.m_uHeight < uHeight)
        return sReference + ": no screenshot of the window was written";
    sTestImage tWindow;
    tWindow.m_uWidth = uWidth;
    tWindow.m_uHeight = uHeight;
    tWindow.m_aRgba.reserve(size_t(uWidth) * uHeight * 4);
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        // Takes the nearest pixel of a shot that may be larger than the window. For a shot of
        // 1600x1200 and a window of 800x600, the pixel x 3, y 2 comes from column 6, row 4, at
        // byte (4 * 1600 + 6) * 4 = 25624. Multiplying before dividing, in size_t, keeps the
        // fraction without overflow.
        const size_t uRow = size_t(y) * tShot.m_uHeight / uHeight;
        for (uint32_t x = 0; x < uWidth; ++x)
        {
            const size_t uAt = (uRow * tShot.m_uWidth + size_t(x) * tShot.m_uWidth / uWidth) * 4;
            tWindow.m_aRgba.insert(tWindow.m_aRgba.end(), tShot.m_aRgba.begin() + long(uAt),
                                   tShot.m_aRgba.begin() + long(uAt + 4));
        }
    }
    const sTestImage tSmall = AverageBlocks(tWindow, uBlock);
    const std::filesystem::path sPath =
        SourceTree() / "tests/gamepc/reference" / (sReference + ".png");
    if (UpdatingReferences())
        return WriteTestPng(sPath, tSmall) ? "" : sReference + ": reference not written";
    std::string sMessage;
    return MatchesReference(tSmall, ReadTestPngFile(sPath), uLevels, dShare, sReference, sMessage)
               ? ""
               : sMessage;
}

// The element's box on the screen, widened by iMargin on each side. At x 100, 50 wide, scaled by
// 1.5 and with a margin of 2, it reaches from 98 to 177. An id of 0 or an unknown element gives an
// empty box.
sShotRect ElementRect(cVelkorGamePC& rApp, uint32_t uHUDID, int32_t iMargin)
{
    const lgHud* p = uHUDID != 0 ? rApp.GetGameLib()->GetEngines()->GetHUD(uHUDID) : nullptr;
    if (p == nullptr)
        return {};
    const float fScaleX = p->m_bUseScale ? p->m_fScaleX : 1.0f;
    const float fScaleY = p->m_bUseScale ? p->m_fScaleY : 1.0f;
    return {p->m_iScreenX - iMargin, p->m_iScreenY - iMargin,
            p->m_iScreenX + int32_t(float(p->m_iWidth) * fScaleX) + iMargin,
            p->m_iScreenY + int32_t(float(p->m_iHeight) * fScaleY) + iMargin};
}

std::vector<sShotRect> PickerValueRects(cVelkorGamePC& rApp, const cMenu& rPage, int32_t iMargin)
{
    std::vector<sShotRect> aRects;
    cEngines* pEngines = rApp.GetGameLib()->GetEngines();
    for (uint32_t u = 0; u < rPage.GetScrollerCount(); ++u)
    {
        const sMenuScroller& r = rPage.GetScroller(u);
        // The value is an index into m_auValues. Its sign is tested before the cast, since a
        // negative number would turn into a huge unsigned one.
        if (r.m_bShown == 0 || r.m_iValue < 0 || uint32_t(r.m_iValue) >= r.m_uValueCount)
            continue;
        const uint32_t uValue = r.m_auValues[r.m_iValue];
        const lgHud* p = pEngines->GetHUD(uValue);
        if (p != nullptr && p->m_iWidth > 0)
            aRects.push_back(ElementRect(rApp, uValue, iMargin));
    }
    return aRects;
}

// Measures contrast from one shot alone: the most frequent colour in the box counts as the
// background, and the colour whose luminance lies furthest from it as the text. The result runs
// from 1 for a single colour to 21 for black on white, and is 0 if the box holds no pixel. The box
// is in window pixels; a width or height of 0 means the shot's own size.
double ContrastInRect(const std::filesystem::path& sShot, const sShotRect& rRect, uint32_t uWidth,
                      uint32_t uHeight)
{
    const sTestImage tShot = ReadTestBmp(sShot);
    if (uWidth == 0 || uHeight == 0)
    {
        uWidth = tShot.m_uWidth;
        uHeight = tShot.m_uHeight;
    }
    const auto Luminance = [](const uint8_t* p)
    {
        const auto Channel = [](uint8_t u)
        {
            const double d = u / 255.0;
            return d <= 0.03928 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * Channel(p[0]) + 0.7152 * Channel(p[1]) + 0.0722 * Channel(p[2]);
    };
    std::map<uint32_t, uint32_t> aCount;
    // The box is cut to the window, and its right and bottom edges are not part of it.
    for (int32_t y = std::max(0, rRect.m_iTop); y < std::min(rRect.m_iBottom, int32_t(uHeight));
         ++y)
        for (int32_t x = std::max(0, rRect.m_iLeft); x < std::min(rRect.m_iRight, int32_t(uWidth));
             ++x)
        {
            const size_t uRow = size_t(y) * tShot.m_uHeight / uHeight;
            const size_t uColumn = size_t(x) * tShot.m_uWidth / uWidth;
            const uint8_t* p = &tShot.m_aRgba[(uRow * tShot.m_uWidth + uColumn) * 4];
            // Packs red, green and blue into one number as the key, so white is 0xFFFFFF. Alpha is
            // left out, so it cannot split one colour into two.
            ++aCount[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]];
        }
    if (aCount.empty())
        return 0.0;
    uint32_t uBack = 0, uMost = 0;
    for (const auto& [uColour, uTimes] : aCount)
        if (uTimes > uMost)
        {
            uMost = uTimes;
            uBack = uColour;
        }
    const uint8_t aBack[3] = {uint8_t(uBack >> 16), uint8_t(uBack >> 8), uint8_t(uBack)};
    const double dBack = Luminance(aBack);
    double dText = dBack;
    for (const auto& [uColour, uTimes] : aCount)
    {
        const uint8_t a[3] = {uint8_t(uColour >> 16), uint8_t(uColour >> 8), uint8_t(uColour)};
        if (std::fabs(Luminance(a) - dBack) > std::fabs(dText - dBack))
            dText = Luminance(a);
    }
    // The 0.05 added on both sides keeps the division defined for pure black: white on black is
    // 1.05 / 0.05 = 21.
    return (std::max(dBack, dText) + 0.05) / (std::min(dBack, dText) + 0.05);
}

// ---- Texts against what lies behind them.

void RecordTexts(cVelkorGamePC& rApp, bool bOn)
{
    rApp.GetGameLib()->GetEngines()->GetGraph()->RecordDrawnTexts(bOn);
}

std::vector<sDrawnText> DrawnTexts(cVelkorGamePC& rApp)
{
    std::vector<sDrawnText> aTexts;
    cEngines* pEngines = rApp.GetGameLib()->GetEngines();
    const lcArray<cEngineGraph::sDrawnText>& rDrawn = pEngines->GetGraph()->GetDrawnTexts();
    for (uint32_t u = 0; u < rDrawn.GetSize(); ++u)
    {
        const cEngineGraph::sDrawnText& r = rDrawn[u];
        const lgHud* p = pEngines->GetHUD(r.m_uHUDID);
        const lcStringAlloc* pText = p != nullptr ? p->GetShownText() : nullptr;
        // The text is looked up now, not when it was drawn. "(wide)" also stands for an element
        // that is gone or has no text, while its box is still reported.
        aTexts.push_back({{r.m_iLeft, r.m_iTop, r.m_iRight, r.m_iBottom},
                          pText != nullptr && !pText->IsWide() ? pText->GetText() : "(wide)"});
    }
    return aTexts;
}

void HideTexts(cVelkorGamePC& rApp, bool bHide)
{
    rApp.GetGameLib()->GetEngines()->GetGraph()->HideTexts(bHide);
}

namespace
{
// Relative luminance from 0 for black to 1 for white. Each channel is made linear first, because
// sRGB values do not grow in step with light.
double Luminance(const uint8_t* p)
{
    const auto Channel = [](uint8_t u)
    {
        const double d = u / 255.0;
        return d <= 0.03928 ? d / 12.92 : std::pow((d + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * Channel(p[0]) + 0.7152 * Channel(p[1]) + 0.0722 * Channel(p[2]);
}

// Sum of the three channel differences, from 0 to 765. The colours (200, 10, 0) and (190, 20, 5)
// are 25 apart, just over the k_CHANGED limit in TextContrast.
int32_t ColourDistance(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}
} // namespace

// Measures a text's contrast from two shots of the same scene, one with the texts drawn and one
// with them hidden. The pixel that differs most gives the text's colour; each pixel near that
// colour is then compared with what lies behind it at the same place. The result is 0 when the
// shots differ in size or no text pixel is found.
double TextContrast(const std::filesystem::path& sWith, const std::filesystem::path& sWithout,
                    const sShotRect& rRect)
{
    const sTestImage tWith = ReadTestBmp(sWith);
    const sTestImage tWithout = ReadTestBmp(sWithout);
    if (tWith.m_uWidth != tWithout.m_uWidth || tWith.m_uHeight != tWithout.m_uHeight)
        return 0.0;
    // Glyphs may reach a pixel or two past the measured box.
    const int32_t iLeft = std::max(0, rRect.m_iLeft - 2), iTop = std::max(0, rRect.m_iTop - 2);
    const int32_t iRight = std::min(int32_t(tWith.m_uWidth), rRect.m_iRight + 2);
    const int32_t iBottom = std::min(int32_t(tWith.m_uHeight), rRect.m_iBottom + 2);
    constexpr int32_t k_CHANGED = 24; // below: the same pixel (what lies behind may flicker)
    const uint8_t* pText = nullptr;
    // Starting at the limit means a pixel has to differ by more than flicker to be taken as text,
    // and pText stays null if none does.
    int32_t iMost = k_CHANGED;
    for (int32_t y = iTop; y < iBottom; ++y)
        for (int32_t x = iLeft; x < iRight; ++x)
        {
            const size_t uAt = (size_t(y) * tWith.m_uWidth + size_t(x)) * 4;
            const int32_t iDistance = ColourDistance(&tWith.m_aRgba[uAt], &tWithout.m_aRgba[uAt]);
            if (iDistance > iMost)
            {
                iMost = iDistance;
                pText = &tWith.m_aRgba[uAt];
            }
        }
    if (pText == nullptr)
        return 0.0;
    std::vector<double> aRatios;
    const double dText = Luminance(pText);
    for (int32_t y = iTop; y < iBottom; ++y)
        for (int32_t x = iLeft; x < iRight; ++x)
        {
            const size_t uAt = (size_t(y) * tWith.m_uWidth + size_t(x)) * 4;
            const uint8_t* pDrawn = &tWith.m_aRgba[uAt];
            const uint8_t* pBehind = &tWithout.m_aRgba[uAt];
            // A glyph's inside: of the text's colour, over something else.
            if (ColourDistance(pDrawn, pBehind) <= k_CHANGED || ColourDistance(pDrawn, pText) > 48)
                continue;
            const double dBehind = Luminance(pBehind);
            aRatios.push_back((std::max(dText, dBehind) + 0.05) /
                              (std::min(dText, dBehind) + 0.05));
        }
    if (aRatios.empty())
        return 0.0;
    std::sort(aRatios.begin(), aRatios.end());
    // Takes a value near the low end, not the very lowest, so a few stray pixels do not decide.
    // With 200 ratios it is index 10, the eleventh lowest; with fewer than 20 it is the lowest.
    return aRatios[aRatios.size() / 20];
}

// ---- A walk.

cWalk::cWalk(std::filesystem::path sUser, uint32_t uMaxFrames)
    : m_sUser(std::move(sUser)), m_uMaxFrames(uMaxFrames)
{
}

// Runs the walk under RunAlone's lock with its reports going to m_tReports. The hooks are plain
// functions, so this object travels as the context and must live until the call returns.
int32_t cWalk::Play(const char* pCommandLine)
{
    sRunHooks sHooks;
    sHooks.m_pfnPassStarted = OnPassStarted;
    sHooks.m_pfnFrame = OnFrame;
    sHooks.m_pContext = this;
    return RunAlone(pCommandLine, sHooks, &m_tReports);
}

// Adds a step that counts as done once its action has run. Frame asks the condition first, so the
// action runs in one frame and the step ends in a later one.
void cWalk::AddOnce(std::string sName, tAction fnAct, std::string sShot)
{
    // Both lambdas need the same flag after this function has returned, and copies of them must
    // share it too, hence the shared pointer.
    auto pDone = std::make_shared<bool>(false);
    Add({std::move(sName), [pDone](cVelkorGamePC&) { return *pDone; }, SDL_SCANCODE_UNKNOWN,
         [pDone, fnAct = std::move(fnAct)](cVelkorGamePC& rApp)
         {
             fnAct(rApp);
             *pDone = true;
         },
         std::move(sShot)});
}

std::filesystem::path cWalk::GetShot(const std::string& sName) const
{
    return m_sUser / (sName + ".bmp");
}

void cWalk::OnPassStarted(void* pContext)
{
    ++static_cast<cWalk*>(pContext)->m_uPasses;
}

void cWalk::OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    static_cast<cWalk*>(pContext)->Frame(rApp, uFrame);
}

// Works over several frames and returns true once the shot has been moved to its final name. An
// m_uShotTick of 0 means that none has been requested yet; later calls wait for the file.
bool cWalk::TakeShot(cVelkorGamePC& rApp, const std::string& sName)
{
    if (m_uShotTick == 0)
    {
        // Settling is counted from the start of the step, so a step that took longer than
        // k_SETTLE_FRAMES gets its shot requested at once.
        if (m_uTicks < m_uStepTick + k_SETTLE_FRAMES)
            return false;
        // An old shot must go first, or the wait below could take it for the new one. With no shot
        // there the path is empty and remove does nothing.
        std::filesystem::remove(ShotFile(m_sUser));
        rApp.GetGameLib()->GetEngines()->GetGraph()->RequestScreenshot();
        m_uShotTick = m_uTicks;
        return false;
    }
    // Besides the file itself, two frames must have passed: a shot requested at tick 50 is
    // collected at tick 52 at the earliest.
    if (!std::filesystem::is_regular_file(ShotFile(m_sUser)) || m_uTicks < m_uShotTick + 2)
        return false;
    std::filesystem::rename(ShotFile(m_sUser), GetShot(sName));
    m_aShots.push_back(sName);
    m_uShotTick = 0;
    return true;
}

// Does one frame of the walk: it ends the walk if no step is left, gives up if the frames have run
// out, moves on if the current step is done, and otherwise sends the step's input. The order
// matters: a walk whose steps are complete is not called stuck even when it has used up its
// frames.
void cWalk::Frame(cVelkorGamePC& rApp, uint32_t uFrame)
{
    ++m_uTicks;
    if (m_bEnded)
        return;
    if (uFrame == 2)
        Focus(rApp);
    if (m_uStep >= m_aSteps.size())
    {
        // After the last step Alt+F4 asks the game to close. m_bEnded makes sure this is sent
        // once, while frames keep arriving until the game has gone.
        PushKey(rApp, SDL_SCANCODE_LALT, true);
        PushKey(rApp, SDL_SCANCODE_F4, true);
        m_bEnded = true;
        return;
    }
    // The limit covers the whole walk, not one step. The text left in m_sStuck names the step,
    // page and highlight it stopped at, and the game is told to quit with code 3.
    if (m_uTicks > m_uMaxFrames)
    {
        m_sStuck = m_aSteps[m_uStep].m_sName + " (page " + std::to_string(Page(rApp)) +
                   ", highlighted value " + std::to_string(Highlighted(rApp)) + ", " +
                   std::to_string(m_uTicks - m_uStepTick) + " of the walk's " +
                   std::to_string(m_uMaxFrames) + " frames in this step)";
        m_bEnded = true;
        PostQuitMessage(3);
        return;
    }
    const sStep& r = m_aSteps[m_uStep];
    const bool bDone = r.m_fnDone(rApp);
    if (bDone && (r.m_sShot.empty() || TakeShot(rApp, r.m_sShot)))
    {
        if (std::getenv("QUORVEL_WALK_TRACE") != nullptr)
            std::fprintf(stderr, "walk: \"%s\" done at frame %u, %u frames in the step\n",
                         r.m_sName.c_str(), m_uTicks, m_uTicks - m_uStepTick);
        ++m_uStep;
        m_uStepTick = m_uTicks;
        return;
    }
    // Input goes out in the first frame of a step and again every k_REPEAT_FRAMES: a step entered
    // at tick 100 acts at 101, then at 101 + k_REPEAT_FRAMES. A step that is done but still waits
    // for its shot sends nothing, so the picture is not disturbed.
    if (bDone || (m_uTicks - m_uStepTick) % k_REPEAT_FRAMES != 1)
        return;
    if (r.m_eKey != SDL_SCANCODE_UNKNOWN)
    {
        Focus(rApp);
        Tap(rApp, r.m_eKey);
    }
    if (r.m_fnAct)
    {
        Focus(rApp);
        r.m_fnAct(rApp);
    }
}

// Like Play, but without the lock, since a display of its own shares no focus or pointer with
// other runs. It also sets up no recording; a hook that wants reports has to call RecordReports
// itself.
int32_t cWalk::PlayOnOwnDisplay(const char* pCommandLine)
{
    sRunHooks sHooks;
    sHooks.m_pfnPassStarted = OnPassStarted;
    sHooks.m_pfnFrame = OnFrame;
    sHooks.m_pContext = this;
    const int32_t iCode =
        RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), pCommandLine, &sHooks);
    RecordReports(nullptr);
    return iCode;
}

// ---- Displays of their own.

pid_t StartOwnDisplay(int32_t iWidth, int32_t iHeight)
{
    std::string sDisplay;
    const pid_t iX = StartOwnXvfb(iWidth, iHeight, sDisplay);
    if (iX >= 0)
        setenv("DISPLAY", (":" + sDisplay).c_str(), 1);
    return iX;
}

// ---- Network games.

uint16_t FreeUdpPort()
{
    WSADATA sData;
    WSAStartup(MAKEWORD(2, 2), &sData);
    SOCKET u = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in s = {};
    s.sin_family = AF_INET;
    s.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(u, reinterpret_cast<sockaddr*>(&s), sizeof(s));
    int iLength = sizeof(s);
    getsockname(u, reinterpret_cast<sockaddr*>(&s), &iLength);
    closesocket(u);
    WSACleanup();
    return ntohs(s.sin_port);
}

} // namespace played
