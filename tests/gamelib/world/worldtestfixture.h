#pragma once
// A test world: run-time services, the engines without a render device (collision and graph
// engines included) and a world access with its world, resident table and world controllers.
// Residents still alive at the end are destroyed before the world closes.
#include <gtest/gtest.h>

#include "cdatabank.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cenginegraph.h"
#include "cresidentcontroller.h"
#include "cworld.h"
#include "cworldaccess.h"
#include "cworldcontrollers.h"
#include "coreservices.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "sorder.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

class cWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        // Every model the residents load is a unit cube; the world resident's part at a level
        // start: the collision engine's main spaces.
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        sCollisionSpaceSettings sSpaces;
        sSpaces.m_bInternalCollide = true;
        m_pEngines->GetCollision()->SetMainSpaceSettings(sSpaces);
        m_pEngines->GetDataBank()->SetLoopDelays(0.015, 0.015);
        m_pWorldAccess = LC_NEW(cWorldAccess)();
        m_pWorldAccess->Init(m_pEngines, 1.0f);
        m_tCore.ClearReports();
    }
    void TearDown() override
    {
        cResidentController* pTable = Table();
        for (uint32_t uID = 0; uID < pTable->GetSize(); ++uID)
        {
            pTable->DestroyResident(uID);
        }
        m_pWorldAccess->Close();
        LC_DELETE(m_pWorldAccess);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
    }

    cResidentController* Table() const
    {
        return m_pWorldAccess->GetWorld()->GetResidentController();
    }
    cWorldControllers* Controllers() const
    {
        return m_pWorldAccess->GetWorld()->GetWorldControllers();
    }
    template <typename T> T* Create(uint32_t uID, uint32_t eType)
    {
        Table()->CreateResident(uID, eType);
        return dynamic_cast<T*>(Table()->GetResident(uID));
    }
    void SetSimLoop(uint32_t uLoop)
    {
        m_pEngines->GetDataBank()->GetLocalGameParams().m_iSimLoop = static_cast<int32_t>(uLoop);
    }
    // Reports of the error, assertion and trace channels.
    int32_t CountProblems() const
    {
        return m_tCore.CountReports(E_ERRORCHANNEL_ERROR) +
               m_tCore.CountReports(E_ERRORCHANNEL_ASSERT);
    }

    cTestTempDir m_tDir;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cWorldAccess* m_pWorldAccess = nullptr;
};
