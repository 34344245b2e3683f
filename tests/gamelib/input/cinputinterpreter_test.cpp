/*
 * Drives an input interpreter with made-up keyboard, mouse and pad events and checks the requests
 * it posts. The fixture builds engines, main loop and interpreter in that order, and an observer
 * turns each posted request into a short string as it happens. A test typically sets a game
 * status, which loads that status's binding table, then queues events and compares the recorded
 * strings. Other tests look at the table itself, through cells addressed by key, modifier and
 * event type, or at the server and client simulations that the requests and orders reach.
 */
#include "cinputinterpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include "sourcetree.h"
#include <fstream>
#include <string>
#include <vector>

#include "cclientsim.h"
#include "cenginegraph.h"
#include "sorder.h"
#include "cdatabank.h"
#include "cengines.h"
#include "cinput.h"
#include "clooper.h"
#include "coreservices.h"
#include "cplayermanager.h"
#include "cserversim.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "srequestbase.h"
#include "testtempdir.h"

namespace
{

// The server's player state order, as the client simulation receives it.
void SendPlayerState(cClientSim& rClientSim, int32_t iPlayer, int32_t iState)
{
    // The order comes from NewOrderOf and goes straight to ProcessOrder; the helper neither frees
    // it nor touches it afterwards.
    sOrderPlayerState* pOrder = NewOrderOf<sOrderPlayerState>();
    pOrder->m_iPlayer = iPlayer;
    pOrder->m_iState = iState;
    rClientSim.ProcessOrder(pOrder);
}
// Local slot i drives aiPlayers[i] (none: E_PLAYER_NONE), as the server's local-player orders
// tell the client simulation.
void SetLocalPlayers(cClientSim& rClientSim, int32_t iWorkstation, const int32_t* aiPlayers)
{
    // Removing all eight players first makes a call replace the earlier assignment. SetUp has
    // already given the slots players 0 to 3, and without this pass a test that leaves a slot
    // empty would still find the old player there.
    for (int32_t p = 0; p < 8; ++p)
    {
        sOrderLocalPlayerRemoved* pRemoved = NewOrderOf<sOrderLocalPlayerRemoved>();
        pRemoved->m_iPlayer = p;
        rClientSim.ProcessOrder(pRemoved);
    }
    for (int32_t i = 0; i < 4; ++i)
    {
        // An empty slot gets no order, so it stays as the removal pass left it.
        if (aiPlayers[i] == E_PLAYERS::E_PLAYER_NONE)
            continue;
        sOrderLocalPlayer* pLocal = NewOrderOf<sOrderLocalPlayer>();
        pLocal->m_iWorkstation = iWorkstation;
        pLocal->m_iLocalIndex = i;
        pLocal->m_iPlayer = aiPlayers[i];
        pLocal->m_uComputerDriver = 0;
        rClientSim.ProcessOrder(pLocal);
    }
}
// A clock that returns the double its context points to. The fixture passes the address of m_dNow,
// which no test changes, so engine time stands at 0.0.
struct sFakeClock
{
    static double Read(void* pContext) { return *static_cast<double*>(pContext); }
};

// A request as "<way><type>p<player>:<payload i32s>", way L local, I input, R reliable.
std::string Describe(const sRequestBase& rRequest, int32_t iWay)
{
    // iWay indexes the three letters, so it must be 0, 1 or 2. Way 1, type 32 and player 0 start
    // the text as "I32p0:".
    std::string sText = std::string(1, "LIR"[iWay]) + std::to_string(rRequest.m_eRequestType) +
                        "p" + std::to_string(rRequest.m_ePlayer) + ":";
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&rRequest);
    // The payload is read from byte 8 of the request, in steps of four. A size of 16 gives the
    // values at 8 and 12, as in "I32p0:1,1"; a size of 8 gives none, as in "R34p0:". A tail
    // shorter than four bytes is left out.
    for (uint32_t u = 8; u + 4 <= rRequest.m_uSize; u += 4)
    {
        int32_t iValue = 0;
        // Copying the bytes avoids reading an int32_t through a pointer of another type.
        std::memcpy(&iValue, pBytes + u, 4);
        sText += (u > 8 ? "," : "") + std::to_string(iValue);
    }
    return sText;
}

// The defaults describe a plain key event: no modifier and no value. Mouse and stick events also
// fill iValue and iY.
sInputEvent Event(int32_t iType, int32_t iKey, int32_t iModifier = 0, int32_t iValue = 0,
                  int32_t iY = 0)
{
    sInputEvent sEvent;
    sEvent.m_eType = iType;
    sEvent.m_eKey = iKey;
    sEvent.m_eModifiers = iModifier;
    sEvent.m_iValue = iValue;
    sEvent.m_iY = iY;
    return sEvent;
}

