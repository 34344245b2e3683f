// MessageBoxA: an SDL message box, or an unattended answer on stderr (QUORVEL_MSGBOX).
#include "kernel_idle.h"
#include "win32_kernel.h"

#include <SDL.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <unistd.h>

namespace
{
// Settles a message box in up to three stages: an expectation matching its words, then the general
// setting, then a real box on the screen. The first two stages yield a button id, 0 to pass the
// box on, or a negative code that MessageBoxA acts on. Two constant tables drive this, one from
// answer names to ids, the other from the kind of box to its buttons. No state is kept between
// calls, and the environment is read anew for each box. Every answer given without a button press
// is reported on stderr.
struct sAnswerName
{
    const char* m_pName;
    int m_iAnswer;
};

// The ids are all above zero, which leaves 0 free for "no such name" and the negatives for special
// codes.
constexpr sAnswerName k_ANSWERS[] = {
    {"no", IDNO},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
    {"ignore", IDIGNORE}, {"ok", IDOK},         {"yes", IDYES},
};

// The order of the buttons matters: MessageBoxA gives the first the Return key and the last the
// Escape key.
struct sBoxButtons
{
    UINT m_uKind;
    int m_aButtons[3];
    // At most 3, the size of the SDL button array in MessageBoxA; slots past the count hold 0.
    int m_iCount;
};

// The OK row must stay first, as ButtonsOf falls back to it for an unknown kind.
constexpr sBoxButtons k_BOX_BUTTONS[] = {
    {MB_OK, {IDOK}, 1},
    {MB_OKCANCEL, {IDOK, IDCANCEL}, 2},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, 3},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, 3},
    {MB_YESNO, {IDYES, IDNO}, 2},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, 2},
};

const sBoxButtons& ButtonsOf(UINT uType)
{
    // The low four bits hold the kind: 0x34, MB_YESNO with MB_ICONWARNING, gives 4 and so the
    // yes/no row.
    const UINT uKind = uType & 0xFu;
    for (const sBoxButtons& rBox : k_BOX_BUTTONS)
    {
        if (rBox.m_uKind == uKind)
        {
            return rBox;
        }
    }
    return k_BOX_BUTTONS[0];
}

const char* ButtonText(int iAnswer)
{
    switch (iAnswer)
    {
    case IDOK:
        return "OK";
    case IDCANCEL:
        return "Cancel";
    case IDABORT:
        return "Abort";
    case IDRETRY:
        return "Retry";
    case IDIGNORE:
        return "Ignore";
    case IDYES:
        return "Yes";
    // Only IDNO is left here, since the ids passed in come from the two tables above.
    default:
        return "No";
    }
}

// Without a setting: ignore, no or cancel, whichever the box has first; a box with OK only
// answers OK.
int DefaultAnswer(const sBoxButtons& rBox)
{
    // The outer loop runs over the preferences, so their order beats that of the buttons:
    // yes/no/cancel gives no, while retry/cancel gives cancel.
    for (const int iPreferred : {IDIGNORE, IDNO, IDCANCEL})
    {
        for (int i = 0; i < rBox.m_iCount; ++i)
        {
            if (rBox.m_aButtons[i] == iPreferred)
            {
                return iPreferred;
            }
        }
    }
    return rBox.m_aButtons[0];
}

// Both codes are negative so that they collide neither with a button id nor with 0; callers test
// for > 0 to tell a named answer.
constexpr int k_FAIL = -2;    // QUORVEL_MSGBOX=fail
constexpr int k_DEFAULT = -1; // set but unknown: unattended, default answer

int AnswerNamed(const char* pName, size_t uLength)
{
    for (const sAnswerName& rAnswer : k_ANSWERS)
    {
        // pName need not end at uLength, as in "no:text", so the lengths are compared first; this
        // also keeps "can" from matching "cancel".
        if (std::strlen(rAnswer.m_pName) == uLength &&
            strncasecmp(pName, rAnswer.m_pName, uLength) == 0)
        {
            return rAnswer.m_iAnswer;
        }
    }
    return 0;
}

// The answer named by QUORVEL_MSGBOX, given back as is even when the box has no such button,
// so that tests can ask an assertion box to abort; 0 when unset.
int ConfiguredAnswer()
{
    const char* pSetting = std::getenv("QUORVEL_MSGBOX");
    if (pSetting == nullptr || pSetting[0] == '\0')
    {
        return 0;
    }
    if (strcasecmp(pSetting, "fail") == 0)
    {
        return k_FAIL;
    }
    const int iAnswer = AnswerNamed(pSetting, std::strlen(pSetting));
    return iAnswer != 0 ? iAnswer : k_DEFAULT;
}

// Case-sensitive, unlike the answer names. An empty needle would be found in any text, hence the
// caller's check for one.
bool Contains(LPCSTR pHaystack, const std::string& sNeedle)
{
    return pHaystack != nullptr && std::strstr(pHaystack, sNeedle.c_str()) != nullptr;
}

