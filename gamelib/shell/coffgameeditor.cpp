/*
 * Shows a single HUD picture with music in place of menu pages. The engines pointer doubles as the
 * initialised flag: Init sets it, Close clears it last, and Init with null engines leaves the
 * object uninitialised. Tick sets the camera and redraws the picture each frame.
 */
#include "coffgameeditor.h"

#include "cenginegraph.h"
#include "cengines.h"
#include "cmenu.h"
#include "lcglobals.h"
#include "lgdevice.h"

cOffgameEditor::cOffgameEditor()
{
    // The angle is pi/2, a right angle in radians.
    m_tCamera.m_fFarPlane = 5000.0f;
    m_tCamera.m_fNearPlane = 0.1f;
    m_tCamera.m_fFieldOfView = 1.5707964f;
}

cOffgameEditor::~cOffgameEditor()
{
    LC_ASSERT_AS(m_pEngines == nullptr, "m_pEngines==NULL");
}

void cOffgameEditor::Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
                          cServerSim* pServerSim, cClientSim* pClientSim)
{
    LC_ASSERT_AS(m_pEngines == nullptr, "m_pEngines==NULL", "Already Init");
    m_pEngines = pEngines;
    if (m_pEngines == nullptr)
    {
        return;
    }
    if (lgDevice* pDevice = m_pEngines->GetDevice())
    {
        // The order is bottom, top, left, right, so this is an area 1024 wide and 768 high.
        const sScreenRect sRect = {768, 0, 0, 1024};
        pDevice->SetViewCamera(0, sRect, m_tCamera);
    }
    m_uHUD = m_pEngines->GetHUDIDs().GetID();
    m_pEngines->CreateHUD(m_uHUD, "HUD/Off/offgame_editor");
    m_pEngines->SetHUDAlignment(m_uHUD, 0, 0, 0, false);
    m_tSounds.Load(pEngines);
    m_tSounds.PlayMusic();
    MenuSetGlobals(pEngines, pOffgame, pRequestInbox, pServerSim, pClientSim);
}

void cOffgameEditor::Close()
{
    LC_ASSERT(m_pEngines, "Close but not Init");
    if (m_pEngines == nullptr)
    {
        return;
    }
    m_tSounds.Unload();
    if (m_uHUD != 0)
    {
        if (cEngineGraph* pGraph = m_pEngines->GetGraph())
        {
            // The HUD is destroyed before its id is released, so the id cannot be given out again
            // while the old HUD still uses it.
            pGraph->DestroyHUD(m_uHUD);
        }
        m_pEngines->GetHUDIDs().ReleaseID(m_uHUD);
        m_uHUD = 0;
    }
    m_pEngines = nullptr;
}

void cOffgameEditor::Tick()
{
    LC_ASSERT(m_pEngines);
    cEngineGraph* pGraph = m_pEngines != nullptr ? m_pEngines->GetGraph() : nullptr;
    if (pGraph == nullptr)
    {
        return;
    }
    // Clearing comes before the draw and Render after it, so the picture has to be entered again
    // every frame.
    pGraph->ClearHUDLists();
    if (lgDevice* pDevice = m_pEngines->GetDevice())
    {
        const sScreenRect sRect = {768, 0, 0, 1024};
        pDevice->SetViewCamera(0, sRect, m_tCamera);
    }
    if (pGraph->GetHUD(m_uHUD) != nullptr)
    {
        pGraph->DrawHUD(m_uHUD, cMenu::k_DRAW_VIEW);
    }
    pGraph->Render();
}
