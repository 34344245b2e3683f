#pragma once
#include <cstdint>

class cEngines;

// The front-end music (the data bank's "Menu" music, streamed) and the four interface sounds
// (validate, roll, no roll, change line) that every front end loads, hands to the menus and
// releases. Main thread only.
class cOffgameSounds
{
public:
    void Load(cEngines* pEngines);
    void Unload();
    // The four interface sounds are unloaded and loaded again; the music plays on.
    void ReloadSounds();
    void PlayMusic();
    void StopMusic();
    uint32_t GetMusicID() const { return m_uMusicID; }

private:
    void LoadSounds();
    void UnloadSounds();
    void Release(uint32_t& rID);    // unloads the sound and gives its id back; 0 stays 0
    cEngines* m_pEngines = nullptr; // borrowed, from Load to Unload
    uint32_t m_uMusicID = 0;
    uint32_t m_auSoundIDs[4] = {0, 0, 0, 0};
};
