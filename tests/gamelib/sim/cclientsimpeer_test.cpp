// A network client takes its orders from a server that may lie: every order it reads is checked
// before an assertion could see its values, and a lying order leaves its world as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <climits>
#include <functional>
#include <string>

#include "cclientsim.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "lnpacket.h"
#include "corderinbox.h"
#include "cresident.h"
#include "cresidentcamera.h"
#include "cresidentcarbonus.h"
#include "cresidentpickupbonus.h"
#include "cresidentcontroller.h"
#include "csoundeventmanager.h"
#include "cworld.h"
#include "lgcamerasettings.h"
#include "lglightmanager.h"
#include "lgmatrix.h"
#include "cworldcontrollers.h"
#include "netloopback.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "serversimfixture.h"

namespace
{
// A race of one local player built while this machine plays solo; then it joins a host and
// becomes a network client, whose order inbox gets the server's records.
class cClientSimPeerTest : public cServerSimFixture
{
protected:
    // The base fixture comes first, because the looper used below belongs to it. The level file
    // has to exist before the race starts, and the reports are cleared last, so that a test begins
    // with none from the building of the race.
    void SetUp() override
    {
        cServerSimFixture::SetUp();
        DrawWith(m_tDevice);
        m_pClient = m_pLooper->GetClientSim();
        // A level with one crate. The first test looks for it as the resident of primitive type
        // and stops if there is none, so this object must stay in the file.
        WriteTestFile("Bin/Levels/FrBistroDayRace",
                      "[Crate]\nPosition=1,2,3\nDirectionAT=0,0,1\nDirectionUP=0,1,0\n"
                      "Filename=\"Crate.ini\"\n");
        StartLocalDayRace();
        // The second net is only initialised here. Each test opens it for joining itself, after it
        // has taken what it needs from the solo race.
        m_tHost.Init();
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        // The engine's net goes back to solo before its host closes, so that the base fixture
        // takes the race down as a solo machine and not as a client whose host has gone.
        m_pEngines->GetNet()->SetStatus(E_NET_STATUS_SOLO);
        m_tHost.Close();
        cServerSimFixture::TearDown();
    }
    // Puts an order straight into the inbox, past the network activity's checks, so what refuses
    // it is the code behind the inbox. The tests do not free an order after handing it over here.
    void Deliver(sOrder* pOrder) { m_pLooper->GetOrderInbox()->ReceiveOrder(pOrder); }
    // Builds a sender and sends nothing yet: the order goes out when the returned function is
    // called, which is why the set-up orders below end in an extra pair of brackets. Resident 0 is
    // used for orders meant for the world, and another id names the resident addressed.
    template <typename T>
    std::function<void()> Order(uint32_t uResident, std::function<void(T&)> fnFill)
    {
        return [this, uResident, fnFill]()
        {
            // A new order is made at each call, so one sender can be used repeatedly. The computer
            // driver's sender depends on this: it is called once as a proper order and again as a
            // row of the table.
            T* pOrder = NewOrderOf<T>(uResident);
            fnFill(*pOrder);
            Deliver(pOrder);
        };
    }
    // The world's residents and what the client knows of the race.
    std::string World()
    {
        // A snapshot as text: two equal strings mean that nothing listed here changed, and a
        // failed comparison prints both states. A new piece of state that a refused order must not
        // touch has to be added here before the tests can notice it.
        std::string s;
        const cResidentController* pTable =
            m_pLooper->GetWorldAccess()->GetWorld()->GetResidentController();
        // Ids start at 1, as 0 stands for no resident in these tests. Id and type are both
        // written, so a resident replaced by one of another type under the same id shows up as
        // well, for instance "12:3" turning into "12:5".
        for (uint32_t u = 1; u < pTable->GetSize(); ++u)
        {
            if (const cResident* pResident = pTable->GetResident(u))
            {
                s += std::to_string(u) + ":" + std::to_string(pResident->GetResidentType()) + " ";
            }
        }
        s += "| world " + std::to_string(m_pClient->GetWorldID()) + " camera " +
             std::to_string(m_pClient->GetWorldCameraID()) + " countdown " +
             std::to_string(m_pClient->GetCountDownStep()) + " loading " +
             std::to_string(m_pClient->HasLoadingScreen()) + " status " +
             std::to_string(m_pLooper->GetGameStatus()) + " |";
        // Car, state and computer driver of player slots 0 to 7. The computer driver that the
        // first test gives to slot 3 appears here, so losing it would show as a change.
        for (uint32_t u = 0; u < 8; ++u)
        {
            s += " " + std::to_string(m_pClient->GetPlayerCarID(int32_t(u))) + "," +
                 std::to_string(m_pClient->GetPlayerState(int32_t(u))) + "," +
                 std::to_string(m_pClient->IsLocalPNJ(u));
        }
        for (uint32_t u = 0; u < 4; ++u)
        {
            s += " local " + std::to_string(m_pClient->GetLocalPlayer(u));
        }
        // The game parameters are compared by the race style and each player's name, team and car,
        // which covers the fields that the game parameter rows spoil: a team of 40, a style of -2
        // and an overlong name.
        const sGameParams& rParams = Params();
        s += " | style " + std::to_string(rParams.m_sRaceParams.m_iRaceStyle);
        for (const sGamePlayer& rPlayer : rParams.sPlayers)
        {
            s += " " + std::string(rPlayer.m_sPlayerInfo.m_sName.GetText()) + "/" +
                 std::to_string(rPlayer.m_sPlayerInfo.m_eTeam.Get()) + "/" +
                 std::to_string(rPlayer.m_sPlayerInfo.eCar.Get());
        }
        return s;
    }

