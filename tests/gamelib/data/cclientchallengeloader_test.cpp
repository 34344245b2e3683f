/*
 * Writes small level and descriptor files into a temporary folder, loads them through the client
 * challenge loader and checks the orders it sends. The fixture starts engines and a main loop
 * without a render device and sets Record as the observer, which copies each order into m_aSent. A
 * load is framed by two progress orders of type 120, with the creation orders and their
 * attachments between them in the order of the level's sections. Load clears the list first, so a
 * test compares the last load alone. Faulty files do not stop a load; they show up as reports in
 * m_tCore.
 */
#include "cclientchallengeloader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cchallenge.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cgamelib.h"
#include "ciniloaderdescriptors.h"
#include "clooper.h"
#include "cworldaccess.h"
#include "coreservices.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgmatrix.h"
#include "cnet.h"
#include "cnetactivity.h"
#include "cserversim.h"
#include "netloopback.h"
#include "srequestbase.h"
#include "screationorders.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

namespace
{
// An engine clock that moves 10 ms at every read, so that the engines tick of a load ends.
struct sSteppingClock
{
    static double Read(void* pContext)
    {
        // A reference, so that the new time is kept in the clock itself: the reads give 0.01,
        // 0.02, 0.03 and so on.
        double& rNow = static_cast<sSteppingClock*>(pContext)->m_dNow;
        rNow += 0.01;
        return rNow;
    }
    double m_dNow = 0.0;
};

// What the loader sent, in order: type, resident id in the header, new id at offset 8, and the
// bytes of the order.
struct sSentOrder
{
    uint32_t m_uType;
    uint32_t m_uHeaderID;
    uint32_t m_uNewID;
    std::vector<uint8_t> m_aBytes;
};

// Copies the whole order, so the tests can look at its bytes after the load without holding on to
// the order object.
void Record(void* pContext, const sOrder& rOrder)
{
    sSentOrder sSent;
    sSent.m_uType = rOrder.GetType();
    sSent.m_uHeaderID = rOrder.GetResidentID();
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(&rOrder);
    sSent.m_aBytes.assign(pBytes, pBytes + rOrder.GetSize());
    sSent.m_uNewID = 0;
    // A shorter order has no room for four bytes at offset 8; its new id stays 0.
    if (rOrder.GetSize() >= 12)
    {
        // Copied byte by byte, because the position within the order need not be aligned for a
        // 32-bit read.
        std::memcpy(&sSent.m_uNewID, pBytes + 8, 4);
    }
    static_cast<std::vector<sSentOrder>*>(pContext)->push_back(sSent);
}

// A main loop over engines without a render device, in its own folder; the loader is the one
// of its client simulation, and every order it sends is recorded.
class cClientChallengeLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        // Set before the services start, so they run on the stepping clock from the beginning.
        m_pEngines->SetClock(sSteppingClock::Read, &m_tClock);
        m_pEngines->StartServices();
        // Every model is a unit cube (no render device loads files here); the world resident's
        // part at a level start: the collision engine's main spaces.
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        // Breakables: the intact object and its pieces, named after the file.
        m_tModels.AddNamedModels("geometry/p.ldo", {"p"}, {CubePart(0.5f)});
        // A breakable needs a model for the whole object and one for each piece, found by name.
        // The piece names are the file's name with a number.
        m_tModels.AddNamedModels("geometry/Crate.ldo",
                                 {"Crate", "Crate1", "Crate2", "Crate3", "Crate4"},
                                 {CubePart(0.5f)});
        // The graph gets the test's model device before the main loop is initialised on these
        // engines.
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        sCollisionSpaceSettings sSpaces;
        sSpaces.m_bInternalCollide = true;
        m_pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
        m_pEngines->m_eLauncher = E_LAUNCHER_PC;
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
        // Owned by the client simulation of the main loop, so the fixture does not delete it.
        m_pLoader = m_pLooper->GetClientSim()->GetChallengeLoader();
        // The loader keeps the address of m_aSent. Clearing the vector between loads does not
        // change that address.
        m_pLoader->SetOrderObserver(Record, &m_aSent);
        // Drops whatever the start-up reported, so a test counts its own reports alone.
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        // The main loop was initialised with the engines, so it is closed and deleted before they
        // shut down.
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }
    void Load(const char* pName)
    {
        m_aSent.clear();
        lcStringAlloc sName;
        sName.AssignText(pName);
        m_pLoader->Load(sName);
    }
    std::vector<uint32_t> SentTypes() const
    {
        std::vector<uint32_t> aTypes;
        for (const sSentOrder& r : m_aSent)
            aTypes.push_back(r.m_uType);
        return aTypes;
    }
    // Builds the text of one level object. Without bPlaced the Position line is left out, which is
    // how a track part says that it continues the previous one.
    static std::string Section(const char* pName, const char* pFile, bool bPlaced = true)
    {
        std::string s = std::string("[") + pName + "]\n";
        if (bPlaced)
            s += "Position=1,2,3\n";
        return s + "DirectionAT=0,0,1\nDirectionUP=0,1,0\nFilename=\"" + pFile + "\"\n";
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    sSteppingClock m_tClock;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
    cClientChallengeLoader* m_pLoader = nullptr;
    std::vector<sSentOrder> m_aSent;
};
} // namespace

