/*
 * Keeps a list of borrowed flare pointers and passes two calls, PlaceRays and UpdateFades, on to
 * each flare in the order of adding.
 */
#include "clensflaremanager.h"

#include "catomiclensflare.h"
#include "lcglobals.h"

cLensFlareManager::~cLensFlareManager()
{
    LC_ASSERT_AS(!m_bInit, "m_bInit==false", "close before destroy");
}

void cLensFlareManager::Init(cEngines* pEngines)
{
    if (m_bInit)
    {
        Close();
    }
    m_pEngines = pEngines;
    m_bInit = true;
}

void cLensFlareManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    LC_ASSERT(m_lLensFlares.empty(), "Lens flare not removed from manager");
    m_bInit = false;
}

void cLensFlareManager::Add(cAtomicLensFlare* pFlare)
{
    m_lLensFlares.push_back(pFlare);
}

void cLensFlareManager::Remove(cAtomicLensFlare* pFlare)
{
    // std::list::remove drops each entry equal to the pointer, so a flare added twice leaves in
    // one call, and it deletes no flare.
    m_lLensFlares.remove(pFlare);
}

void cLensFlareManager::PlaceRays()
{
    for (cAtomicLensFlare* pFlare : m_lLensFlares)
    {
        pFlare->PlaceRays();
    }
}

void cLensFlareManager::UpdateFades()
{
    for (cAtomicLensFlare* pFlare : m_lLensFlares)
    {
        pFlare->UpdateFade();
    }
}
