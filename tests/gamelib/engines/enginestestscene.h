#pragma once
// A world of the engine adapters for tests: the facade (for its object ids), the graph engine
// with a resource cache that holds hand-made meshes, and started collision and physics engines
// with a simple main space and gravity. Only adapter operations are used on it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "cengineodecollision.h"
#include "cengineodephysics.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "coreservices.h"
#include "lcidmanager.h"
#include "lcmemorymanager.h"
#include "lgresourcecache.h"
#include "testmodeldevice.h"

// Category bits of the contact-setter table.
constexpr uint32_t k_GROUND = 0x1;
constexpr uint32_t k_GROUND_BODY = 0x2;
constexpr uint32_t k_BODY = 0x4;
constexpr uint32_t k_CAR_BODY = 0x8;
constexpr uint32_t k_WHEEL = 0x10;
constexpr uint32_t k_PROBE = 0x20; // no setter row: rays and triggers

// A flat square floor at height y, fronts up, two triangles.
inline sTestMeshPart FloorPart(float fHalf, float fY)
{
    return {{P3d(-fHalf, fY, -fHalf), P3d(-fHalf, fY, fHalf), P3d(fHalf, fY, fHalf),
             P3d(fHalf, fY, -fHalf)},
            {0, 1, 3, 1, 2, 3}};
}

class cEnginesTestScene
{
public:
    cEnginesTestScene()
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pDevice = LC_NEW(cTestModelDevice)();
        m_pGraph = LC_NEW(cEngineGraph)();
        m_pGraph->Init(m_pEngines, m_pDevice);
        m_pCollision = LC_NEW(cEngineODECollision)();
        m_pPhysics = LC_NEW(cEngineODEPhysics)();
        m_pCollision->Init(m_pEngines, m_pPhysics, m_pGraph);
        m_pPhysics->Init(m_pEngines, m_pCollision);
        sCollisionSpaceSettings sSpace;
        sSpace.m_bInternalCollide = true;
        m_pCollision->SetMainSpaceSettings(sSpace);
        sPhysicWorldSettings sWorld;
        sWorld.m_fGravity = P3d(0.0f, -9.81f, 0.0f);
        m_pPhysics->SetWorldSettings(sWorld);
    }
    ~cEnginesTestScene()
    {
        for (uint32_t uJoint : m_auJoints)
        {
            m_pPhysics->DestroyJoint(uJoint);
        }
        for (uint32_t uID : m_auBodies)
        {
            m_pPhysics->RemovePhysicObject(uID);
        }
        for (uint32_t uID : m_auObjects)
        {
            if (m_pCollision->HasObject(uID))
            {
                m_pCollision->DestroyObject(uID);
            }
        }
        for (uint32_t uID : m_auSpaces)
        {
            m_pCollision->DestroySpace(uID);
        }
        m_pPhysics->Close();
        m_pCollision->Close();
        m_pGraph->Close();
        LC_DELETE(m_pPhysics);
        LC_DELETE(m_pCollision);
        LC_DELETE(m_pGraph);
        LC_DELETE(m_pDevice);
        LC_DELETE(m_pEngines);
    }
    cEnginesTestScene(const cEnginesTestScene&) = delete;
    cEnginesTestScene& operator=(const cEnginesTestScene&) = delete;

    // A fresh object id, destroyed with the scene.
    uint32_t NewID()
    {
        const uint32_t uID = m_pEngines->GetObjectIDs().GetID();
        m_auObjects.push_back(uID);
        return uID;
    }
    uint32_t NewSpace(const sCollisionSpaceSettings& s)
    {
        uint32_t uID = 0;
        m_pCollision->CreateSpace(uID, s, 0);
        m_auSpaces.push_back(uID);
        return uID;
    }
    void AddBody(uint32_t uID, const sPhysicObjectSettings& s)
    {
        m_pPhysics->AddPhysicObject(uID, s);
        m_auBodies.push_back(uID);
    }
    uint32_t AddJoint(uint32_t uID1, uint32_t uID2, E_JOINT_TYPES eType)
    {
        uint32_t uJoint = 0;
        m_pPhysics->CreateJoint(uJoint, uID1, uID2, eType);
        if (uJoint != 0)
        {
            m_auJoints.push_back(uJoint);
        }
        return uJoint;
    }
    // A hand-made model file for the device to load.
    void FileModel(const char* pFile, std::vector<sTestMeshPart> aParts)
    {
        m_pDevice->AddModel(pFile, std::move(aParts));
    }
    void Place(uint32_t uID, const P3d& fPosition)
    {
        lgMatrix m;
        m.SetPosition(fPosition);
        m_pCollision->SetObjectMatrix(uID, m);
    }
    P3d PositionOf(uint32_t uID) const
    {
        lgMatrix m;
        m_pCollision->GetObjectMatrix(uID, m);
        return m.GetPosition();
    }
    // One simulation step as the world runs it: the collision pass, then the physics step.
    void Step(double dSeconds = 0.01)
    {
        m_pCollision->ComputeCollisions();
        m_pPhysics->StepWorld(dSeconds);
    }
    // The reports of the last pass that name both objects, in list order.
    std::vector<const sCollisionReport*> ReportsOf(uint32_t uID1, uint32_t uID2) const
    {
        std::vector<const sCollisionReport*> a;
        const lcArray<sCollisionReport>& r = m_pCollision->GetCollisionReports();
        for (uint32_t i = 0; i < r.GetSize(); ++i)
        {
            if ((r[i].m_uFirstObjectID == uID1 && r[i].m_uSecondObjectID == uID2) ||
                (r[i].m_uFirstObjectID == uID2 && r[i].m_uSecondObjectID == uID1))
            {
                a.push_back(&r[i]);
            }
        }
        return a;
    }

    cEngines* m_pEngines;
    cTestModelDevice* m_pDevice;
    cEngineGraph* m_pGraph;
    cEngineODECollision* m_pCollision;
    cEngineODEPhysics* m_pPhysics;

private:
    std::vector<uint32_t> m_auObjects;
    std::vector<uint32_t> m_auSpaces;
    std::vector<uint32_t> m_auBodies;
    std::vector<uint32_t> m_auJoints;
};

inline sCollisionObjectSettings Settings(E_COLLISION_TYPES eType, uint32_t uCategory,
                                         uint32_t uCollide, bool bStatic = false)
{
    sCollisionObjectSettings s;
    s.m_eCollisionType = eType;
    s.m_uCategoryBits = uCategory;
    s.m_uCollideBits = uCollide;
    s.m_bStatic = bStatic;
    return s;
}

inline sCollisionObjectSettings Solid(uint32_t uCategory, uint32_t uCollide, bool bStatic = false)
{
    return Settings(E_COLLISION_TYPES::E_COLLISION_TYPE_SOLID, uCategory, uCollide, bStatic);
}

inline sPhysicObjectSettings BoxBody(const P3d& fSides, float fMass)
{
    sPhysicObjectSettings s;
    s.m_fMass = fMass;
    s.m_mInertia = cEngineODEPhysics::GetBoxInertia(fSides, fMass);
    return s;
}
