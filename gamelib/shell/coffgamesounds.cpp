/*
 * Loads the front-end music and interface sounds under ids taken from the engines and hands those
 * ids to the menus as one table. Load has to be matched by Unload before the next Load, or the old
 * ids are lost. With no engines the other calls do nothing.
 */
#include "coffgamesounds.h"

#include "cdatabank.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cmenu.h"

namespace
{
const char* const k_apSOUNDS[4] = {"2d/offgame/validate.wav", "2d/offgame/roll.wav",
                                   "2d/offgame/no_roll.wav", "2d/offgame/change_line.wav"};
} // namespace

void cOffgameSounds::Load(cEngines* pEngines)
{
    m_pEngines = pEngines;
    if (m_pEngines == nullptr)
    {
        return;
    }
    cEngineSound* pSound = m_pEngines->GetSound();
    cDataBank* pBank = m_pEngines->GetDataBank();
    // Taken before LoadSounds, which puts this id first in the table. It is taken even when there
    // is no music to load.
    m_uMusicID = m_pEngines->GetSoundIDs().GetID();
    if (pSound != nullptr && pBank != nullptr && pBank->m_sCoreRules.m_sMusic.GetText()[0] != 0)
    {
        pSound->LoadMusic(m_uMusicID, pBank->m_sCoreRules.m_sMusic.GetText(), false);
        pSound->SetPlayStyle(m_uMusicID, 1);
    }
    LoadSounds();
}

void cOffgameSounds::Unload()
{
    if (m_pEngines == nullptr)
    {
        return;
    }
    UnloadSounds();
    Release(m_uMusicID);
    // The menus get a table of zeros, so they do not keep ids that have been given back.
    const uint32_t auNone[5] = {0, 0, 0, 0, 0};
    cMenu::SetSounds(auNone);
    m_pEngines = nullptr;
}

void cOffgameSounds::ReloadSounds()
{
    if (m_pEngines != nullptr)
    {
        UnloadSounds();
        LoadSounds();
    }
}

void cOffgameSounds::LoadSounds()
{
    cEngineSound* pSound = m_pEngines->GetSound();
    uint32_t auTable[5] = {m_uMusicID, 0, 0, 0, 0};
    for (uint32_t i = 0; i < 4; ++i)
    {
        m_auSoundIDs[i] = m_pEngines->GetSoundIDs().GetID();
        // Entry 0 is the music, so sound i sits at i + 1: validate is 1 and change line is 4.
        auTable[i + 1] = m_auSoundIDs[i];
        if (pSound != nullptr)
        {
            pSound->LoadSound(m_auSoundIDs[i], k_apSOUNDS[i], false);
            pSound->SetPlayStyle(m_auSoundIDs[i], 0);
        }
    }
    cMenu::SetSounds(auTable);
}

void cOffgameSounds::UnloadSounds()
{
    for (uint32_t& rID : m_auSoundIDs)
    {
        Release(rID);
    }
}

void cOffgameSounds::Release(uint32_t& rID)
{
    if (rID == 0)
    {
        return;
    }
    cEngineSound* pSound = m_pEngines->GetSound();
    if (pSound != nullptr)
    {
        // Unloaded before the id is released, so that a new owner of the id cannot meet the old
        // sound.
        pSound->Unload(rID);
    }
    m_pEngines->GetSoundIDs().ReleaseID(rID);
    rID = 0;
}

void cOffgameSounds::PlayMusic()
{
    cEngineSound* pSound = m_pEngines != nullptr ? m_pEngines->GetSound() : nullptr;
    if (pSound != nullptr && m_uMusicID != 0)
    {
        pSound->Play(m_uMusicID, true, 0);
    }
}

void cOffgameSounds::StopMusic()
{
    cEngineSound* pSound = m_pEngines != nullptr ? m_pEngines->GetSound() : nullptr;
    if (pSound != nullptr && m_uMusicID != 0)
    {
        pSound->Stop(m_uMusicID, true);
    }
}