TEST_F(cClientChallengeLoaderTest, EveryObjectTypeBuildsItsCreationOrder)
{
    struct sCase
    {
        const char* m_pObjectType;
        const char* m_pExtraKeys;
        uint32_t m_uOrder; // 0: nothing created
    };
    // Several object types share an order: a descriptor without ObjectType and a PureCollider both
    // give 12, the defi and both achievement types give 39, and aidetect and AIRepulsor give 34.
    // The 24 rows thus lead to 22 creations, as two of them create nothing.
    const sCase aCases[] = {
        {nullptr, "Filename=\"geometry/a.ldo\"\n", 12},
        {"defi", "Defi=2\nFilename=\"geometry/d.ldo\"\n", 39},
        {"PureCollider", "CollisionPrimitiveType=BOX\n", 12},
        {"REPLAYCAMERA", "", 0},
        {"scriptedcamera", "DetectionBoxDownPoint=0,0,0\nDetectionBoxUpPoint=1,1,1\n", 2},
        {"povcamera", "POVIndex=1\n", 4},
        {"light", "LightShape=2\n", 10},
        {"forceemitter", "ForcePower=5\n", 22},
        {"trackpart", "Filename=\"geometry/t.ldo\"\n", 18},
        {"looping", "LoopForceFactor=1\nFilename=\"geometry/l.ldo\"\n", 21},
        {"aidetect", "PrimitiveType=BOX\nLengths=1,1,1\n", 34},
        {"AIRepulsor", "PrimitiveType=SPHERE\nLengths=1,1,1\n", 34},
        {"minimap", "Lengths=10,0,10\nFilename=\"HUD/In/m.png\"\n", 35},
        {"fog", "Density=0.5\n", 36},
        {"water", "Filename=\"geometry/w.ldo\"\n", 32},
        {"pickupbonus", "BonusType=2\nAmount=1\nFilename=\"geometry/b.ldo\"\n", 23},
        {"achievement1", "Filename=\"geometry/d.ldo\"\n", 39},
        {"Achievement2", "Filename=\"geometry/d.ldo\"\n", 39},
        {"primitive", "PrimitiveType=BOX\nMass=2\nFilename=\"geometry/p.ldo\"\n", 15},
        {"jointprimitive", "PrimitiveType=BOX\nMass=2\nFilename=\"geometry/p.ldo\"\n", 16},
        {"breakable", "Mass=2\nFilename=\"geometry/p.ldo\"\nColPrimitiveType_1=BOX\n", 17},
        {"gamearea", "Lengths=100,10,100\n", 37},
        {"cameraarea", "Lengths=100,10,100\n", 38},
        {"no such type", "", 0},
    };
    std::string sLevel;
    std::vector<uint32_t> aExpected = {120};
    uint32_t uCreated = 0;
    for (uint32_t i = 0; i < std::size(aCases); ++i)
    {
        // Each row gets a descriptor and a level section of its own, written in table order, so
        // the expected orders can be listed in the same pass.
        const std::string sName = "T" + std::to_string(i) + ".ini";
        std::string sDescriptor = "[T]\n";
        if (aCases[i].m_pObjectType != nullptr)
            sDescriptor += std::string("ObjectType=") + aCases[i].m_pObjectType + "\n";
        WriteTestFile("Bin/Descriptors/" + sName, sDescriptor + aCases[i].m_pExtraKeys);
        sLevel += Section(sName.c_str(), sName.c_str());
        if (aCases[i].m_uOrder != 0)
        {
            aExpected.push_back(aCases[i].m_uOrder);
            ++uCreated;
        }
    }
    aExpected.push_back(120);
    WriteTestFile("Bin/Levels/AllTypes.ini", sLevel);
    // Without this option the pick-up bonus would be skipped and order 23 would be absent from the
    // list.
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    // The counter runs on from the start of the simulation, so the check below uses the
    // difference.
    const uint32_t uProcessedBefore = m_pLooper->GetClientSim()->GetOrdersProcessed();

    Load("AllTypes.ini");

    EXPECT_EQ(SentTypes(), aExpected) << m_tCore.DescribeReports();
    // Counts the created objects alone, without the two progress orders.
    EXPECT_EQ(m_pLoader->GetCreatedCount(), uCreated);
    EXPECT_EQ(m_pLooper->GetClientSim()->GetOrdersProcessed() - uProcessedBefore, m_aSent.size())
        << "every order reached the client simulation (and the world before it)";
    // The opening progress order holds the number of steps at offset 12. It counts every section,
    // also those that create nothing, plus 10: 24 + 10 = 34.
    int32_t iSteps = 0;
    std::memcpy(&iSteps, m_aSent.front().m_aBytes.data() + 12, 4);
    EXPECT_EQ(iSteps, static_cast<int32_t>(std::size(aCases)) + 10);
    std::vector<uint32_t> aIDs;
    // Skips the progress orders at both ends. Writing i + 1 < size() avoids a subtraction that
    // would wrap round for an empty list.
    for (size_t i = 1; i + 1 < m_aSent.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(m_aSent[i].m_uHeaderID, 0u) << "creation orders are world orders";
        // The header stores the order's size in 11 bits: byte 1 holds the low eight and the low
        // three bits of byte 2 the rest. Bytes 0x2C and 0x01 give 44 + 256 = 300.
        EXPECT_EQ(m_aSent[i].m_aBytes.size(),
                  (m_aSent[i].m_aBytes[1] | (m_aSent[i].m_aBytes[2] & 7) << 8));
        EXPECT_NE(m_aSent[i].m_uNewID, 0u);
        // Compares with every id seen before, so two residents sharing an id fail even when other
        // orders lie between them.
        for (uint32_t uID : aIDs)
            EXPECT_NE(uID, m_aSent[i].m_uNewID) << "each resident has its own id";
        aIDs.push_back(m_aSent[i].m_uNewID);
        // Checked for the residents the world builds from their order alone (the physical
        // objects 15, 16 and 17 are left out).
        const uint32_t uType = m_aSent[i].m_uType;
        if (uType != 15 && uType != 16 && uType != 17)
        {
            EXPECT_NE(m_pLooper->GetWorldAccess()->GetResident(m_aSent[i].m_uNewID), nullptr)
                << "order " << uType << " made its resident in the world";
        }
    }
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
    EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    // The two rows that create nothing leave a trace message and no error, so the error count
    // above still holds at zero.
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "ObjectType = REPLAYCAMERA) was not loaded"));
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_TRACE, "ObjectType = no such type) was not loaded"));
}