// Short names that keep the case tables readable. Some cases and expected strings write the same
// types as numbers: KD is 6, KU is 7 and PU is 10.
constexpr int32_t KD = E_INPUTEVENT::E_INPUTEVENT_KEY_DOWN;
constexpr int32_t KU = E_INPUTEVENT::E_INPUTEVENT_KEY_UP;
constexpr int32_t PD = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONDOWN;
constexpr int32_t PU = E_INPUTEVENT::E_INPUTEVENT_PAD_BUTTONUP;
constexpr int32_t MM = E_INPUTEVENT::E_INPUTEVENT_MOUSE_MOVE;
constexpr int32_t MU = E_INPUTEVENT::E_INPUTEVENT_MOUSE_BUTTONUP;
constexpr int32_t AL = E_INPUTEVENT::E_INPUTEVENT_PAD_ANALOGLEFT;

// The sample data, the engines' services, a main loop (request inbox, both simulations) and an
// interpreter of our own whose requests are recorded as they are posted.
class cInputInterpreterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy goes to the current directory because the tests use relative paths, such as
        // Bin/Settings/Bindings.ini, which one of them overwrites.
        std::filesystem::copy(SourceTree() / "tools/sampledata/data",
                              ".", std::filesystem::copy_options::recursive);
        m_pEngines = LC_NEW(cEngines)();
        // The clock is replaced before the services start, so they do not start on real time.
        m_pEngines->SetClock(sFakeClock::Read, &m_dNow);
        m_pEngines->StartServices();
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        m_pInterpreter = LC_NEW(cInputInterpreter)();
        // The interpreter borrows the main loop's inbox and client simulation, so the loop has to
        // be initialised first. What it posts therefore acts on the same simulations the tests
        // inspect.
        m_pInterpreter->Init(m_pEngines, m_pLooper->GetRequestInbox(), nullptr,
                             m_pLooper->GetClientSim());
        m_pInterpreter->SetRequestObserver(Record, this);
        cDataBank* pBank = m_pEngines->GetDataBank();
        for (int32_t i = 0; i < 4; ++i)
        {
            // Pad i drives local slot i, and the slots below hold players 0 to 3. Pad events carry
            // modifier 8 plus the pad index, so an in-game event with modifier 11 ends up as
            // player 3 unless a test changes the mapping.
            pBank->m_sOptions.m_aiControllers[i] = i;
        }
        const int32_t aiPlayers[4] = {0, 1, 2, 3};
        SetLocalPlayers(*m_pLooper->GetClientSim(), m_pEngines->nGetMyWorkstationID(), aiPlayers);
    }
    // Teardown runs opposite to SetUp: the interpreter uses objects owned by the loop, and the
    // loop uses the engines, so each goes before what it depends on.
    void TearDown() override
    {
        m_pInterpreter->Close();
        LC_DELETE(m_pInterpreter);
        m_pLooper->PostGameStatus(E_GAMESTATUS_NONE);
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    // Static because the observer is a plain function with a context pointer; the fixture comes
    // back through pContext. The text is built during the call, so the request need not outlive
    // it.
    static void Record(void* pContext, const sRequestBase& rRequest, int32_t iWay)
    {
        static_cast<cInputInterpreterTest*>(pContext)->m_asPosted.push_back(
            Describe(rRequest, iWay));
    }
    void SetStatus(int32_t iStatus)
    {
        // The list is cleared after the change, not before, because a status change can post
        // requests itself, such as the release of held controls when a game is left.
        m_pInterpreter->SetGameStatus(iStatus);
        m_asPosted.clear();
    }
    // Queues the events in order, runs one input step and returns what that step posted. Earlier
    // recordings are dropped first, so results never mix between calls.
    std::vector<std::string> Process(const std::vector<sInputEvent>& aEvents)
    {
        m_asPosted.clear();
        for (const sInputEvent& rEvent : aEvents)
        {
            m_pEngines->GetInput()->GetEvents().Add(rEvent);
        }
        m_pInterpreter->ProcessInput();
        // The queue must be empty after a step even when events were ignored or dropped, or they
        // would leak into the next call.
        EXPECT_EQ(m_pEngines->GetInput()->GetEvents().GetSize(), 0u);
        return m_asPosted;
    }
    int32_t Cell(int32_t iKey, int32_t iModifier, int32_t iType) const
    {
        // A cell holds the bound event number, and 0 means that nothing is bound there.
        return m_pInterpreter->GetBinding(iKey, iModifier, iType);
    }

    // Members are destroyed in reverse order, so the directory, declared first, outlives the core
    // services.
    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    double m_dNow = 0.0;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cInputInterpreter* m_pInterpreter = nullptr;
    std::vector<std::string> m_asPosted;
};