    // The record as the transport hands it over from the server, through the network
    // activity's checks to the order inbox, as the main loop takes it.
    void FromServer(const void* pRecord, uint32_t uSize)
    {
        lnPacket* pMessage = lnPacket::Create();
        // A failed assertion here leaves only this helper; the calling test goes on with its own
        // checks.
        ASSERT_TRUE(pMessage != nullptr && pMessage->Set(ePacket_UserMessage, true, pRecord, uSize));
        cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
        pActivity->ReceiveMessage(pMessage, nullptr);
        // The packet is destroyed before the orders are read, so the received orders must not
        // point into its memory.
        lnPacket::Destroy(pMessage);
        // This is a reference to the activity's own list, not a copy, so emptying it below empties
        // the list in the activity.
        lcArray<sOrder*>& rOrders = pActivity->GetReceivedOrders();
        for (uint32_t i = 0; i < rOrders.GetSize(); ++i)
        {
            Deliver(rOrders[i]);
        }
        // The orders were handed to the inbox in the loop. If they stayed listed, the next call
        // would deliver the same pointers a second time.
        rOrders.RemoveAll();
    }

    cTestModelDevice m_tDevice;
    // Borrowed from the looper in SetUp, never deleted here.
    cClientSim* m_pClient = nullptr;
    // The host lives in the same process as the client: the engine's own net joins this one over
    // loopback, so a test needs no second program.
    cNet m_tHost;
};

// The values of an index field at its bounds and beyond them.
std::vector<int32_t> BoundsAndBeyond(const sOrderIndexField& rField)
{
    // A one-byte field cannot carry a negative number or anything above 255, so only the upper
    // side is tried beyond the table. Bounds 0 to 3 give 0, 3, 255 and 4. With an upper bound of
    // 255 no byte lies beyond the table, and the values are just the bounds, with 255 listed
    // twice.
    if (rField.m_uBytes == 1)
    {
        std::vector<int32_t> a = {rField.m_iMin, rField.m_iMax, 255};
        if (rField.m_iMax < 255)
        {
            a.push_back(rField.m_iMax + 1);
        }
        return a;
    }
    // Bounds 0 to 7 give 0, 7, -1, 8 and the two ends of the int range. The neighbours catch a
    // bound that is off by one, the ends catch arithmetic on the value before it is checked.
    return {rField.m_iMin, rField.m_iMax, rField.m_iMin - 1, rField.m_iMax + 1, INT_MIN, INT_MAX};
}
} // namespace