TEST_F(cClientChallengeLoaderTest, PlainModelsAndDisplayPartsAreSentForTheirResident)
{
    // One descriptor with five display keys on a light. The light's own order 10 is followed by
    // one attachment order for each key, 40 to 44.
    WriteTestFile("Bin/Descriptors/Lamp.ini",
                  "[Lamp]\nObjectType=light\nAnimFileName=\"a.anm\"\nParticleFileName=\"p.par\"\n"
                  "BillboardFilename=\"b.png\"\nLensFlareFilename=\"f.png\"\n"
                  "ReflectorNormal=0,1,0\n");
    // The first section names a model file directly and has no descriptor. The capital extension
    // shows that the case of the ending does not matter.
    WriteTestFile("Bin/Levels/Parts.ini",
                  Section("Model", "geometry/Table.LDO") + Section("Lamp", "Lamp.ini"));
    Load("Parts.ini");
    ASSERT_EQ(SentTypes(), (std::vector<uint32_t>{120, 12, 10, 40, 41, 42, 43, 44, 120}))
        << m_tCore.DescribeReports();
    // Index 2 is the light: the opening progress order and the plain model come before it.
    const uint32_t uLamp = m_aSent[2].m_uNewID;
    // Attachments differ from creation orders here: a creation has 0 in the header, an attachment
    // the id of the resident it belongs to.
    for (size_t i = 3; i < 8; ++i)
        EXPECT_EQ(m_aSent[i].m_uHeaderID, uLamp) << "attachments name the lamp in the header";
    // The plain model's mesh is the section's file name (offset 212 + 16 of the datas).
    const sOrderDefaultObjectCreate* pModel =
        reinterpret_cast<const sOrderDefaultObjectCreate*>(m_aSent[1].m_aBytes.data());
    // The text itself starts two bytes into the field, and reading stops at its zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(pModel) + 212 + 16 + 2),
              "geometry/Table.LDO");
}