using tPosted = std::vector<std::string>;
} // namespace

TEST_F(cInputInterpreterTest, EveryStatusLoadsItsSampleBindingsWithoutReports)
{
    m_tCore.ClearReports();
    // Status 0 comes last on purpose: the table has been filled by the other statuses, so finding
    // it empty afterwards shows that it was cleared rather than never loaded.
    for (int32_t iStatus : {1, 2, 3, 4, 0})
    {
        SetStatus(iStatus);
        EXPECT_EQ(m_pInterpreter->GetGameStatus(), iStatus);
    }
    EXPECT_EQ(m_tCore.GetReports().size(), 0u) << m_tCore.DescribeReports();
    // Status 0 empties the table.
    for (int32_t iKey = 0; iKey < static_cast<int32_t>(k_BINDING_KEYS); ++iKey)
    {
        for (int32_t iType = 0; iType < static_cast<int32_t>(k_BINDING_TYPES); ++iType)
        {
            // Modifier 0 stands for the plain keyboard and 8 for the first pad; the other
            // modifiers are not looked at. ASSERT stops at the first bound cell instead of
            // printing a failure for each.
            ASSERT_EQ(Cell(iKey, 0, iType), 0);
            ASSERT_EQ(Cell(iKey, 8, iType), 0);
        }
    }
    SetStatus(1);
    EXPECT_EQ(Cell(E_KEYS::lkDOWN, 0, KU), 150);
    EXPECT_EQ(Cell(E_KEYS::lkPAD_A, 8, PU), 154);
    SetStatus(3);
    EXPECT_EQ(Cell(E_KEYS::lkESC, 0, KU), 198);
    EXPECT_EQ(Cell(E_KEYS::lkPAD_A, 9, PD), 85); // from "Controls.ini"
    SetStatus(2);
    EXPECT_EQ(Cell(E_KEYS::lkMOUSE_LEFTBUTTON, 0, MU), 249);

    m_tCore.ClearReports();
    // 5 is outside the statuses used above, and the interpreter is expected to answer it with an
    // error report.
    m_pInterpreter->SetGameStatus(5);
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "unapropriate status in a game loop"));
}