// Each row is one order a lying server sends, with values no honest server sends: the client
// reports it once (no box, no error), and its world and race stay as they were.
TEST_F(cClientSimPeerTest, HostileOrdersFromTheServerChangeNothingAndRaiseNoBox)
{
    // The ids are read while the race still stands as it was built solo. The rows need a real car,
    // world and camera: an order addressed to a missing resident would be dropped for that reason
    // and the value under test would not be reached.
    const uint32_t uCar = m_pClient->GetPlayerCarID(0);
    ASSERT_NE(uCar, 0u) << m_tCore.DescribeReports();
    const uint32_t uWorld = m_pClient->GetWorldID();
    ASSERT_NE(uWorld, 0u);
    ASSERT_NE(m_pClient->GetWorldCameraID(), 0u);
    // The level's crate: a resident that is neither the world nor a car.
    uint32_t uCrate = 0;
    const cResidentController* pTable =
        m_pLooper->GetWorldAccess()->GetWorld()->GetResidentController();
    // The search runs to the end of the table without stopping, so with several primitives the one
    // with the highest id would be taken.
    for (uint32_t u = 1; u < pTable->GetSize(); ++u)
    {
        const cResident* pResident = pTable->GetResident(u);
        if (pResident != nullptr && pResident->GetResidentType() == E_RESIDENT_PRIMITIVE)
        {
            uCrate = u;
        }
    }
    ASSERT_NE(uCrate, 0u);
    // The host must be listening before the client joins. The port is picked at run time, so that
    // a port already in use does not fail the test.
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    ASSERT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), m_tHost));
    // Read after the join, so that the order below names this machine by the id it has in the
    // host's session.
    const int32_t iMine = m_pEngines->GetNet()->GetMyWorkstationID();
    ASSERT_TRUE(m_pEngines->GetNet()->IsNetworkClient());
    // The server gives this workstation a computer driver.
    const auto fnComputerDriver = Order<sOrderLocalPlayer>(0,
                                                           [iMine](sOrderLocalPlayer& o)
                                                           {
                                                               o.m_iWorkstation = iMine;
                                                               o.m_iPlayer = 3;
                                                               o.m_uComputerDriver = 1;
                                                           });
    // The first delivery is a proper order and must take effect, as the next line asserts. Only
    // then is the same order in the table below a repetition.
    fnComputerDriver();
    ASSERT_TRUE(m_pClient->IsLocalPNJ(3));
    // A row is a name for the failure message and a sender. Building the table sends nothing;
    // ExpectDropped calls the sender after it has taken its snapshot.
    struct sCase
    {
        const char* m_pName;
        std::function<void()> m_fnSend;
    };
    // The rows share one race and run in order. That works because a refused order leaves
    // everything as it was, so each row meets the state that the first one met. A row that is
    // meant to change the world does not belong in this table.
    const sCase aCases[] = {
        {"a second world", Order<sOrderWorldCreate>(0,
                                                    [](sOrderWorldCreate& o)
                                                    {
                                                        // What makes this order a lie is that a world
                                                        // already exists. The id 4001 is not used anywhere
                                                        // else in the test, so a clash of ids is not what
                                                        // the row tries; the same goes for camera 4002 in
                                                        // the next row.
                                                        o.m_iUniverse = 2;
                                                        o.m_uWorldID = 4001;
                                                    })},
        {"a second free camera", Order<sOrderCameraManagerCreate>(0,
                                                                  [](sOrderCameraManagerCreate& o)
                                                                  {
                                                                      o.m_uID = 4002;
                                                                      o.m_iCameraKind = 0;
                                                                  })},
        {"destroy of no resident",
         Order<sOrderDestroy>(0, [](sOrderDestroy& o) { o.m_uResidentID = 4000; })},
        {"destroy of id 0", Order<sOrderDestroy>(0, [](sOrderDestroy& o) { o.m_uResidentID = 0; })},
        {"validation of a resident that is no car",
         Order<sOrderValidation>(uCrate, [](sOrderValidation& o) { o.m_iKind = 1; })},
        {"validation of an unknown kind",
         Order<sOrderValidation>(uCar, [](sOrderValidation& o) { o.m_iKind = 77; })},
        {"countdown step -2",
         Order<sOrderValidation>(uCar,
                                 [](sOrderValidation& o)
                                 {
                                     // Without the flag the row goes down to -2. The rows that
                                     // follow set the flag, and with it -1 and 4 must be refused
                                     // too.
                                     o.m_iKind = 0;
                                     o.m_fValue = -2.0f;
                                 })},
        {"shown countdown step 4",
         Order<sOrderValidation>(uCar,
                                 [](sOrderValidation& o)
                                 {
                                     o.m_iKind = 0;
                                     o.m_fValue = 4.0f;
                                     o.m_uFlag = 1;
                                 })},
        {"shown countdown step -1",
         Order<sOrderValidation>(uCar,
                                 [](sOrderValidation& o)
                                 {
                                     o.m_iKind = 0;
                                     o.m_fValue = -1.0f;
                                     o.m_uFlag = 1;
                                 })},
        {"shown countdown step NaN",
         Order<sOrderValidation>(uCar,
                                 [](sOrderValidation& o)
                                 {
                                     o.m_iKind = 0;
                                     // NaN compares false with every number, so a check of the
                                     // form "below the lowest or above the highest" lets it
                                     // through. The range check has to be written so that NaN
                                     // fails it.
                                     o.m_fValue = std::nanf("");
                                     o.m_uFlag = 1;
                                 })},
        {"shown validation of kind 8",
         Order<sOrderValidation>(uCar,
                                 [](sOrderValidation& o)
                                 {
                                     // Kind 8 is sent with the flag set, while the unknown kind 77
                                     // above is sent without setting it, so both ways through the
                                     // order meet a kind they must refuse.
                                     o.m_iKind = 8;
                                     o.m_uFlag = 1;
                                 })},
        {"a car's creation named to a resident (its id would reach the road analyser)",
         Order<sOrderCarCreate>(uCrate,
                                [](sOrderCarCreate& o)
                                {
                                    o.m_uID = 0;
                                    o.m_iPlayer = 2;
                                })},
        {"game status named to the player's car",
         Order<sOrderGameStatus>(uCar, [](sOrderGameStatus& o) { o.m_iStatus = 4; })},
        {"graph link of no node", Order<sOrderRoadGraphLink>(0,
                                                             [](sOrderRoadGraphLink& o)
                                                             {
                                                                 o.m_uValue1 = 4000;
                                                                 // A number close to the top of the unsigned range:
                                                                 // adding 16 to it gives 0, so a check that first
                                                                 // adds to the id and then compares could take it for
                                                                 // a small one.
                                                                 o.m_uValue2 = 0xFFFFFFF0u;
                                                             })},
        {"graph node past the table", Order<sOrderGraphNodeCreate>(0,
                                                                   [](sOrderGraphNodeCreate& o)
                                                                   {
                                                                       o.m_uID = 4004;
                                                                       o.m_uNodeID = 5000;
                                                                   })},
        {"challenge rebuild outside the editor", Order<sOrderChallengeRebuild>(0, [](auto&) {})},
        {"loading screen of an unknown phase",
         Order<sOrderLoadingProgress>(0, [](sOrderLoadingProgress& o) { o.m_iPhase = 9; })},
        {"destruction of no loading screen",
         Order<sOrderLoadingProgress>(0, [](sOrderLoadingProgress& o) { o.m_iPhase = 3; })},
        {"local computer driver twice", fnComputerDriver},
        {"game status 77",
         Order<sOrderGameStatus>(0, [](sOrderGameStatus& o) { o.m_iStatus = 77; })},
        {"game parameters with a team of 40",
         Order<sOrderGameParams>(0,
                                 [this](sOrderGameParams& o)
                                 {
                                     // The race's current parameters are copied first and one
                                     // thing is spoiled afterwards. The refusal can then only come
                                     // from the spoiled field, and if the order were accepted,
                                     // just that field would differ.
                                     o.m_sGameParams = Params();
                                     o.m_sGameParams.sPlayers[1].m_sPlayerInfo.m_bActive = true;
                                     // The number is written over the field's memory, past the
                                     // enum wrapper's own interface, in the way that bytes from
                                     // the network would land there.
                                     reinterpret_cast<int32_t&>(
                                         o.m_sGameParams.sPlayers[1].m_sPlayerInfo.m_eTeam) = 40;
                                 })},
        {"game parameters with a race style of -2",
         Order<sOrderGameParams>(0,
                                 [this](sOrderGameParams& o)
                                 {
                                     o.m_sGameParams = Params();
                                     o.m_sGameParams.m_sRaceParams.m_iRaceStyle = -2;
                                 })},
        {"game parameters with a name longer than its buffer",
         Order<sOrderGameParams>(0,
                                 [this](sOrderGameParams& o)
                                 {
                                     o.m_sGameParams = Params();
                                     // The name is filled as raw bytes for the same reason. Its
                                     // length claims 32767 characters while only 36 are written
                                     // after it, so code that trusted the length would read far
                                     // beyond the name.
                                     uint8_t* pName = reinterpret_cast<uint8_t*>(
                                         &o.m_sGameParams.sPlayers[0].m_sPlayerInfo.m_sName);
                                     pName[0] = 0xFF; // length 0x7FFF, narrow
                                     pName[1] = 0x7F;
                                     std::memset(pName + 2, 'x', 36);
                                 })},
    };
    // The one case a host's own orders must raise is a fault of the program, not of a peer.
    auto Reports = [this]()
    {
        // Counts the assertions and errors only. A refusal is expected to leave a report on some
        // other channel, which is why ExpectDropped checks the total number separately.
        return m_tCore.CountReports(E_ERRORCHANNEL_ASSERT) +
               m_tCore.CountReports(E_ERRORCHANNEL_ERROR);
    };
    // The snapshot comes before the sending, and the reports are cleared between the two, so that
    // the counts belong to this order alone. No assertion or error together with a total of one
    // means that the order was traced exactly once: a silent drop fails as much as a second report
    // does.
    auto ExpectDropped = [&](const sCase& r)
    {
        SCOPED_TRACE(r.m_pName);
        // The crate is the world's last object; its destruction is not among the rows.
        ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uCrate), nullptr);
        const std::string sBefore = World();
        m_tCore.ClearReports();
        r.m_fnSend();
        EXPECT_EQ(Reports(), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.GetReports().size(), 1u) << "one report\n" << m_tCore.DescribeReports();
        EXPECT_EQ(World(), sBefore);
    };
    for (const sCase& r : aCases)
    {
        ExpectDropped(r);
    }

    // Orders to the world's residents whose values would reach the residents' own checks.
    cSoundEventManager* pEvents = m_pLooper->GetWorldAccess()
                                      ->GetWorld()
                                      ->GetWorldControllers()
                                      ->GetSoundEventManager();
    // Two sound events are wanted: one that could be registered but is not, and one that is
    // registered. E_SOUND_EVENT_MAX marks a slot for which nothing has been found yet.
    uint32_t uFree2D = E_SOUND_EVENT_MAX, uRegistered2D = E_SOUND_EVENT_MAX;
    for (uint32_t e = 0; e < E_2D_SOUND_EVENT_MAX; ++e)
    {
        // An event without files is passed over, since the rows need events that fail for their
        // registration or place and not for lacking a sound.
        if (cSoundEventManager::GetEventFiles(e) == nullptr)
        {
            continue;
        }
        // The reference picks the slot that this event would fill, and the next line fills it only
        // if it is still empty, so the first match wins. If event 0 has no files, 1 is registered,
        // and 2 and 3 are not, the free one is 2 and the registered one is 1.
        uint32_t& rSlot = pEvents->GetEvent(e) == nullptr ? uFree2D : uRegistered2D;
        rSlot = rSlot == E_SOUND_EVENT_MAX ? e : rSlot;
    }
    ASSERT_LT(uFree2D, uint32_t(E_2D_SOUND_EVENT_MAX));
    // With nothing registered, the free event is the first one that has files. The next one with
    // files is then registered by a proper order, which keeps the two events different.
    if (uRegistered2D == E_SOUND_EVENT_MAX)
    {
        uRegistered2D = uFree2D + 1;
        while (cSoundEventManager::GetEventFiles(uRegistered2D) == nullptr)
        {
            ++uRegistered2D;
        }
        ASSERT_LT(uRegistered2D, uint32_t(E_2D_SOUND_EVENT_MAX));
        Order<sOrderSoundEventRegister>(0,
                                        [uRegistered2D](sOrderSoundEventRegister& o)
                                        {
                                            o.m_uEvent = uRegistered2D;
                                            o.m_uRegister = 1;
                                        })();
        ASSERT_NE(pEvents->GetEvent(uRegistered2D), nullptr);
    }
    const uint32_t uWorldCamera = m_pClient->GetWorldCameraID();
    // The row that attaches an attached camera again makes sense only if the player's camera
    // really follows something, so that is established here first.
    const auto* pPlayerCamera = dynamic_cast<const cResidentCamera*>(
        m_pLooper->GetWorldAccess()->GetResident(Params().sPlayers[0].m_uCameraID));
    ASSERT_NE(pPlayerCamera, nullptr);
    ASSERT_NE(pPlayerCamera->GetAttachedObjectID(), 0u) << "the player's camera follows its car";
    const uint32_t uPlayerCamera = Params().sPlayers[0].m_uCameraID;
    // Ids of residents that are properly created for the rows to address. The creations that must
    // be refused use 4010 instead, and can all share it because none of them may succeed in taking
    // it.
    const uint32_t uBonusBox = 4006, uOil = 4007;
    // A complete and valid bonus box. The respawn rows address it, so that the bonus type or
    // amount they carry is the only thing wrong with them.
    Order<sOrderPickUpBonusCreate>(0,
                                   [uBonusBox](sOrderPickUpBonusCreate& o)
                                   {
                                       sPickUpBonusDatas sDatas;
                                       sDatas.m_sFileName.AssignText("geometry/BonusBox.ldo");
                                       sDatas.m_fValidationRadius = 2.0f;
                                       sDatas.m_dReloadTime = 4.0;
                                       lcStringFixed<126> sDescriptor;
                                       sDescriptor.AssignText("BonusBox.ini");
                                       o.Init(uBonusBox, sDescriptor, lgMatrix(), sDatas, 0, 3);
                                   })();
    Order<sOrderOilCreate>(0,
                           [uOil, uCar](sOrderOilCreate& o)
                           {
                               o.m_uID = uOil;
                               o.m_uCarID = uCar;
                               o.m_iLauncher = 0;
                           })();
    // Both creations must have worked. Otherwise the orders sent to these ids would be dropped
    // because nobody is there, and the rows would pass without testing their values.
    ASSERT_NE(dynamic_cast<const cResidentPickUpBonus*>(
                  m_pLooper->GetWorldAccess()->GetResident(uBonusBox)),
              nullptr);
    ASSERT_NE(dynamic_cast<const cResidentCarBonus*>(m_pLooper->GetWorldAccess()->GetResident(uOil)),
              nullptr);
    const uint32_t uLight = 4008;
    // Makes the filler for a light order: a valid light, which the given function may then spoil
    // in one respect. The matrix and the settings are passed by reference, so the change is made
    // before Init packs them into the order.
    auto Light = [](uint32_t uID, std::function<void(lgMatrix&, sLightSettings&)> fnSpoil)
    {
        return [uID, fnSpoil](sOrderLightCreate& o)
        {
            lgMatrix mPlace;
            sLightSettings sLight;
            sLight.m_eLightingMethod = 1;
            fnSpoil(mPlace, sLight);
            lcStringFixed<126> sDescriptor;
            sDescriptor.AssignText("Light.ini");
            o.Init(uID, mPlace, sLight, sDescriptor);
        };
    };
    // The unspoiled light has to be accepted. This shows that the base values are good, so a later
    // light row is refused for what its function changed.
    Order<sOrderLightCreate>(0, Light(uLight, [](lgMatrix&, sLightSettings&) {}))();
    ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uLight), nullptr);
    EXPECT_EQ(Reports(), 0) << m_tCore.DescribeReports();
    // The same scheme for bonus boxes. The bonus is handed to the function beside the data because
    // it is a separate argument of Init and not a member of the data.
    auto BonusBox = [](std::function<void(sPickUpBonusDatas&, int32_t&)> fnSpoil)
    {
        return [fnSpoil](sOrderPickUpBonusCreate& o)
        {
            sPickUpBonusDatas sDatas;
            sDatas.m_sFileName.AssignText("geometry/BonusBox.ldo");
            sDatas.m_dReloadTime = 4.0;
            int32_t iBonus = 0;
            fnSpoil(sDatas, iBonus);
            lcStringFixed<126> sDescriptor;
            sDescriptor.AssignText("BonusBox.ini");
            o.Init(4010, sDescriptor, lgMatrix(), sDatas, iBonus, 3);
        };
    };
    // These rows go on with the same race plus the residents created above, and obey the same
    // rule: one report and no change.
    const sCase aResidentCases[] = {
        {"a creation of id 9000", Order<sOrderDefiCreate>(0,
                                                          [](sOrderDefiCreate& o)
                                                          {
                                                              sComDatas sCom;
                                                              sCom.m_sFileName.AssignText("D.ini");
                                                              o.Init(9000, sCom, sDefiDatas(), 2);
                                                          })},
        {"a sound event of no table", Order<sOrderSoundEventRegister>(0,
                                                                      [](sOrderSoundEventRegister& o)
                                                                      {
                                                                          o.m_uEvent = 900;
                                                                          o.m_uRegister = 1;
                                                                      })},
        {"a sound event released before its registration",
         Order<sOrderSoundEventRegister>(0,
                                         [uFree2D](sOrderSoundEventRegister& o)
                                         {
                                             // The event is inside the table and has files, so the
                                             // missing registration is the only reason to refuse
                                             // it. The row that plays it relies on the same event
                                             // being still unregistered.
                                             o.m_uEvent = uFree2D;
                                             o.m_uRegister = 0;
                                         })},
        {"a sound event played before its registration",
         Order<sOrderSoundEventPlay>(0, [uFree2D](sOrderSoundEventPlay& o) { o.m_uEvent = uFree2D; })},
        {"a sound event without place played at a place",
         Order<sOrderSoundEventPlay>(0,
                                     [uRegistered2D](sOrderSoundEventPlay& o)
                                     {
                                         // This event is registered, so playing it as such would
                                         // be in order. Only the claim that it has a position is
                                         // wrong for a 2D sound.
                                         o.m_uEvent = uRegistered2D;
                                         o.m_uHasPosition = 1;
                                     })},
        {"an attached camera attached again",
         Order<sOrderCameraAttach>(uPlayerCamera,
                                   [uCar](sOrderCameraAttach& o)
                                   {
                                       o.m_uCarID = uCar;
                                       o.m_uAttach = 1;
                                   })},
        {"a free camera detached",
         Order<sOrderCameraAttach>(uWorldCamera, [](sOrderCameraAttach& o) { o.m_uAttach = 0; })},
        {"a camera move 99",
         Order<sOrderFreeCameraKey>(uWorldCamera, [](sOrderFreeCameraKey& o) { o.m_iKey = 99; })},
        {"a camera's target in view 7",
         Order<sOrderCameraViewOverride>(uWorldCamera,
                                         [](sOrderCameraViewOverride& o) { o.m_uView = 7; })},
        {"a car control 5",
         Order<sOrderCarControl>(uCar, [](sOrderCarControl& o) { o.m_iControl = 5; })},
        {"a car camera of kind 2",
         Order<sOrderCarCameraType>(uCar, [](sOrderCarCameraType& o) { o.m_iCameraType = 2; })},
        {"a bonus action 9",
         Order<sOrderBonusState>(uCar, [](sOrderBonusState& o) { o.m_iKind = 9; })},
        {"a hit of a refill bonus", Order<sOrder98>(uCar, [](sOrder98& o) { o.m_iKind = 3; })},
        {"a taking of a pick-up sent to a car", Order<sOrderPickUpTaken>(uCar, [](auto&) {})},
        {"an amount of bonus type 12",
         Order<sOrder100>(uCar, [](sOrder100& o) { o.m_uValue1 = 12; })},
        {"a bonus box respawned with no bonus",
         Order<sOrderPickUpRespawn>(uBonusBox,
                                    [](sOrderPickUpRespawn& o)
                                    {
                                        // The amount is a good one here and only the type is
                                        // wrong; the next row turns this round and sends an amount
                                        // of 0 without touching the type.
                                        o.m_uBonusType = 12;
                                        o.m_uAmount = 1;
                                    })},
        {"a bonus box respawned with none of its bonus",
         Order<sOrderPickUpRespawn>(uBonusBox, [](sOrderPickUpRespawn& o) { o.m_uAmount = 0; })},
        {"a bonus in life status 7", Order<sOrder105>(uOil, [](sOrder105& o) { o.m_iValue = 7; })},
        {"a defi marker of no model", Order<sOrderDefiCreate>(0,
                                                              [](sOrderDefiCreate& o)
                                                              {
                                                                  sComDatas sCom;
                                                                  // The descriptor's file name is given, but the
                                                                  // marker's own data stay at their defaults, with no
                                                                  // model named. The proper marker further down names
                                                                  // one in addition.
                                                                  sCom.m_sFileName.AssignText("D.ini");
                                                                  o.Init(4010, sCom, sDefiDatas(), 2);
                                                              })},
        {"a bonus box of no model",
         Order<sOrderPickUpBonusCreate>(
             0, BonusBox([](sPickUpBonusDatas& r, int32_t&) { r.m_sFileName.AssignText(""); }))},
        {"a bonus box of no bonus",
         Order<sOrderPickUpBonusCreate>(0, BonusBox([](sPickUpBonusDatas&, int32_t& i) { i = 12; }))},
        {"a bonus box reloading in -1 s",
         Order<sOrderPickUpBonusCreate>(
             0, BonusBox([](sPickUpBonusDatas& r, int32_t&) { r.m_dReloadTime = -1.0; }))},
        {"a bonus box of shadow style 7",
         Order<sOrderPickUpBonusCreate>(
             0, BonusBox([](sPickUpBonusDatas& r, int32_t&) { r.m_uShadowStyle = 7; }))},
        {"a scripted camera of an empty detection box",
         Order<sOrderCameraCreate>(0,
                                   [](sOrderCameraCreate& o)
                                   {
                                       lcStringFixed<126> sDescriptor;
                                       sDescriptor.AssignText("Scripted.ini");
                                       // The same point serves as both corners, so the box has no
                                       // extent in any direction.
                                       const P3d vCorner(1.0f, 2.0f, 3.0f);
                                       o.Init(4010, sDescriptor, 1, lgMatrix(), sAimerDatas(),
                                              vCorner, vCorner, lgCameraSettings());
                                   })},
        {"a scripted camera with its near plane at 0",
         Order<sOrderCameraCreate>(0,
                                   [](sOrderCameraCreate& o)
                                   {
                                       lcStringFixed<126> sDescriptor;
                                       sDescriptor.AssignText("Scripted.ini");
                                       lgCameraSettings sCamera;
                                       // A perspective projection needs a near distance above 0:
                                       // at 0 the depth values of all points fall together.
                                       sCamera.m_fNearPlane = 0.0f;
                                       o.Init(4010, sDescriptor, 0, lgMatrix(), sAimerDatas(),
                                              P3d(), P3d(1.0f, 1.0f, 1.0f), sCamera);
                                   })},
        {"a player camera of a field of view of no number",
         Order<sOrderCameraManagerCreate>(0,
                                          [](sOrderCameraManagerCreate& o)
                                          {
                                              o.m_uID = 4010;
                                              o.m_iCameraKind = 1;
                                              lgCameraSettings sCamera;
                                              sCamera.m_fFieldOfView = std::nanf("");
                                              // The order holds the camera settings as plain
                                              // bytes, so a whole settings object with one spoiled
                                              // member is copied over them.
                                              std::memcpy(o.m_aCameraSettings, &sCamera,
                                                          sizeof(sCamera));
                                          })},
        {"a light of no direction",
         Order<sOrderLightCreate>(0, Light(4010,
                                           [](lgMatrix& m, sLightSettings&)
                                           {
                                               // Elements 8 to 10 hold the light's direction. All
                                               // zero gives a vector of length 0, which cannot be
                                               // normalised, since that would divide by 0.
                                               m.GetData()[8] = 0.0f;
                                               m.GetData()[9] = 0.0f;
                                               m.GetData()[10] = 0.0f;
                                           }))},
        {"a light of lighting method 9",
         Order<sOrderLightCreate>(
             0, Light(4010, [](lgMatrix&, sLightSettings& r) { r.m_eLightingMethod = 9; }))},
        {"a light turned to no direction",
         Order<sOrderSetMatrix>(uLight, [](sOrderSetMatrix& o) { std::memset(o.m_aMatrix, 0, 64); })},
        {"the crate placed at no finite place",
         Order<sOrderSetMatrix>(uCrate,
                                [](sOrderSetMatrix& o)
                                {
                                    const float fNaN = std::nanf("");
                                    // The matrix travels as 64 bytes, 16 floats of 4 bytes each.
                                    // Byte 48 is therefore float 12, the first number of the
                                    // position; the rest of the matrix is left alone.
                                    std::memcpy(o.m_aMatrix + 48, &fNaN, sizeof(fNaN));
                                })},
        {"an oil launched by the crate", Order<sOrderOilCreate>(0,
                                                                [uCrate](sOrderOilCreate& o)
                                                                {
                                                                    o.m_uID = 4010;
                                                                    // The crate exists, so a check that only asks
                                                                    // whether the launcher is there would pass it. The
                                                                    // order has to be refused because the resident is
                                                                    // not a car.
                                                                    o.m_uCarID = uCrate;
                                                                })},
        {"a car of model 40", Order<sOrderCarCreate>(0,
                                                     [](sOrderCarCreate& o)
                                                     {
                                                         o.m_uID = 4010;
                                                         o.m_iCar = 40;
                                                         o.m_iPlayer = 1;
                                                     })},
        {"a rocket launched by no car",
         Order<sOrderRocketCreate>(0, [](sOrderRocketCreate& o) { o.m_uID = 4010; })},
    };
    for (const sCase& r : aResidentCases)
    {
        ExpectDropped(r);
    }
    // The snapshot lists only ids below the size of the resident table, so an id as high as this
    // one is asked for directly.
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(9000), nullptr);
    // What a camera is attached to is not part of the snapshot either, so the attachment is
    // checked on the camera itself.
    EXPECT_NE(pPlayerCamera->GetAttachedObjectID(), 0u);

    // This workstation now only watches: the server took its player out of the local slots.
    const uint32_t uDefi = 4005;
    // The marker must exist before the player is removed, and its creation must raise neither an
    // assertion nor an error. The last row then fails for want of a local car and not for want of
    // a marker.
    Order<sOrderDefiCreate>(0,
                            [uDefi](sOrderDefiCreate& o)
                            {
                                sComDatas sCom;
                                sCom.m_sFileName.AssignText("Defi.ini");
                                sCom.bPositionGiven = true;
                                sDefiDatas sDefi;
                                sDefi.m_fValidationRadius = 1.0f;
                                sDefi.m_sFileName.AssignText("geometry/defi.ldo");
                                o.Init(uDefi, sCom, sDefi, 2);
                            })();
    ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uDefi), nullptr);
    EXPECT_EQ(Reports(), 0) << m_tCore.DescribeReports();
    // This is a proper order and is meant to change the client, so it stays outside the tables. It
    // comes after the other rows because they run with a local player in slot 0 and nothing puts
    // that player back.
    Order<sOrderLocalPlayerRemoved>(0, [](sOrderLocalPlayerRemoved& o) { o.m_iPlayer = 0; })();
    ASSERT_EQ(m_pClient->GetLocalPlayer(0), cClientSim::k_PLAYER_NONE);
    const sCase aWatcherCases[] = {
        {"a defi marker taken with no local car", Order<sOrderPickUpTaken>(uDefi, [](auto&) {})},
    };
    for (const sCase& r : aWatcherCases)
    {
        ExpectDropped(r);
    }
}