TEST_F(cClientChallengeLoaderTest, DamagedOrMissingFilesAreReportedAndTheLoadGoesOn)
{
    WriteTestFile("Bin/Descriptors/Good.ini", "[Good]\nObjectType=primitive\nMass=1\n");
    // The length is passed because the text starts with a zero byte; without it the string would
    // be empty.
    WriteTestFile("Bin/Descriptors/Garbage.ini", std::string("\0\xff\xfe[[[=\n\x01", 10));
    // The sound section comes last, after an absent descriptor, a section without a file name and
    // a garbage descriptor, so its creation proves that the load went on past all three.
    WriteTestFile("Bin/Levels/Damaged.ini",
                  Section("Missing", "NoSuchDescriptor.ini") + "[NoFile]\nPosition=0,0,0\n" +
                      Section("Garbage", "Garbage.ini") + Section("Good", "Good.ini"));
    Load("Damaged.ini");
    std::vector<uint32_t> aTypes = SentTypes();
    // Two progress orders and at least one creation. It also protects front and back below from an
    // empty list.
    ASSERT_GE(aTypes.size(), 3u);
    EXPECT_EQ(aTypes.front(), 120u);
    EXPECT_EQ(aTypes.back(), 120u) << "the load ends";
    // Not pinned to an exact number, since the garbage descriptor may or may not lead to an
    // object.
    EXPECT_GE(m_pLoader->GetCreatedCount(), 1u) << "objects after a bad section still load";
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Descriptor NoSuchDescriptor.ini cannot be opened"))
        << m_tCore.DescribeReports();
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Can't read object filename"));

    m_tCore.ClearReports();
    // The first 16 bytes of a PNG image, again with an explicit length because of the zeros
    // inside. Nothing in them reads as a section, so the progress orders come alone.
    WriteTestFile("Bin/Levels/Binary.ini", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    Load("Binary.ini");
    EXPECT_EQ(SentTypes(), (std::vector<uint32_t>{120, 120}));
    Load("NoSuchLevel.ini");
    // Even without a level file both progress orders go out, so a receiver still sees the load
    // begin and end.
    EXPECT_EQ(SentTypes(), (std::vector<uint32_t>{120, 120}));
    EXPECT_TRUE(
        m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "Bin/Levels/NoSuchLevel.ini cannot be opened"));

    // A scripted camera of script type 0 is reported with the expression of the record's field.
    m_tCore.ClearReports();
    WriteTestFile("Bin/Descriptors/Cam.ini", "[Cam]\nObjectType=scriptedcamera\nScriptType=0\n");
    WriteTestFile("Bin/Levels/Cam.ini", Section("Cam", "Cam.ini"));
    Load("Cam.ini");
    const std::vector<sTestReport> aReports = m_tCore.GetReports();
    int32_t iAsserts = 0;
    // Walks the list itself, because both the expression and the exact number of asserts matter.
    for (const sTestReport& r : aReports)
    {
        if (r.m_iChannel == E_ERRORCHANNEL_ASSERT)
        {
            ++iAsserts;
            EXPECT_EQ(r.m_sExpression, "datas.eScriptType != E_SCRIPTED_CAMERATYPE_NONE");
        }
    }
    EXPECT_EQ(iAsserts, 1) << m_tCore.DescribeReports();
}