TEST_F(cInputInterpreterTest, BindingSectionsToTableCells)
{
    struct sCase
    {
        const char* m_pName;
        const char* m_pSection; // body of section PCK_CarAccelerateP1
        int32_t m_iKey, m_iModifier, m_iType;
        int32_t m_iEvent; // expected cell
        // Null means that the trace channel is not checked for this case, not that it must be
        // silent.
        const char* m_pTrace;
    };
    // Names match in any letter case, and a number may be followed by words: "85 the up arrow" is
    // read as 85 and traced with the name lkUP. For values past the table the cell just below is
    // read, so key 169 looks at 168; a value clamped to the last index would show up there. A
    // section lacking its modifier or event binds nothing.
    const sCase aCases[] = {
        {"names", "key=lkUP\nmodifier=E_KEYMODIFER_NONE\nevent=E_INPUTEVENT_KEY_DOWN\n", 85, 0, 6,
         84, nullptr},
        {"number with extra words", "key=85 the up arrow\nmodifier=0\nevent=6\n", 85, 0, 6, 84,
         "section PCK_CarAccelerateP1 key lkUP"},
        {"modifier number", "key=lkUP\nmodifier=9\nevent=E_INPUTEVENT_KEY_DOWN\n", 85, 9, 6, 84,
         "section PCK_CarAccelerateP1 modif E_KEYMODIFER_PAD2"},
        {"event number", "key=lkUP\nmodifier=0\nevent=10\n", 85, 0, 10, 84,
         "section PCK_CarAccelerateP1 input event E_INPUTEVENT_PAD_BUTTONUP"},
        {"capitals", "key=LKUP\nmodifier=e_keymodifer_none\nevent=E_INPUTEVENT_KEY_DOWN\n", 85, 0,
         6, 84, nullptr},
        {"alias", "key=lkPAD_CROSS\nmodifier=E_KEYMODIFER_PAD1\nevent=E_INPUTEVENT_KEY_DOWN\n", 155,
         8, 6, 84, nullptr},
        {"missing event", "key=lkUP\nmodifier=0\n", 85, 0, 6, 0, nullptr},
        {"missing modifier", "key=lkUP\nevent=6\n", 85, 0, 6, 0, nullptr},
        {"unknown name", "key=lkNOWHERE\nmodifier=0\nevent=6\n", 85, 0, 6, 0,
         "unknown key lkNOWHERE"},
        {"key past the table", "key=169\nmodifier=0\nevent=6\n", 168, 0, 6, 0, "key 169"},
        {"modifier past the table", "key=lkUP\nmodifier=12\nevent=6\n", 85, 11, 6, 0,
         "modifier 12"},
        {"type past the table", "key=lkUP\nmodifier=0\nevent=19\n", 85, 0, 18, 0, "event 19"},
    };
    for (const sCase& rCase : aCases)
    {
        // The stream is a temporary, closed at the end of this statement, so the text is on disk
        // before LoadBindings opens the file.
        std::ofstream("Bin/Settings/Bindings.ini", std::ios::trunc) << "[PCK_CarAccelerateP1]\n"
                                                                    << rCase.m_pSection;
        m_tCore.ClearReports();
        m_pInterpreter->LoadBindings("Bindings.ini");
        // The missing event case reads the cell that the capitals case filled with 84. Its 0
        // therefore also shows that old bindings do not survive a load.
        EXPECT_EQ(Cell(rCase.m_iKey, rCase.m_iModifier, rCase.m_iType), rCase.m_iEvent)
            << rCase.m_pName;
        if (rCase.m_pTrace != nullptr)
        {
            EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_TRACE, rCase.m_pTrace))
                << rCase.m_pName << "\n"
                << m_tCore.DescribeReports();
        }
        // Bad values in the file may be traced but must not raise an assertion, whichever case is
        // running.
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << rCase.m_pName;
    }
    // A later section of the reading order wins on the same triple.
    std::ofstream("Bin/Settings/Bindings.ini", std::ios::trunc)
        << "[PCPAD1_GameReset]\nkey=lkPAD_START\nmodifier=8\nevent=10\n"
        << "[PCPAD1_PauseGame]\nkey=lkPAD_START\nmodifier=8\nevent=10\n";
    m_pInterpreter->LoadBindings("Bindings.ini");
    EXPECT_EQ(Cell(E_KEYS::lkPAD_START, 8, PU), 200);
}