// The answer of the first QUORVEL_MSGBOX_EXPECT entry ("[answer:]substring", separated by '|')
// whose substring is in the caption or the text: k_DEFAULT without an answer, 0 when none
// matches. A prefix that names no answer belongs to the substring; empty substrings match nothing.
int ExpectedAnswer(LPCSTR pText, LPCSTR pCaption)
{
    const char* pSetting = std::getenv("QUORVEL_MSGBOX_EXPECT");
    const std::string sSetting = pSetting != nullptr ? pSetting : "";
    size_t uStart = 0;
    while (uStart <= sSetting.size())
    {
        // Without a further '|' find gives npos, which min cuts to the end of the string; uStart
        // then passes the size and the loop ends.
        const size_t uEnd = std::min(sSetting.find('|', uStart), sSetting.size());
        std::string sEntry = sSetting.substr(uStart, uEnd - uStart);
        uStart = uEnd + 1;
        const size_t uColon = sEntry.find(':');
        // "no:Save" names IDNO and leaves "Save" to look for; in "Error: disk" the prefix names
        // nothing, so the whole entry is the substring.
        const int iAnswer = uColon != std::string::npos ? AnswerNamed(sEntry.c_str(), uColon) : 0;
        if (iAnswer != 0)
        {
            sEntry.erase(0, uColon + 1);
        }
        if (!sEntry.empty() && (Contains(pCaption, sEntry) || Contains(pText, sEntry)))
        {
            return iAnswer != 0 ? iAnswer : k_DEFAULT;
        }
    }
    return 0;
}

void WriteError(const std::string& sLine)
{
    const ssize_t iIgnored = write(STDERR_FILENO, sLine.data(), sLine.size());
    (void)iIgnored;
}

std::string BoxLines(LPCSTR pText, LPCSTR pCaption)
{
    std::string sLine = "[msgbox] ";
    sLine += pCaption != nullptr ? pCaption : "";
    sLine += "\n";
    sLine += pText != nullptr ? pText : "";
    sLine += "\n";
    return sLine;
}

int Unattended(LPCSTR pText, LPCSTR pCaption, int iAnswer)
{
    WriteError(BoxLines(pText, pCaption) + "[msgbox] -> " + ButtonText(iAnswer) + "\n");
    return iAnswer;
}

// _exit, not exit: destructors and atexit handlers could raise further boxes.
[[noreturn]] void FailUnexpected(LPCSTR pText, LPCSTR pCaption)
{
    WriteError(BoxLines(pText, pCaption) +
               "[msgbox] UNEXPECTED message box: QUORVEL_MSGBOX=fail ends the process (exit code " +
               std::to_string(QUORVEL_MSGBOX_FAIL_EXIT_CODE) +
               "); a test that expects this box names it in QUORVEL_MSGBOX_EXPECT\n");
    // _exit does not flush the stdio buffers, so output still held there would be lost without
    // this.
    std::fflush(nullptr);
    _exit(QUORVEL_MSGBOX_FAIL_EXIT_CODE);
}

Uint32 SdlFlags(UINT uType)
{
    switch (uType & 0xF0u)
    {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}
} // namespace

int MessageBoxA(HWND hWnd, LPCSTR pText, LPCSTR pCaption, UINT uType)
{
    const sBoxButtons& rBox = ButtonsOf(uType);
    // Looked up before the general setting, so that an expected box is answered even under
    // QUORVEL_MSGBOX=fail.
    const int iExpected = ExpectedAnswer(pText, pCaption);
    if (iExpected != 0)
    {
        return Unattended(pText, pCaption, iExpected > 0 ? iExpected : DefaultAnswer(rBox));
    }
    const int iConfigured = ConfiguredAnswer();
    if (iConfigured == k_FAIL)
    {
        FailUnexpected(pText, pCaption);
    }
    if (iConfigured != 0)
    {
        return Unattended(pText, pCaption, iConfigured > 0 ? iConfigured : DefaultAnswer(rBox));
    }

    SDL_MessageBoxButtonData aButtons[3];
    for (int i = 0; i < rBox.m_iCount; ++i)
    {
        aButtons[i].flags = 0;
        // SDL hands this id back for the pressed button, so it needs no translation on return.
        aButtons[i].buttonid = rBox.m_aButtons[i];
        aButtons[i].text = ButtonText(rBox.m_aButtons[i]);
    }
    // Flags are added with |= because a box with one button gets both keys on it.
    aButtons[0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    aButtons[rBox.m_iCount - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

    SDL_MessageBoxData sData;
    // Fields not set below stay null: no parent window and no colour scheme of its own.
    std::memset(&sData, 0, sizeof(sData));
    sData.flags = SdlFlags(uType);
    sData.title = pCaption != nullptr ? pCaption : "";
    sData.message = pText != nullptr ? pText : "";
    sData.numbuttons = rBox.m_iCount;
    sData.buttons = aButtons;

    // No button has id 0, so a box that ends without writing a press is caught by the check below.
    int iPressed = 0;
    Win32Idle(true);
    const int iShown = SDL_ShowMessageBox(&sData, &iPressed);
    Win32Idle(false);
    // Also taken when the SDL library cannot be opened, as the forwarding SDL_ShowMessageBox then
    // returns -1.
    if (iShown != 0 || iPressed <= 0)
    {
        return Unattended(pText, pCaption, DefaultAnswer(rBox)); // no display
    }
    return iPressed;
}