// A server's destroy may name a resident of the world that this client never listed (one its
// world made without a creation order the client keeps): the resident goes, the client traces
// once and raises no box.
TEST_F(cClientSimPeerTest, DestroyOfAResidentTheClientNeverListedRaisesNoBox)
{
    const uint32_t uDefi = 4011;
    // The order is made by hand and not through the Order helper, because that one delivers to the
    // inbox and the client would then learn of the marker.
    sOrderDefiCreate* pCreate = NewOrderOf<sOrderDefiCreate>(0);
    ASSERT_NE(pCreate, nullptr);
    sComDatas sCom;
    sCom.m_sFileName.AssignText("Defi.ini");
    sCom.bPositionGiven = true;
    sDefiDatas sDefi;
    sDefi.m_fValidationRadius = 1.0f;
    sDefi.m_sFileName.AssignText("geometry/defi.ldo");
    pCreate->Init(uDefi, sCom, sDefi, 2);
    m_pLooper->GetWorldAccess()->ProcessOrder(pCreate); // the world only: the client never sees it
    // This order never went to the inbox, so the test that made it also frees it, once the world
    // has processed it.
    FreeOrder(pCreate);
    ASSERT_NE(m_pLooper->GetWorldAccess()->GetResident(uDefi), nullptr) << m_tCore.DescribeReports();
    // The join comes after the marker is in the world, so the destroy below is handled by a
    // network client that holds a resident it has no record of.
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    ASSERT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), m_tHost));
    m_tCore.ClearReports();
    Order<sOrderDestroy>(0, [uDefi](sOrderDestroy& o) { o.m_uResidentID = uDefi; })();
    // Unlike the refused orders of the first test, this one must be carried out. The single report
    // allowed below is a trace, since assertions and errors are both required to be 0.
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(uDefi), nullptr);
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.GetReports().size(), 1u) << m_tCore.DescribeReports();
}