TEST_F(cInputInterpreterTest, ControllerBindingsToTableCells)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iAction, m_iRecord, m_iButton, m_iController;
        int32_t m_iPressBase, m_iReleaseBase;
        std::vector<std::array<int32_t, 4>> m_aCells; // key, modifier, type, event
    };
    // The value follows the Windows key message layout: scan code 75 from bit 16 and the
    // extended-key flag in bit 24, which together are the left arrow.
    const int32_t iLeft = lwScanCodeToKey((75 << 16) | (1 << 24)).Get();
    // A button's cell gets the base plus the record index: record 3 with bases 88 and 108 gives 91
    // on press and 111 on release. A press base of -1 leaves the press unbound. A stick counts
    // only for the steering actions 2 and 3, where the event follows the record (73 for record 1,
    // 74 for record 2) and the bases are not used.
    const sCase aCases[] = {
        {"stick on accelerate", 0, 0, 163, 8, 84, 104, {{163, 8, 11, 0}, {163, 8, 9, 0}}},
        {"stick steering", 2, 1, 163, 9, 92, 112, {{163, 9, 11, 73}, {163, 9, 9, 0}}},
        {"right stick steering", 3, 2, 164, 10, 96, 116, {{164, 10, 13, 74}}},
        {"extended scan code",
         2,
         0,
         (75 << 16) | (1 << 24),
         0,
         92,
         112,
         {{iLeft, 0, 6, 92}, {iLeft, 0, 7, 112}}},
        {"launch on release only", 6, 0, 155, 8, -1, 132, {{155, 8, 10, 132}, {155, 8, 9, 0}}},
        {"pad button", 1, 3, 157, 11, 88, 108, {{157, 11, 9, 91}, {157, 11, 10, 111}}},
        {"unbound", 0, 0, 0, 8, 84, 104, {{0, 8, 9, 0}, {0, 8, 10, 0}}},
    };
    EXPECT_EQ(iLeft, E_KEYS::lkLEFT);
    sControlBindings& rBindings = m_pEngines->GetDataBank()->m_sControlBindings;
    for (const sCase& rCase : aCases)
    {
        // Starting from default bindings leaves one button set per case, so other records cannot
        // fill the cells being read.
        rBindings = sControlBindings();
        rBindings.m_asMain[rCase.m_iRecord].m_aiButton[rCase.m_iAction] = rCase.m_iButton;
        rBindings.m_asMain[rCase.m_iRecord].m_aiController[rCase.m_iAction] = rCase.m_iController;
        m_pInterpreter->ClearBindings();
        m_pInterpreter->ApplyControllerBindings(rCase.m_iAction, rCase.m_iPressBase,
                                                rCase.m_iReleaseBase);
        for (const auto& aCell : rCase.m_aCells)
        {
            EXPECT_EQ(Cell(aCell[0], aCell[1], aCell[2]), aCell[3]) << rCase.m_pName;
        }
    }
    // A damaged stored value (scan code 0x90, extended) reaches past the scan-code table.
    rBindings = sControlBindings();
    rBindings.m_asMain[0].m_aiButton[0] = (0x90 << 16) | (1 << 24);
    m_pInterpreter->ClearBindings();
    m_pInterpreter->ApplyControllerBindings(0, 84, 104);
    // The whole key range is scanned because a value read from beyond the scan-code table could
    // land on any key; it would show here as 84.
    for (int32_t iKey = 0; iKey < static_cast<int32_t>(k_BINDING_KEYS); ++iKey)
    {
        EXPECT_EQ(Cell(iKey, 0, KD), 0) << iKey;
    }
    // The alternate set is written after the primary one.
    rBindings = sControlBindings();
    rBindings.m_asMain[0].m_aiButton[5] = 160;
    rBindings.m_asMain[0].m_aiController[5] = 8;
    rBindings.m_asAlt[1].m_aiButton[5] = 160;
    rBindings.m_asAlt[1].m_aiController[5] = 8;
    m_pInterpreter->ClearBindings();
    m_pInterpreter->ApplyControllerBindings(5, -1, 136);
    // Both sets name key 160 with modifier 8. The primary record 0 writes 136 + 0 and the
    // alternate record 1 writes 136 + 1, so 137 shows which was written last.
    EXPECT_EQ(Cell(160, 8, PU), 137);
}

TEST_F(cInputInterpreterTest, PadsMapToPlayersThroughTheControllerNumbers)
{
    cDataBank* pBank = m_pEngines->GetDataBank();
    // The pad number is searched among the slots and the first match wins. Pad 2 is found in slot
    // 0, so player 5; pad 3 stands in slots 2 and 3 and takes slot 2, so player 7. Once slot 2
    // holds 9, the search goes on to slot 3, which has no player.
    const int32_t aiControllers[4] = {2, 0, 3, 3};
    std::memcpy(pBank->m_sOptions.m_aiControllers, aiControllers, sizeof(aiControllers));
    const int32_t aiPlayers[4] = {5, 6, 7, E_PLAYERS::E_PLAYER_NONE};
    SetLocalPlayers(*m_pLooper->GetClientSim(), m_pEngines->nGetMyWorkstationID(), aiPlayers);
    EXPECT_EQ(m_pInterpreter->GetPlayerOfController(2), 5);
    EXPECT_EQ(m_pInterpreter->GetPlayerOfController(0), 6);
    EXPECT_EQ(m_pInterpreter->GetPlayerOfController(1), 6); // no match: slot 1
    EXPECT_EQ(m_pInterpreter->GetPlayerOfController(3), 7);
    pBank->m_sOptions.m_aiControllers[2] = 9;
    EXPECT_EQ(m_pInterpreter->GetPlayerOfController(3), E_PLAYERS::E_PLAYER_NONE); // slot 3

    // The accelerate of controller index 3 drops when its slot is empty.
    SetStatus(3);
    // Modifier 11 is pad index 3, which now leads to no player, so the bound press posts nothing.
    EXPECT_EQ(Process({Event(PD, E_KEYS::lkPAD_A, 11)}), tPosted{});
}