TEST_F(cClientChallengeLoaderTest, UnplacedTrackPartsFollowThePreviousPart)
{
    WriteTestFile("Bin/Descriptors/Track.ini", "[Track]\nObjectType=trackpart\n");
    WriteTestFile("Bin/Descriptors/Loop.ini", "[Loop]\nObjectType=looping\n");
    // B has no position and continues A; C, a looping, continues B. Both kinds of track part can
    // therefore follow, and the chain may mix them.
    WriteTestFile("Bin/Levels/Chain.ini", Section("A", "Track.ini") +
                                              Section("B", "Track.ini", false) +
                                              Section("C", "Loop.ini", false));
    Load("Chain.ini");
    ASSERT_EQ(SentTypes(), (std::vector<uint32_t>{120, 18, 18, 21, 120}));
    EXPECT_FALSE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "no previous trackpart to follow"))
        << m_tCore.DescribeReports();

    // The level starts with an unplaced part. The last part of the chain loaded before must not
    // serve as its predecessor, so the report is due.
    WriteTestFile("Bin/Levels/Unplaced.ini", Section("A", "Track.ini", false));
    Load("Unplaced.ini");
    EXPECT_TRUE(m_tCore.HasReport(E_ERRORCHANNEL_ASSERT, "no previous trackpart to follow"));
}

TEST_F(cClientChallengeLoaderTest, MarkersAndBonusesFollowProfileLauncherAndOptions)
{
    WriteTestFile("Bin/Descriptors/Defi.ini", "[Defi]\nObjectType=defi\nDefi=1\n");
    WriteTestFile("Bin/Descriptors/Bonus.ini", "[Bonus]\nObjectType=pickupbonus\n");
    WriteTestFile("Bin/Descriptors/Ach.ini", "[Ach]\nObjectType=achievement1\n");
    // The defi marker and the achievement both use order 39. The bonus stands between them, so the
    // side of 23 on which a 39 appears tells which of the two was made.
    WriteTestFile("Bin/Levels/Markers.ini",
                  Section("D", "Defi.ini") + Section("B", "Bonus.ini") + Section("A", "Ach.ini"));
    struct sCase
    {
        const char* m_pName;
        int32_t m_eLauncher;
        int32_t m_iDefiWon;
        bool m_bBonus;
        std::vector<uint32_t> m_aTypes;
    };
    // On the PC a won battle hides its marker, while the editor shows it anyway. The editor also
    // creates the bonus with the option off. With the launcher unset and bonuses off, a single 39
    // is left: the defi marker, as its battle is not won.
    const sCase aCases[] = {
        {"new profile, PC", E_LAUNCHER_PC, 0, true, {120, 39, 23, 39, 120}},
        {"battle won, PC: no marker", E_LAUNCHER_PC, 1, true, {120, 23, 39, 120}},
        {"battle won, editor: marker", E_LAUNCHER_EDITOR, 1, false, {120, 39, 23, 39, 120}},
        {"bonuses off, launcher unset", E_LAUNCHER_MAX, 0, false, {120, 39, 120}},
    };
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        m_pEngines->m_eLauncher = r.m_eLauncher;
        // Index 1 matches Defi=1 in the descriptor above.
        m_pEngines->GetDataBank()->GetPlayerProfile(0).m_aiDefis[1] = r.m_iDefiWon;
        m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = r.m_bBonus;
        Load("Markers.ini");
        EXPECT_EQ(SentTypes(), r.m_aTypes);
    }
    // A solo game whose client asks for its own bonuses has them with the options' off.
    m_pEngines->m_eLauncher = E_LAUNCHER_PC;
    m_pEngines->GetDataBank()->GetPlayerProfile(0).m_aiDefis[1] = 1;
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = false;
    // The client's own setting brings the bonus back although the option is off. The battle counts
    // as won, so the 39 after it is the achievement.
    m_pLooper->GetClientSim()->SetLocalBonus(1);
    Load("Markers.ini");
    EXPECT_EQ(SentTypes(), (std::vector<uint32_t>{120, 23, 39, 120}));
    // Taking the setting back removes the bonus again, so the earlier load leaves nothing behind.
    m_pLooper->GetClientSim()->SetLocalBonus(0);
    Load("Markers.ini");
    EXPECT_EQ(SentTypes(), (std::vector<uint32_t>{120, 39, 120}));
}

