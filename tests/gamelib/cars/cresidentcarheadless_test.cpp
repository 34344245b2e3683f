#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../ai/raceworld.h"
#include "catomicobject.h"
#include "coreservices.h"
#include "cworld.h"
#include "cworldcontrollers.h"
#include "testtempdir.h"

namespace
{
// Every car's simulation matrix and every collision object's matrix of its atoms, step after
// step, from the start signal on.
struct sRaceTrace
{
    std::vector<float> m_afMatrices;
    uint32_t m_uSteps = 0;
};

sRaceTrace RunRace(bool bHeadless, uint32_t uSteps)
{
    sRaceTrace sTrace;
    cRaceWorld tRace("FrBistroDayRace", 3, 8, 3);
    tRace.WorldAccess()->GetWorld()->GetWorldControllers()->SetHeadless(bHeadless);
    tRace.RunUntilStart();
    cEngineODECollision* pCollision = tRace.Engines()->GetCollision();
    const auto add = [&sTrace](const lgMatrix& m) {
        sTrace.m_afMatrices.insert(sTrace.m_afMatrices.end(), m.GetData(), m.GetData() + 16);
    };
    for (uint32_t u = 0; u < uSteps; ++u)
    {
        tRace.Step();
        for (const cRaceWorld::sRacer& r : tRace.Racers())
        {
            const cResidentCar* pCar = tRace.Car(r);
            if (pCar == nullptr)
            {
                continue;
            }
            add(pCar->GetMatrix());
            for (uint32_t i = 0; i < pCar->GetAtomicCount(); ++i)
            {
                const uint32_t uID = pCar->GetAtomic(i)->GetObjectID();
                if (uID != 0 && pCollision->HasObject(uID) &&
                    pCollision->GetObjectType(uID) != E_PRIMITIVES::E_PRIMITIVE_NONE)
                {
                    lgMatrix m;
                    pCollision->GetObjectMatrix(uID, m);
                    add(m);
                }
            }
        }
        ++sTrace.m_uSteps;
    }
    return sTrace;
}
} // namespace

// A race that no view draws skips the head-up displays, the chase cameras and the atoms'
// display placement; the cars and every collision object they place must move exactly as in a
// drawn race, step after step, contacts between the cars included.
TEST(cHeadlessRaceTest, CarsAndTheirCollisionObjectsMoveBitForBitAsInADrawnRace)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    const uint32_t k_STEPS = 2500; // 25 race seconds: the start and the pack's contacts
    const sRaceTrace sDrawn = RunRace(false, k_STEPS);
    const sRaceTrace sHeadless = RunRace(true, k_STEPS);
    ASSERT_EQ(sDrawn.m_uSteps, k_STEPS);
    ASSERT_EQ(sHeadless.m_afMatrices.size(), sDrawn.m_afMatrices.size());
    ASSERT_FALSE(sDrawn.m_afMatrices.empty());
    size_t uFirst = 0;
    while (uFirst < sDrawn.m_afMatrices.size() &&
           std::memcmp(&sDrawn.m_afMatrices[uFirst], &sHeadless.m_afMatrices[uFirst],
                       sizeof(float)) == 0)
    {
        ++uFirst;
    }
    EXPECT_EQ(uFirst, sDrawn.m_afMatrices.size()) << "first different float at " << uFirst;
}

// The type test stands for a dynamic_cast: over every resident of a race level (its props,
// checkpoints, zones and eight cars) it finds the same cars, and null for the rest, for ids
// that name no resident and for null.
TEST(cResidentCar, OfFindsTheCarsADynamicCastFinds)
{
    cTestTempDir tDir;
    cTestCoreServices tCore;
    cRaceWorld tRace("FrBistroDayRace", 3, 8, 3);
    tRace.RunUntilStart();
    cWorldAccess* pAccess = tRace.WorldAccess();
    uint32_t uResidents = 0;
    uint32_t uCars = 0;
    for (uint32_t uID = 1; uID < 4096; ++uID)
    {
        cResident* pResident = pAccess->GetResident(uID);
        const cResident* pConst = pResident;
        SCOPED_TRACE(uID);
        EXPECT_EQ(cResidentCar::Of(pResident), dynamic_cast<cResidentCar*>(pResident));
        EXPECT_EQ(cResidentCar::Of(pConst), dynamic_cast<const cResidentCar*>(pConst));
        uResidents += pResident != nullptr ? 1 : 0;
        uCars += cResidentCar::Of(pResident) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(uCars, 8u);
    EXPECT_GT(uResidents, uCars);
    EXPECT_EQ(cResidentCar::Of(static_cast<cResident*>(nullptr)), nullptr);
}