TEST_F(cInputInterpreterTest, InputEventsToRequestsForEveryStatus)
{
    struct sCase
    {
        const char* m_pName;
        int32_t m_iStatus;
        std::vector<sInputEvent> m_aEvents;
        tPosted m_aExpected;
    };
    // Mouse coordinates are packed as extent in the high half and position in the low half. The
    // posted y is counted from the other edge: 600 - 50 gives the 550 in the expected strings.
    const int32_t iPos = (800 << 16) | 100; // x 100 in 800
    const int32_t iPosY = (600 << 16) | 50; // y 50 in 600
    // Car requests carry the player of the key or pad, while menu, mouse, editor camera and pause
    // requests carry 11. In the menus the raw event (type 12) is posted before the command (type
    // 11), whose last number is the pad index: modifier 9 gives 1. Modifier 12 lies past the
    // table, yet lkUP still accelerates as if unmodified. The paused escape case queues a second
    // release to show that it posts nothing at all.
    const sCase aCases[] = {
        // In game: keyboard, mouse, pads.
        {"accelerate", 3, {Event(KD, E_KEYS::lkUP)}, {"I32p0:1,1"}},
        {"accelerate with shift", 3, {Event(KD, E_KEYS::lkUP, 1)}, {"I32p0:1,1"}},
        {"accelerate released", 3, {Event(KU, E_KEYS::lkUP)}, {"I32p0:1,0"}},
        {"second keyboard player", 3, {Event(KD, E_KEYS::lkJ)}, {"I32p1:7,1"}},
        {"alternate keys of player 1", 3, {Event(KD, E_KEYS::lkA)}, {"I32p0:7,1"}},
        {"brake of pad 4", 3, {Event(PU, E_KEYS::lkPAD_X, 11)}, {"I32p3:2,0"}},
        {"steer with the stick",
         3,
         {Event(AL, E_KEYS::lkPAD_LEFTANALOGBUTTON, 9, 20, -5)},
         {"I33p1:20,-5,0"}},
        {"launch bonus", 3, {Event(KU, E_KEYS::lkSPACE)}, {"R34p0:"}},
        {"next bonus", 3, {Event(KU, E_KEYS::lkPGDN)}, {"R35p0:1,12"}},
        {"previous bonus", 3, {Event(PU, E_KEYS::lkPAD_L1, 8)}, {"R35p0:0,12"}},
        {"camera switch", 3, {Event(KU, E_KEYS::lkC)}, {"L46p0:0"}},
        {"pause in solo", 3, {Event(KU, E_KEYS::lkESC)}, {"R26p11:4,-1"}},
        {"pause of pad 3", 3, {Event(PU, E_KEYS::lkPAD_START, 10)}, {"R26p11:4,-1"}},
        {"reload cars", 3, {Event(KU, E_KEYS::lkF5, 2)}, {"R45p11:"}},
        {"first gear does nothing", 3, {Event(KD, E_KEYS::lkF5)}, {}},
        {"unbound key", 3, {Event(KD, E_KEYS::lkZ)}, {}},
        {"mouse move", 3, {Event(MM, 0, 0, iPos, iPosY)}, {"L9p11:100,550,800,600,0"}},
        {"mouse release",
         3,
         {Event(MU, E_KEYS::lkMOUSE_RIGHTBUTTON, 0, iPos, iPosY)},
         {"L9p11:100,550,800,600,32"}},
        {"bad type", 3, {Event(0, 0)}, {}},
        {"key past the table", 3, {Event(KD, 200, 0)}, {}},
        {"modifier past the table", 3, {Event(KD, E_KEYS::lkUP, 12)}, {"I32p0:1,1"}},
        // Front end: raw releases for the menus, then the menu command.
        {"menu down", 1, {Event(KU, E_KEYS::lkDOWN)}, {"L12p11:7,86,0,0,0", "L11p11:6,0"}},
        {"press not passed", 1, {Event(KD, E_KEYS::lkDOWN)}, {}},
        {"validate with pad 2",
         1,
         {Event(PU, E_KEYS::lkPAD_A, 9)},
         {"L12p11:10,155,9,0,0", "L11p11:10,1"}},
        {"start", 1, {Event(KU, E_KEYS::lkENTER)}, {"L12p11:7,41,0,0,0", "L11p11:10,0"}},
        {"back", 1, {Event(PU, E_KEYS::lkPAD_Y, 8)}, {"L12p11:10,158,8,0,0", "L11p11:9,0"}},
        {"shoulder of pad 4",
         1,
         {Event(PU, E_KEYS::lkPAD_R1, 11)},
         {"L12p11:10,160,11,0,0", "L11p11:16,3"}},
        {"unbound release", 1, {Event(KU, E_KEYS::lkZ)}, {"L12p11:7,57,0,0,0"}},
        // Paused: the keyboard's start (Enter) validates the pause menu's button, escape
        // resumes and drops the rest of the step.
        {"enter while paused",
         4,
         {Event(KU, E_KEYS::lkENTER)},
         {"L12p11:7,41,0,0,0", "L11p11:10,0"}},
        {"escape while paused",
         4,
         {Event(KU, E_KEYS::lkESC), Event(KU, E_KEYS::lkDOWN)},
         {"L11p11:8,0"}},
        // Editor: free camera and selection.
        {"camera forward", 2, {Event(KD, E_KEYS::lkW)}, {"L5p11:13,1"}},
        {"camera stop", 2, {Event(KU, E_KEYS::lkW)}, {"L5p11:13,0"}},
        {"camera pitch", 2, {Event(KD, E_KEYS::lkQ)}, {"L5p11:11,1"}},
        {"pad camera", 2, {Event(PD, E_KEYS::lkPAD_Y, 8)}, {"L5p11:21,1"}},
        {"select",
         2,
         {Event(MU, E_KEYS::lkMOUSE_LEFTBUTTON, 0, iPos, iPosY)},
         {"L9p11:100,550,800,600,1"}},
        // No status: nothing bound, the mouse still reaches the client.
        {"nothing bound", 0, {Event(KU, E_KEYS::lkESC), Event(PU, E_KEYS::lkPAD_A, 8)}, {}},
        {"mouse without status", 0, {Event(MM, 0, 0, iPos, iPosY)}, {"L9p11:100,550,800,600,0"}},
    };
    // The cases share one interpreter and the player and pad mapping from SetUp; setting the
    // status before each one loads the bindings it needs.
    for (const sCase& rCase : aCases)
    {
        SetStatus(rCase.m_iStatus);
        EXPECT_EQ(Process(rCase.m_aEvents), rCase.m_aExpected) << rCase.m_pName;
    }
}

