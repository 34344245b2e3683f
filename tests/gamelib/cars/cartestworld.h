#pragma once
// A test world for cars: the sample data's cars, core rules and camera settings, a physics
// world with gravity, and track parts: hand-made ones (a flat slab, a loop), or the sample
// data's own, built by the level loader's readers from their descriptors and the builder's model
// files. Steps run as the simulation runs them: pre-step order, collision pass and the car's
// reports (and, on a sample loop, the loop's stick order), control and step orders, physics
// step, post-step order.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ciniloaderdescriptors.h"
#include "cengineodephysics.h"
#include "cresidentcar.h"
#include "cresidentlooping.h"
#include "databanktestfiles.h"
#include "lcini.h"
#include "lcinimanager.h"
#include "lcmaths.h"
#include "ldxdevice.h"
#include "lganimmanager.h"
#include "lgobjectatomic.h"
#include "lgobjectmain.h"
#include "lzfilesystemzip.h"
#include "screationorders.h"
#include "sdescriptordatas.h"
#include "../world/worldtestfixture.h"

class cCarTestWorld : public cWorldTest
{
protected:
    static constexpr uint32_t k_GROUND_CATEGORY = 1;

    void SetUp() override
    {
        CopySampleData();
        cWorldTest::SetUp();
        m_pEngines->GetDataBank()->SetLoopDelays(0.01, 0.01);
        // The control amounts of these tests (up to 255) were chosen for input steps of 0.1 and
        // 0.15; the sample rules make a pressed control (50) a full demand.
        m_pEngines->GetDataBank()->m_sCoreRules.ThrottleStepInput = 0.1f;
        m_pEngines->GetDataBank()->m_sCoreRules.SteerStepInput = 0.15f;
        sPhysicWorldSettings w;
        w.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
        m_pEngines->GetPhysics()->SetWorldSettings(w);
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        cResidentController* pTable = Table();
        for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
        {
            pTable->DestroyResident(uID);
        }
        for (uint32_t uID : m_auGround)
        {
            m_pEngines->DestroyObject(uID);
        }
        cWorldTest::TearDown();
    }

    // A static track mesh of the ground category.
    uint32_t AddGround(const char* pFile, std::vector<sTestMeshPart> aParts, float fFriction = 1.0f)
    {
        m_tModels.AddModel(pFile, std::move(aParts));
        const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
        sCollisionObjectSettings s;
        s.m_eCollisionType = E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID;
        s.m_uCategoryBits = k_GROUND_CATEGORY;
        s.m_uCollideBits = 0x18;
        s.m_fFriction = fFriction;
        s.m_bStatic = true;
        s.m_uMaxContacts = 8;
        m_pEngines->GetCollision()->CreateMesh(uID, s, pFile, "", false);
        m_pEngines->GetCollision()->SetObjectMatrix(uID, lgMatrix());
        m_auGround.push_back(uID);
        return uID;
    }
    // A straight slab: the top face at height 0 from z = -fBack to fLength, width 2 x fHalfWidth.
    static sTestMeshPart Slab(float fHalfWidth, float fBack, float fLength)
    {
        const float w = fHalfWidth;
        return {{P3d(-w, 0, -fBack), P3d(-w, 0, fLength), P3d(w, 0, fLength), P3d(w, 0, -fBack)},
                {0, 1, 3, 1, 2, 3}};
    }