namespace
{
// The least server challenge: the pick-up timers and the draw of the base class.
class cBonusChallenge : public cChallenge
{
public:
    // Scoring and ranking play no part in a load, so both overrides stay trivial.
    void GetScoring(sChallengeScoring&) override {}
    bool IsAhead(uint32_t, uint32_t) override { return false; }
};
} // namespace

// On a host every bonus pick-up draws from its timer: the draw fills a random type and a missing
// amount (a fixed-type pick-up without Amount is no longer empty), and the generator moves as
// the draw says; a pick-up that fixes both and offers nothing draws nothing and is not reported.
TEST_F(cClientChallengeLoaderTest, BonusPickUpsTakeWhatTheirDescriptorLeavesOpenFromTheDraw)
{
    struct sCase
    {
        const char* m_pName;
        const char* m_pKeys;
        int32_t m_iType;   // -1: the drawn type, one of m_uTypes
        uint32_t m_uTypes; // bit t: type t may be drawn
        int32_t m_iMinAmount, m_iMaxAmount;
        // -1 means that the count depends on the type drawn and is worked out after the load.
        int32_t m_iNumbers; // numbers taken from the generator
        bool m_bReport;     // "uTotalProba == 0"
    };
    // With something on offer a draw takes place even when the type is fixed. Oil costs two
    // numbers, one for the type and one for an amount of 1 to 3; EMP has a fixed amount of 1 and
    // costs one. Values given in the descriptor win over drawn ones, yet the numbers are still
    // used up, as in the third row. Without an offer no number is taken, and an open amount
    // becomes 1.
    const sCase aCases[] = {
        {"fixed type, no amount", "BonusType=2\n[Oil]\nProba=4\n", 2, 0, 1, 3, 2, false},
        {"fixed type, no amount, single drawn", "BonusType=2\n[EMP]\nProba=4\n", 2, 0, 1, 1, 1,
         false},
        {"fixed type and amount", "BonusType=2\nAmount=2\n[Oil]\nProba=4\n", 2, 0, 2, 2, 2, false},
        {"fixed, nothing offered", "BonusType=5\nAmount=3\n", 5, 0, 3, 3, 0, false},
        {"fixed type, nothing offered", "BonusType=5\n", 5, 0, 1, 1, 0, true},
        {"random type, fixed amount", "Amount=3\n[Shield]\nProba=1\n[Flash]\nProba=1\n", -1,
         1u << 7 | 1u << 11, 3, 3, -1, false},
        {"random", "[Boost]\nProba=9\n", -1, 1u << 2, 1, 3, 2, false},
        {"random, nothing offered", "", -1, 1u << 1, 1, 1, 0, true},
    };
    cServerSim* pServer = m_pLooper->GetServerSim();
    sPlayerProfile& rProfile = m_pEngines->GetDataBank()->GetPlayerProfile(0);
    rProfile.m_uFlag1 = 1; // every bonus earned: the weights are the descriptor's
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    for (const sCase& r : aCases)
    {
        SCOPED_TRACE(r.m_pName);
        WriteTestFile(
            "Bin/Descriptors/Bonus.ini",
            std::string("[Bonus]\nObjectType=pickupbonus\nFilename=\"geometry/b.ldo\"\n") +
                r.m_pKeys);
        // Both files are written anew for each row, so every load sees the keys of its own row.
        WriteTestFile("Bin/Levels/Bonus.ini", Section("B", "Bonus.ini"));
        // A fresh challenge for each row, so the one timer counted below comes from this load.
        cBonusChallenge tChallenge;
        tChallenge.Init(m_pLooper->GetWorldAccess(), m_pEngines, pServer,
                        pServer->GetPlayerManager(), m_pLooper->GetClientSim());
        // Binding a server challenge puts the loader in the role of the host, which is what makes
        // it draw.
        m_pLoader->BindServerChallenge(&tChallenge, pServer);
        m_tCore.ClearReports();
        // The same seed is set again after the load, which makes the sequence repeatable.
        lcSrand(11);
        Load("Bonus.ini");
        // Taken straight after the load: this number shows how far the generator has moved, so no
        // other draw may come in between.
        const int32_t iNext = lcRand();
        const uint32_t uTimers = tChallenge.GetPickUpBonusTimers().GetSize();
        // Unbound before the challenge is closed and leaves scope, so the loader keeps no pointer
        // to a dead object.
        m_pLoader->BindServerChallenge(nullptr, nullptr);
        tChallenge.Close();

        ASSERT_EQ(SentTypes(), (std::vector<uint32_t>{120, 23, 120}));
        ASSERT_EQ(uTimers, 1u) << "its refill timer";
        sOrderPickUpBonusCreate sOrder;
        // The size must match before the bytes are copied into the structure.
        ASSERT_EQ(m_aSent[1].m_aBytes.size(), sizeof(sOrder));
        std::memcpy(&sOrder, m_aSent[1].m_aBytes.data(), sizeof(sOrder));
        // The order is packed: its fields are read into aligned copies before they are compared.
        const int32_t iType = sOrder.m_iBonusType;
        const int32_t iAmount = sOrder.m_iAmount;
        if (r.m_iType >= 0)
        {
            EXPECT_EQ(iType, r.m_iType);
        }
        else
        {
            // The range is checked first, since the type is used as a shift count below. For the
            // shield and flash row the mask has bits 7 and 11 set, so any other type gives 0 and
            // fails.
            ASSERT_GE(iType, 0);
            ASSERT_LT(iType, 12);
            EXPECT_NE(r.m_uTypes & (1u << iType), 0u) << iType;
        }
        EXPECT_GE(iAmount, r.m_iMinAmount);
        EXPECT_LE(iAmount, r.m_iMaxAmount);
        // The drawn type decides whether an amount is drawn: the shield takes one, the flash none.
        const int32_t iNumbers =
            r.m_iNumbers >= 0 ? r.m_iNumbers : (iType == 7 ? 2 : 1);
        // Replays the sequence from the seed, skips the numbers the load should have used and
        // compares the next one. With two numbers drawn, iNext must be the third of the sequence.
        lcSrand(11);
        for (int32_t i = 0; i < iNumbers; ++i)
        {
            lcRand();
        }
        EXPECT_EQ(iNext, lcRand()) << "numbers drawn: " << iNumbers;
        // Reported when nothing is on offer and the descriptor leaves the type or the amount open;
        // with both fixed it must stay silent.
        EXPECT_EQ(m_tCore.HasReport(E_ERRORCHANNEL_ERROR, "uTotalProba == 0"), r.m_bReport)
            << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    }
}