TEST_F(cInputInterpreterTest, FinishedPlayerAndNetworkMenu)
{
    cClientSim* pClientSim = m_pLooper->GetClientSim();
    SetStatus(3);
    pClientSim->StartChallengeIntro();
    // The one request is the mouse report itself.
    EXPECT_EQ(Process({Event(MU, E_KEYS::lkMOUSE_LEFTBUTTON)}).size(), 1u);
    EXPECT_TRUE(pClientSim->IsChallengeIntroRunning()); // a mouse release skips nothing
    // This key has no in-game binding, so skipping the intro does not depend on the table.
    Process({Event(KD, E_KEYS::lkZ)});
    EXPECT_FALSE(pClientSim->IsChallengeIntroRunning());

    // A finished player validates the continue button with the pad's A or the keyboard's Enter,
    // while the game goes on underneath; a player still racing does not.
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkENTER)}), tPosted{});
    // State 4 is the finished player and 3 the racing one; the test switches between them to turn
    // the continue button on and off.
    SendPlayerState(*pClientSim, 0, 4);
    // Only the menu command is posted here, without the raw event that accompanies it in the front
    // end.
    EXPECT_EQ(Process({Event(PU, E_KEYS::lkPAD_A, 8)}), tPosted{"L11p11:10,0"});
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkENTER)}), tPosted{"L11p11:10,0"});
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkPADENTER)}), tPosted{"L11p11:10,0"});
    EXPECT_EQ(Process({Event(KD, E_KEYS::lkENTER)}), tPosted{}) << "menus act on the release";
    SendPlayerState(*pClientSim, 0, 3);

    // With the network menu open the pads drive the menus; the raw events reach them.
    pClientSim->ToggleNetworkPauseMenu();
    // The pad's start button would ask for a pause in a running game and lkUP would accelerate;
    // with the menu open neither request appears.
    EXPECT_EQ(Process({Event(PU, E_KEYS::lkPAD_START, 8), Event(KD, E_KEYS::lkUP)}),
              tPosted{"L12p11:10,154,8,0,0"});
    // The call is a toggle, so this second one closes the menu again; the reset checks below need
    // normal game input.
    pClientSim->ToggleNetworkPauseMenu();

    // Position reset only for a playing player, and only when the challenge allows it.
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkBACKSP)}), tPosted{"R47p0:"});
    SendPlayerState(*pClientSim, 0, 4);
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkBACKSP)}), tPosted{});
    // The player is racing again before resets are forbidden, so the missing request can only come
    // from the flag.
    SendPlayerState(*pClientSim, 0, 3);
    m_pEngines->GetDataBank()->GetLocalGameParams().m_sRaceParams.m_sScoring.m_bCarResetsAllowed =
        false;
    EXPECT_EQ(Process({Event(KU, E_KEYS::lkBACKSP)}), tPosted{});
}