    // The sample data set as the builder wrote it (<build>/run/Data): its archive mounted as the
    // game mounts it, and these model files read from it by the game's object-file reader. The
    // test device then hands out their triangles and named nodes (the tracks' exits).
    void UseSampleModels(std::initializer_list<const char*> apFiles)
    {
        const std::filesystem::path sArchive =
            std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() /
            "run/Data/DATA.ZIP";
        ASSERT_TRUE(std::filesystem::exists(sArchive)) << "build the sample data: " << sArchive;
        std::filesystem::copy_file(sArchive, "DATA.ZIP",
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(MountDataArchive(lcStringAlloc(""))) << m_tCore.DescribeReports();
        // The reader is a device that is never started; the test device steps aside meanwhile.
        lgDevice* pTestDevice = g_pDevice;
        lgAnimManager* pTestAnims = g_pAnimManager;
        g_pDevice = nullptr;
        g_pAnimManager = nullptr;
        ldxDevice* pReader = LC_NEW(ldxDevice)();
        for (const char* pFile : apFiles)
        {
            lcArray<lgObjectMain*> aRead;
            EXPECT_TRUE(pReader->LoadObjectFile(lcStringAlloc(pFile), aRead)) << pFile;
            if (aRead.GetSize() > 0)
            {
                lcArray<sTriangleList*> aLists;
                aRead[0]->BuildCollisionMesh(aLists);
                std::vector<sTestMeshPart> aParts;
                for (uint32_t i = 0; i < aLists.GetSize(); ++i)
                {
                    sTestMeshPart t;
                    for (uint32_t v = 0; v < aLists[i]->m_aPositions.GetSize(); ++v)
                        t.m_afVertices.push_back(aLists[i]->m_aPositions[v]);
                    for (uint32_t k = 0; k < aLists[i]->m_aTriangles.GetSize(); ++k)
                        t.m_auIndices.push_back(aLists[i]->m_aTriangles[k]);
                    aParts.push_back(std::move(t));
                    LC_DELETE(aLists[i]);
                }
                std::vector<std::pair<std::string, lgMatrix>> aNodes;
                for (uint32_t n = 2; n < aRead[0]->GetNodeCount(); ++n)
                {
                    lgMatrix m;
                    aRead[0]->GetNodeMatrix(m, n);
                    aNodes.emplace_back(aRead[0]->GetNode(n)->GetName().GetText(), m);
                }
                m_tModels.AddModel(pFile, std::move(aParts));
                m_tModels.AddNodes(pFile, std::move(aNodes));
            }
            for (uint32_t i = 0; i < aRead.GetSize(); ++i)
                LC_DELETE(aRead[i]);
        }
        LC_DELETE(pReader);
        g_pDevice = pTestDevice;
        g_pAnimManager = pTestAnims;
    }

    // The object names of a model file of the mounted sample data (UseSampleModels mounts it),
    // read by the game's object-file reader; empty when the file does not read.
    std::vector<std::string> SampleObjectNames(const char* pFile)
    {
        lgDevice* pTestDevice = g_pDevice;
        lgAnimManager* pTestAnims = g_pAnimManager;
        g_pDevice = nullptr;
        g_pAnimManager = nullptr;
        ldxDevice* pReader = LC_NEW(ldxDevice)();
        lcArray<lgObjectMain*> aRead;
        std::vector<std::string> aNames;
        if (pReader->LoadObjectFile(lcStringAlloc(pFile), aRead))
        {
            for (uint32_t i = 0; i < aRead.GetSize(); ++i)
                aNames.push_back(aRead[i]->GetObjectName().GetText());
        }
        for (uint32_t i = 0; i < aRead.GetSize(); ++i)
            LC_DELETE(aRead[i]);
        LC_DELETE(pReader);
        g_pDevice = pTestDevice;
        g_pAnimManager = pTestAnims;
        return aNames;
    }

    // A level section's track part or loop as the level loader makes it: its descriptor (under
    // "Bin/Descriptors/") read by the loader's readers, placed by rPlacement when given, else
    // chained at the previous part's exit; then its creation order. The new resident's id.
    uint32_t AddTrackPart(const char* pDescriptor, const sComDatas& rPlacement)
    {
        sComDatas sPlace = rPlacement;
        sPlace.m_sFileName.AssignText(pDescriptor);
        const uint32_t uPrevious = sPlace.bPositionGiven ? 0 : m_uLastTrackPart;
        lcStringAlloc sPath;
        sPath.AssignText("Bin/Descriptors/");
        sPath.AppendText(pDescriptor);
        lcIni* pIni = g_pIniManager->Open(sPath);
        EXPECT_NE(pIni, nullptr) << pDescriptor;
        if (pIni == nullptr)
            return 0;
        lcStringAlloc sType;
        cIniLoader::ReadObjectType(*pIni, sType);
        const uint32_t uID = m_uNextPartID++;
        sOrder* pOrder = nullptr;
        if (sType.EqualsNoCase(lcStringAlloc("looping")))
        {
            sLoopingDatas sDatas;
            cIniLoader::ReadLooping(pIni, m_pWorldAccess, uPrevious, sPlace, sDatas);
            auto* p = NewCreationOrder<sOrderLoopingCreate>();
            p->Init(uID, sPlace.m_sFileName, sPlace.mPosition, sDatas);
            pOrder = p;
            m_auLoops.push_back(uID);
        }
        else
        {
            EXPECT_TRUE(sType.EqualsNoCase(lcStringAlloc("trackpart"))) << pDescriptor;
            sTrackPartDatas sDatas;
            cIniLoader::ReadTrackPart(pIni, m_pWorldAccess, uPrevious, sPlace, sDatas);
            auto* p = NewCreationOrder<sOrderTrackPartCreate>();
            p->Init(uID, sPlace.m_sFileName, sPlace.mPosition, sDatas);
            pOrder = p;
        }
        g_pIniManager->Release(pIni);
        m_pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        EXPECT_NE(Table()->GetResident(uID), nullptr) << pDescriptor;
        m_uLastTrackPart = uID;
        return uID;
    }
    // The section of a level object file of the sample data ("Bin/Levels/").
    uint32_t AddLevelSection(const char* pLevel, const char* pSection)
    {
        lcStringAlloc sPath;
        sPath.AssignText("Bin/Levels/");
        sPath.AppendText(pLevel);
        lcIni* pLevelIni = g_pIniManager->Open(sPath);
        EXPECT_NE(pLevelIni, nullptr) << pLevel;
        if (pLevelIni == nullptr || !pLevelIni->FindSection(pSection))
        {
            ADD_FAILURE() << pLevel << " has no section " << pSection;
            return 0;
        }
        sComDatas sPlace;
        cIniLoader::ReadComDatas(pLevelIni, sPlace);
        const lcStringFixed<126> sFile = sPlace.m_sFileName;
        g_pIniManager->Release(pLevelIni);
        return AddTrackPart(sFile.GetText(), sPlace);
    }
    // A placement of a level section: at the position, heading +z.
    static sComDatas At(const P3d& rPosition)
    {
        sComDatas s;
        s.mPosition.SetPosition(rPosition);
        s.bPositionGiven = true;
        return s;
    }

    // The car from its creation order, placed at the position, heading +z.
    cResidentCar* MakeCar(uint32_t uID, E_CARS eCar, const P3d& rPosition)
    {
        sOrder* pOrder = NewOrder(51, 25, 0);
        const int32_t aValues[4] = {static_cast<int32_t>(uID), eCar.Get(), 0, 0};
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, aValues, sizeof(aValues));
        m_pWorldAccess->ProcessOrder(pOrder);
        FreeOrder(pOrder);
        cResidentCar* p = dynamic_cast<cResidentCar*>(Table()->GetResident(uID));
        if (p != nullptr)
        {
            lgMatrix m;
            m.SetPosition(rPosition);
            Place(p, m, true);
        }
        return p;
    }
    void Place(cResidentCar* p, const lgMatrix& m, bool bReset)
    {
        sOrder* pOrder = NewOrder(113, 77, p->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, m.GetData(), 64);
        reinterpret_cast<uint8_t*>(pOrder)[76] = bReset ? 1 : 0;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Send(cResidentCar* p, uint32_t uType, uint32_t uSize = 8)
    {
        sOrder* pOrder = NewOrder(uType, uSize, p->GetResidentID());
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    void Control(cResidentCar* p, int32_t iControl, uint8_t uAmount)
    {
        sOrder* pOrder = NewOrder(70, 13, p->GetResidentID());
        std::memcpy(reinterpret_cast<uint8_t*>(pOrder) + 8, &iControl, 4);
        reinterpret_cast<uint8_t*>(pOrder)[12] = uAmount;
        p->ProcessOrder(pOrder);
        FreeOrder(pOrder);
    }
    // Throttle > 0 accelerates, < 0 brakes; steering < 0 left, > 0 right (amounts 0..255).
    void Step(const std::vector<cResidentCar*>& apCars, int32_t iThrottle, int32_t iSteering)
    {
        SetSimLoop(++m_uLoop);
        for (cResidentCar* p : apCars)
        {
            Send(p, 72);
        }
        m_pEngines->GetCollision()->ComputeCollisions();
        const lcArray<sCollisionReport>& r = m_pEngines->GetCollision()->GetCollisionReports();
        std::vector<uint32_t> auInLoop(apCars.size(), 0);
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            for (size_t c = 0; c < apCars.size(); ++c)
            {
                cResidentCar* p = apCars[c];
                if (p->OwnsObject(r[i].m_uFirstObjectID) || p->OwnsObject(r[i].m_uSecondObjectID))
                {
                    p->OnCollision(r[i]);
                    for (uint32_t uLoop : m_auLoops)
                    {
                        const auto* pLoop = dynamic_cast<const cResidentLooping*>(Table()->GetResident(uLoop));
                        const uint32_t uTrigger = pLoop != nullptr ? pLoop->GetLoopTriggerID() : 0;
                        if (uTrigger != 0 && (r[i].m_uFirstObjectID == uTrigger || r[i].m_uSecondObjectID == uTrigger))
                            auInLoop[c] = uLoop;
                    }
                }
            }
        }
        // The client challenge's loop tracker: entering a loop's box sticks the car to the track
        // by the loop's factor, leaving it lets go.
        for (size_t c = 0; c < apCars.size() && !m_auLoops.empty(); ++c)
        {
            uint32_t& ruCurrent = m_auCarLoop[apCars[c]->GetResidentID()];
            if (auInLoop[c] != ruCurrent)
            {
                const uint32_t uLoop = auInLoop[c] != 0 ? auInLoop[c] : ruCurrent;
                const auto* pLoop = dynamic_cast<const cResidentLooping*>(Table()->GetResident(uLoop));
                sOrderLoopForce* pStick = NewOrderOf<sOrderLoopForce>(apCars[c]->GetResidentID());
                pStick->m_fLoopForceFactor = pLoop != nullptr ? pLoop->GetLoopForceFactor() : 0.0f;
                pStick->m_uFlag = auInLoop[c] != 0 ? 1 : 0;
                apCars[c]->ProcessOrder(pStick);
                FreeOrder(pStick);
                ruCurrent = auInLoop[c];
                ++m_uLoopOrders;
            }
        }
        for (cResidentCar* p : apCars)
        {
            if (iThrottle != 0)
            {
                Control(p, iThrottle > 0 ? 1 : 2, static_cast<uint8_t>(std::abs(iThrottle)));
            }
            if (iSteering != 0)
            {
                Control(p, iSteering > 0 ? 8 : 7, static_cast<uint8_t>(std::abs(iSteering)));
            }
            Send(p, 73);
        }
        if (m_bWorldPhysicsStep)
        {
            // The world's own physics order: its time warp scales the step.
            sOrder* pPhysics = NewOrder(75, 9, 0);
            m_pWorldAccess->ProcessOrder(pPhysics);
            FreeOrder(pPhysics);
        }
        else
        {
            m_pEngines->StepPhysicsWorld(m_pEngines->GetDataBank()->GetLoopDelaySim());
        }
        for (cResidentCar* p : apCars)
        {
            Send(p, 75, 9);
        }
    }
    void Run(cResidentCar* p, uint32_t uSteps, int32_t iThrottle, int32_t iSteering)
    {
        for (uint32_t i = 0; i < uSteps; ++i)
        {
            Step({p}, iThrottle, iSteering);
        }
    }
    static P3d Position(const cResidentCar* p) { return p->GetMatrix().GetPosition(); }

    uint32_t m_uLoop = 0;
    uint32_t m_uNextPartID = 100;        // resident ids of the track parts (cars take lower ones)
    uint32_t m_uLastTrackPart = 0;       // the part an unplaced one chains to
    std::vector<uint32_t> m_auLoops;     // sample loops, whose boxes stick cars to them
    std::map<uint32_t, uint32_t> m_auCarLoop; // car -> the loop it is in, 0 when none
    uint32_t m_uLoopOrders = 0;          // stick and release orders sent
    bool m_bWorldPhysicsStep = false; // the physics step through the world's order 75
    std::vector<uint32_t> m_auGround;
};
