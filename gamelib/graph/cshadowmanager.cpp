/*
 * Keeps two lists of shadow pointers, one for object casters and one for projective lights, and
 * walks them for each phase of a frame. Init stores the services that AddShadow and AddProjLight
 * hand to each new shadow, so it has to run before either. UpdateCasting prepares the shadows
 * ahead of the collision pass, Draw draws them and ClearDrawn resets their drawn marks. Taking a
 * shadow out of a list leaves the object itself to its owner.
 */
#include "cshadowmanager.h"

#include <cmath>

#include "cshadowprojlight.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"

cShadowManager* g_pShadowManager = nullptr;

cShadowManager::cShadowManager()
{
    LC_ASSERT(g_pShadowManager == NULL);
    g_pShadowManager = this;
}

cShadowManager::~cShadowManager()
{
    LC_ASSERT_AS(m_bInit == false, "m_bInit==false", "close before destroy");
    // A later manager may have replaced the global pointer, so one that is no longer registered
    // leaves it alone.
    if (g_pShadowManager == this)
    {
        g_pShadowManager = nullptr;
    }
    m_apCasterShadows.FreeAll();
    m_apLightShadows.FreeAll();
}

void cShadowManager::Init(const sShadowSettings& rSettings, lgCollision* pCollision,
                          lgDevice* pDevice, lgResourceCache* pCache, lgLightManager* pLights)
{
    // A repeated Init goes through Close, which empties the caster list: caster shadows added
    // before it are no longer updated or drawn from here.
    if (m_bInit)
    {
        Close();
    }
    m_sSettings = rSettings;
    m_pCollision = pCollision;
    m_pDevice = pDevice;
    m_pCache = pCache;
    m_pLights = pLights;
    m_bInit = true;
}

void cShadowManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    m_bInit = false;
    m_apCasterShadows.RemoveAll();
}

cShadow* cShadowManager::AddShadow(uint32_t uCasterID, const sShadowSettings& rSettings)
{
    cShadow* pShadow = LC_NEW(cShadow)();
    pShadow->Init(uCasterID, rSettings, m_pCollision, m_pDevice);
    m_apCasterShadows.Add(pShadow);
    return pShadow;
}

cShadowProjLight* cShadowManager::AddProjLight(int32_t iLightID, const sLightSettings& rLight,
                                               const char* pPicture)
{
    // Works on a copy, because the picture branch replaces the whole structure and the manager's
    // defaults must survive for the next light.
    sShadowSettings sSettings = m_sSettings;
    if (rLight.m_eLightingMethod == E_LIGHTINGMETHOD_PROJECTIVE_PICTURE)
    {
        sSettings = {256, true, 2, 50.0f, 255.0f, true, 1, 1};
    }
    cShadowProjLight* pShadow = LC_NEW(cShadowProjLight)();
    pShadow->Init(iLightID, sSettings, rLight, pPicture, m_pCollision, m_pDevice, m_pCache,
                  m_pLights);
    m_apLightShadows.Add(pShadow);
    return pShadow;
}

void cShadowManager::RemoveShadow(cShadow* pShadow)
{
    // Counting down keeps the indices still to visit valid after a removal: with three entries and
    // a match at 1, entry 2 drops to 1 and the walk goes on at 0. The search continues past a
    // match, so a pointer listed twice goes out twice.
    for (uint32_t i = m_apCasterShadows.GetSize(); i-- > 0;)
    {
        if (m_apCasterShadows[i] == pShadow)
        {
            m_apCasterShadows.RemoveRange(i, i + 1);
        }
    }
    for (uint32_t i = m_apLightShadows.GetSize(); i-- > 0;)
    {
        if (m_apLightShadows[i] == pShadow)
        {
            m_apLightShadows.RemoveRange(i, i + 1);
        }
    }
}

void cShadowManager::SetLightShadowPosition(int32_t iLightID, const P3d& rPosition)
{
    LC_ASSERT_AS(std::isfinite(rPosition.x) && std::isfinite(rPosition.y) &&
                     std::isfinite(rPosition.z),
                 "_finite(fPosition.x) && _finite(fPosition.y) && _finite(fPosition.z)");
    for (uint32_t i = m_apLightShadows.GetSize(); i-- > 0;)
    {
        cShadowProjLight* p = m_apLightShadows[i];
        LC_ASSERT_AS(!p->IsCaster(), "!m_bShadow");
        // The walk starts at the end and returns at the first match, so of several shadows of one
        // light just the last added moves. An unknown ID changes nothing.
        if (p->GetLightID() == iLightID)
        {
            p->SetCasterPosition(rPosition);
            return;
        }
    }
}

void cShadowManager::UpdateCasting(uint32_t uViews, bool bCasters)
{
    // Shadow style 0 skips the caster shadows whatever bCasters says, while the light shadows
    // below are still updated.
    if (bCasters && m_sSettings.m_iShadowStyle != 0)
    {
        for (uint32_t i = m_apCasterShadows.GetSize(); i-- > 0;)
        {
            m_apCasterShadows[i]->UpdateCasting(uViews);
        }
    }
    for (uint32_t i = m_apLightShadows.GetSize(); i-- > 0;)
    {
        m_apLightShadows[i]->UpdateCasting(uViews);
    }
}

void cShadowManager::Draw()
{
    for (uint32_t i = m_apLightShadows.GetSize(); i-- > 0;)
    {
        m_apLightShadows[i]->Draw();
    }
    for (uint32_t i = m_apCasterShadows.GetSize(); i-- > 0;)
    {
        m_apCasterShadows[i]->Draw();
    }
}

void cShadowManager::ClearDrawn()
{
    for (uint32_t i = 0; i < m_apCasterShadows.GetSize(); ++i)
    {
        m_apCasterShadows[i]->ClearDrawn();
    }
    for (uint32_t i = 0; i < m_apLightShadows.GetSize(); ++i)
    {
        m_apLightShadows[i]->ClearDrawn();
    }
}

cShadow* cShadowManager::FindCasterShadow(uint32_t uCasterID) const
{
    for (uint32_t i = m_apCasterShadows.GetSize(); i-- > 0;)
    {
        if (m_apCasterShadows[i]->GetCasterID() == uCasterID)
        {
            return m_apCasterShadows[i];
        }
    }
    return nullptr;
}

cShadowProjLight* cShadowManager::FindLightShadow(int32_t iLightID) const
{
    for (uint32_t i = m_apLightShadows.GetSize(); i-- > 0;)
    {
        if (m_apLightShadows[i] != nullptr && m_apLightShadows[i]->GetLightID() == iLightID)
        {
            return m_apLightShadows[i];
        }
    }
    return nullptr;
}