// Driven from the order catalogue, so that a new order or a new table field is covered: every
// order a server may send reaches a client with each of its table fields at the table's bounds
// and beyond; none raises an assertion or an error, and one beyond its table changes nothing.
// Orders a machine builds for its own world alone are refused whole when a peer sends them.
TEST_F(cClientSimPeerTest, EveryOrderTypeWithItsTableFieldsAtAndBeyondTheirBoundsRaisesNoBox)
{
    const uint32_t uCar = m_pClient->GetPlayerCarID(0);
    ASSERT_NE(uCar, 0u) << m_tCore.DescribeReports();
    ASSERT_TRUE(HostOnFreePort(m_tHost));
    ASSERT_TRUE(JoinOnLoopback(*m_pEngines->GetNet(), m_tHost));
    // Used to read the count of refused records. The records in this test pass through the
    // activity, and this count shows that they were stopped there and not further on.
    const cNetActivity* pActivity = m_pEngines->GetNet()->GetActivity();
    auto Problems = [this]()
    {
        return m_tCore.CountReports(E_ERRORCHANNEL_ASSERT) +
               m_tCore.CountReports(E_ERRORCHANNEL_ERROR);
    };
    // A server's ghost car of car index 13, as the fuzzer found it.
    const uint8_t aGhost[] = {0x0e, 0x10, 0, 0, 0, 0x99, 0, 0, 0, 1, 0, 0, 0x0d, 0, 0, 0};
    m_tCore.ClearReports();
    // The count keeps adding up over the activity's life, so the checks compare it with its value
    // just before the sending and expect exactly one more.
    const uint32_t uRefused = pActivity->GetRefusedCount();
    FromServer(aGhost, sizeof(aGhost));
    EXPECT_EQ(Problems(), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(pActivity->GetRefusedCount(), uRefused + 1);
    EXPECT_EQ(m_pLooper->GetWorldAccess()->GetResident(0x100), nullptr);

    const sOrderIndexFields sFields = GetOrderIndexFields();
    uint32_t uFieldsSent = 0;
    // The types run from 1 to 127, and the catalogue tells for each what a record of it looks
    // like. An order added to the catalogue in this range is tested without a change here.
    for (uint32_t uType = 1; uType < 128; ++uType)
    {
        const sOrderCatalogueEntry& rEntry = GetOrderCatalogueEntry(uType);
        // An entry with a size of 0 gives a minimum size instead, and the record is then built as
        // short as the catalogue permits.
        const uint32_t uSize = rEntry.m_uSize != 0 ? rEntry.m_uSize : rEntry.m_uMinSize;
        // Orders to the world carry resident 0. The others are addressed to the player's car, so
        // that they have a receiver when the race begins.
        const uint32_t uResident = rEntry.m_eTo == E_ORDER_TO_WORLD ? 0 : uCar;
        // Everything in the record but its header starts at zero. The header is written straight
        // into the vector's memory, so the vector must not be resized while pHeader is in use.
        std::vector<uint8_t> aRecord(uSize, 0);
        sOrder* pHeader = reinterpret_cast<sOrder*>(aRecord.data());
        pHeader->SetTypeAndSize(uType, uSize);
        pHeader->SetResidentID(uResident);
        // For these orders the contents do not matter: the record must be refused as a whole, even
        // with nothing but zeros in it. Their table fields are therefore not tried.
        if (rEntry.m_bLocalOnly)
        {
            SCOPED_TRACE("local order " + std::to_string(uType));
            m_tCore.ClearReports();
            const uint32_t uBefore = pActivity->GetRefusedCount();
            FromServer(aRecord.data(), uSize);
            EXPECT_EQ(pActivity->GetRefusedCount(), uBefore + 1);
            EXPECT_EQ(Problems(), 0) << m_tCore.DescribeReports();
            continue;
        }
        // The field table covers all types in one list and a type may have several entries, so the
        // whole list is walked for each type and every match is tried on its own.
        for (uint32_t f = 0; f < sFields.m_uCount; ++f)
        {
            const sOrderIndexField& rField = sFields.m_pFields[f];
            if (rField.m_uType != uType)
            {
                continue;
            }
            // Keeps the copy below inside the record: a one-byte field at offset 12 needs a record
            // of at least 13 bytes. A failure means that the field table and the catalogue
            // disagree.
            ASSERT_LE(rField.m_uOffset + rField.m_uBytes, uSize);
            for (const int32_t iValue : BoundsAndBeyond(rField))
            {
                SCOPED_TRACE("order " + std::to_string(uType) + " " + rField.m_pName + " " +
                             std::to_string(iValue));
                // Each value goes into a fresh copy, so that only one field at a time differs from
                // zero and an earlier value cannot influence the result.
                std::vector<uint8_t> aSent = aRecord;
                // On a little-endian machine this copies the low bytes of the number, so a
                // one-byte field receives 255 as 0xFF.
                std::memcpy(aSent.data() + rField.m_uOffset, &iValue, rField.m_uBytes);
                // A value at the bounds is legal and may well change the race, so the comparison
                // is made only for values outside them. The snapshot is taken anew for each such
                // value, because a legal one sent before it may have altered the world.
                const bool bBeyond = iValue < rField.m_iMin || iValue > rField.m_iMax;
                const std::string sBefore = bBeyond ? World() : std::string();
                m_tCore.ClearReports();
                FromServer(aSent.data(), uSize);
                // This holds for legal values as well: an order can be within its table and still
                // make no sense for this race, and even then it must not raise an assertion or an
                // error.
                EXPECT_EQ(Problems(), 0) << m_tCore.DescribeReports();
                if (bBeyond)
                {
                    EXPECT_EQ(World(), sBefore);
                }
                ++uFieldsSent;
            }
        }
    }
    // Guards against a loop that tests nothing. Each field tried yields at least three values, so
    // two fields give six sendings or more; an empty field table gives 0 against 0 and fails.
    EXPECT_GT(uFieldsSent, sFields.m_uCount);
}