TEST_F(cInputInterpreterTest, ReleaseAllStopsTheCameraAndEveryLocalCar)
{
    // Slots 1 and 3 are left empty to show that they are skipped: one camera stop is posted, then
    // one car release for each of players 0 and 2.
    const int32_t aiPlayers[4] = {0, E_PLAYERS::E_PLAYER_NONE, 2, E_PLAYERS::E_PLAYER_NONE};
    SetLocalPlayers(*m_pLooper->GetClientSim(), m_pEngines->nGetMyWorkstationID(), aiPlayers);
    m_asPosted.clear();
    m_pInterpreter->ReleaseAll();
    EXPECT_EQ(m_asPosted, (tPosted{"L5p11:0,1", "R32p0:0,0", "R32p2:0,0"}));
}

TEST_F(cInputInterpreterTest, KeysDriveTheCarsOfTheServerWithStampedRequests)
{
    SetStatus(3);
    m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop = 42;
    // Server data is read right after Process with no main loop step between, so a car request
    // must take effect while it is being posted.
    cPlayerManager* pPlayers = m_pLooper->GetServerSim()->GetPlayerManager();
    Process({Event(KD, E_KEYS::lkUP), Event(KD, E_KEYS::lkLEFT), Event(PD, E_KEYS::lkPAD_X, 9)});
    // The index is the first number of the car request, 1 in "I32p0:1,1". A pressed control reads
    // 50 and a released one 0.
    EXPECT_EQ(pPlayers->GetPlayerData(0).m_auControls[1], 50); // accelerate
    EXPECT_EQ(pPlayers->GetPlayerData(0).m_auControls[7], 50); // turn left
    EXPECT_EQ(pPlayers->GetPlayerData(1).m_auControls[2], 50); // pad 2 brakes player 2

    // The release happens in a later simulation loop than the press.
    m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop = 43;
    Process({Event(KU, E_KEYS::lkUP)});
    EXPECT_EQ(pPlayers->GetPlayerData(0).m_auControls[1], 0);
    // Releasing one key must leave the other held control alone.
    EXPECT_EQ(pPlayers->GetPlayerData(0).m_auControls[7], 50);

    // Leaving the game releases every control.
    SetStatus(4);
    EXPECT_EQ(pPlayers->GetPlayerData(0).m_auControls[7], 0);
    EXPECT_EQ(pPlayers->GetPlayerData(1).m_auControls[2], 0);
}

TEST_F(cInputInterpreterTest, MainLoopStatusPausesThePadOutput)
{
    cOutputInterpreter& rOutput = m_pLooper->GetClientSim()->GetOutputInterpreter();
    EXPECT_TRUE(rOutput.m_bInit);
    // The steps build on each other. Status 4 pauses the output, status 1 leaves it as it was
    // (false at first, true after 4), and statuses 3 and 2 lift the pause.
    const std::pair<int32_t, bool> aSteps[] = {{1, false}, {4, true}, {1, true}, {3, false},
                                               {4, true}, {2, false}};
    for (const auto& [iStatus, bPaused] : aSteps)
    {
        // The status goes through the main loop, not the fixture's own interpreter, since the loop
        // has to pass it on to the output side.
        m_pLooper->SetGameStatus(iStatus);
        EXPECT_EQ(rOutput.m_abPause[1], bPaused) << iStatus;
    }
}

// The screenshot key asks the graph engine for a picture of the next frame and says so on the
// console. (The editor's selection key is played in the client simulation's editor tests.)
TEST_F(cInputInterpreterTest, ScreenshotKeyAsksForAPicture)
{
    cEngineGraph* pGraph = m_pEngines->GetGraph();
    // ASSERT ends the test here, since the pointer is used below.
    ASSERT_NE(pGraph, nullptr);
    SetStatus(3);
    EXPECT_FALSE(pGraph->IsScreenshotRequested());
    Process({Event(KU, E_KEYS::lkF12)});
    EXPECT_TRUE(pGraph->IsScreenshotRequested());
    ASSERT_EQ(pGraph->GetConsoleShown(), 1u);
    // Searching backwards from position 0 can match only at the start, so the result 0 means that
    // the line begins with this text. What follows the bracket is not checked.
    EXPECT_EQ(std::string(pGraph->GetConsoleLine(0).GetText()).rfind("Screenshot : Quorvel (", 0), 0u)
        << pGraph->GetConsoleLine(0).GetText();
}
