#pragma once
#include <cstdint>

#include "coffgamesounds.h" // cOffgameSounds, held by value
#include "lgcamerasettings.h" // lgCameraSettings, held by value

class cClientSim;
class cEngines;
class cOffgame;
class cRequestInbox;
class cServerSim;

// The editor's front end: while no game runs it shows one HUD picture over the editor camera
// and plays the front-end music. Owned by cOffgame. Main thread only.
class cOffgameEditor
{
public:
    cOffgameEditor();
    virtual ~cOffgameEditor(); // reports "m_pEngines==NULL" when still initialised
    void Init(cEngines* pEngines, cOffgame* pOffgame, cRequestInbox* pRequestInbox,
              cServerSim* pServerSim, cClientSim* pClientSim);
    void Close();
    void Tick();

    uint32_t GetHUD() const { return m_uHUD; }
    bool IsInit() const { return m_pEngines != nullptr; }

private:
    cOffgameSounds m_tSounds;
    cEngines* m_pEngines = nullptr; // borrowed
    lgCameraSettings m_tCamera;
    uint32_t m_uHUD = 0;
};