TEST_F(cClientChallengeLoaderTest, EmptyNameAndNetworkClientSendOnlyWhatTheyMust)
{
    Load("");
    // An empty name still gives both progress orders and nothing between them.
    ASSERT_EQ(SentTypes(), (std::vector<uint32_t>{120, 120}));
    int32_t aiWords[2] = {};
    std::memcpy(aiWords, m_aSent[1].m_aBytes.data() + 8, 8);
    // The closing progress order carries 2 at offset 8. The second word copied, at offset 12, is
    // where the opening order holds its step count.
    EXPECT_EQ(aiWords[0], 2);
    m_pLoader->SetNetworked(true);
    WriteTestFile("Bin/Levels/Any.ini", Section("M", "geometry/a.ldo"));
    Load("Any.ini");
    // Not even the progress orders are sent in this mode.
    EXPECT_TRUE(m_aSent.empty()) << "a network client receives the objects from the server";
    m_pLoader->SetNetworked(false);
}

// A client's request that lands while the host loads a level is taken in by the load itself:
// the host's transport runs between the objects, so its peers hear from it during a long load.
TEST_F(cClientChallengeLoaderTest, HostLoadKeepsTheTransportRunning)
{
    cNet& rHost = *m_pEngines->GetNet();
    ASSERT_TRUE(HostOnFreePort(rHost));
    cNet tClient;
    tClient.Init();
    ASSERT_TRUE(JoinOnLoopback(tClient, rHost));
    // Joining may already have left requests in the list, so the check below counts from here.
    const uint32_t uBefore = rHost.GetActivity()->GetReceivedRequests().GetSize();
    // Sent with the first object, after the engines tick that precedes the objects.
    struct sSender
    {
        static void OnOrder(void* pContext, const sOrder& rOrder)
        {
            cNet& rFrom = *static_cast<sSender*>(pContext)->m_pClient;
            // The flag limits this to one request for the whole load, which is why exactly one
            // more is expected at the end.
            if (static_cast<sSender*>(pContext)->m_bSent || rOrder.GetType() == 120)
                return; // the progress order goes out before the engines tick
            static_cast<sSender*>(pContext)->m_bSent = true;
            sRequestPlayerInfo sJoin;
            sJoin.m_iWorkstation = rFrom.GetMyWorkstationID();
            sJoin.m_iNetStatus = E_NET_STATUS_CLIENT_LAN;
            rFrom.SendRequest(&sJoin, true);
            // Update pushes the request out of the client, and the wait gives it time to reach the
            // host while the load stands still in this callback.
            rFrom.Update();
            WaitForLoopback({static_cast<sSender*>(pContext)->m_pHost}, 20000);
        }
        cNet* m_pClient;
        cNet* m_pHost;
        bool m_bSent;
    } tSender{&tClient, &rHost, false};
    // Replaces the recording observer, so m_aSent stays empty in this test.
    m_pLoader->SetOrderObserver(sSender::OnOrder, &tSender);
    // Three objects, so the load still has work left after the request was sent with the first
    // one, and the host's transport gets its turn in between.
    WriteTestFile("Bin/Levels/Any.ini", Section("A", "geometry/a.ldo") +
                                            Section("B", "geometry/b.ldo") +
                                            Section("C", "geometry/c.ldo"));
    Load("Any.ini");
    EXPECT_TRUE(tSender.m_bSent);
    EXPECT_EQ(rHost.GetActivity()->GetReceivedRequests().GetSize(), uBefore + 1)
        << "received during the load";
    // The client leaves first, then the host goes back to solo before TearDown closes the main
    // loop and the engines.
    tClient.Close();
    rHost.SetStatus(E_NET_STATUS_SOLO);
}

// Every object file of the sample data loads without a report on the error channels.
TEST_F(cClientChallengeLoaderTest, SampleLevelsLoadCleanly)
{
    CopySampleData();
    // Switched on so that the bonus objects of the sample levels are built and checked too.
    m_pEngines->GetDataBank()->m_sOptions.m_bEnableBonus = true;
    uint32_t uLevels = 0;
    for (const auto& rEntry : std::filesystem::directory_iterator("Bin/Levels"))
    {
        if (rEntry.path().extension() != ".ini")
            continue;
        SCOPED_TRACE(rEntry.path().string());
        // Cleared for each level, so a failure names the level that caused it and does not carry
        // over to the next.
        m_tCore.ClearReports();
        Load(rEntry.path().filename().string().c_str());
        ++uLevels;
        EXPECT_GE(m_pLoader->GetCreatedCount(), 1u);
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ERROR), 0) << m_tCore.DescribeReports();
        EXPECT_EQ(m_tCore.CountReports(E_ERRORCHANNEL_ASSERT), 0) << m_tCore.DescribeReports();
    }
    // With an empty folder the loop would check nothing and pass; this lower bound makes sure the
    // sample files were really there.
    EXPECT_GE(uLevels, 19u);
}
