/*
 * Plays key-frame tracks on residents by sending each one a new matrix every step. Add binds a
 * resident to a track of the global animation manager, Update advances the tracks, and
 * RemoveResident or Close gives them back. Contacts found during a step are noted through
 * AddCarried and used up by the following Update. Without an animation manager no track is added
 * or evaluated.
 */
#include "canimmanager.h"

#include "cresident.h"
#include "cworldaccess.h"
#include "lcglobals.h"
#include "lcstring.h"
#include "lganimmanager.h"
#include "lgobjectanimframe.h"
#include "sorder.h"

// Only memory is freed here. Tracks are released by Close, which therefore has to run first.
cAnimManager::~cAnimManager()
{
    m_asAnimations.FreeStorage();
    m_asCarried.FreeStorage();
}

void cAnimManager::Init(cWorldAccess* pWorldAccess)
{
    m_pWorldAccess = pWorldAccess;
    m_bInit = true;
}

void cAnimManager::Close()
{
    LC_ASSERT(m_bInit, "init before close");
    LC_ASSERT(m_asAnimations.GetSize() == 0, "m_lAnimObjects.empty()");
    for (uint32_t u = 0; u < m_asAnimations.GetSize() && g_pAnimManager != nullptr; ++u)
    {
        g_pAnimManager->ReleaseAnimation(m_asAnimations[u].m_uAnimationID);
    }
    m_asAnimations.RemoveAll();
    m_asCarried.RemoveAll();
    m_bInit = false;
}

void cAnimManager::Add(uint32_t uResidentID, const lcStringAlloc& rFile)
{
    if (g_pAnimManager == nullptr)
    {
        return; // no graphics: nothing to animate by
    }
    lcStringAlloc sName;
    sName.AssignText("Residents/");
    sName.Append(rFile);
    sAnimation sEntry;
    sEntry.m_uResidentID = uResidentID;
    sEntry.m_uAnimationID = g_pAnimManager->AddAnimation(sName);
    sEntry.m_tTime = 0.0;
    m_asAnimations.Add(sEntry);
}

// With an identity undo, the next Update takes the resident's current matrix as its unanimated
// placement, so the resident has to be back there by then.
void cAnimManager::StopAll()
{
    for (uint32_t u = 0; u < m_asAnimations.GetSize(); ++u)
    {
        m_asAnimations[u].m_mUndo.SetIdentity();
        m_asAnimations[u].m_mPrevious.SetIdentity();
        m_asAnimations[u].m_tTime = 0.0;
    }
    m_asCarried.RemoveAll();
}

void cAnimManager::RemoveResident(uint32_t uResidentID)
{
    // Walking from the end keeps the indices still to be visited valid while RemoveRange closes
    // the gap. The scan goes on after a match because Add accepts several tracks for one resident.
    for (uint32_t u = m_asAnimations.GetSize(); u > 0; --u)
    {
        if (m_asAnimations[u - 1].m_uResidentID == uResidentID)
        {
            if (g_pAnimManager != nullptr)
            {
                g_pAnimManager->ReleaseAnimation(m_asAnimations[u - 1].m_uAnimationID);
            }
            m_asAnimations.RemoveRange(u - 1, u);
        }
    }
}

void cAnimManager::AddCarried(uint32_t uAnimatedID, uint32_t uCarriedID)
{
    m_asCarried.Add({uAnimatedID, uCarriedID});
}

bool cAnimManager::IsAnimated(uint32_t uResidentID) const
{
    for (uint32_t u = 0; u < m_asAnimations.GetSize(); ++u)
    {
        if (m_asAnimations[u].m_uResidentID == uResidentID)
        {
            return true;
        }
    }
    return false;
}

void cAnimManager::SendMatrix(uint32_t uResidentID, const lgMatrix& rMatrix)
{
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(uResidentID);
    if (pOrder == nullptr)
    {
        return;
    }
    lgMatrix mCopy = rMatrix;
    mCopy.SetChanged(true);
    PutPackedMatrix(pOrder->m_aMatrix, mCopy);
    m_pWorldAccess->ProcessOrder(pOrder);
    // ProcessOrder leaves the order with the caller here, so it is freed after use.
    FreeOrder(pOrder);
}

// The resident keeps its own placement: the transform last applied is undone before the new one.
void cAnimManager::Update(double dStep)
{
    for (uint32_t u = 0; u < m_asAnimations.GetSize() && g_pAnimManager != nullptr; ++u)
    {
        sAnimation& rEntry = m_asAnimations[u];
        const cResident* pResident = m_pWorldAccess->GetResident(rEntry.m_uResidentID);
        if (pResident == nullptr)
        {
            continue;
        }
        const double tLength = g_pAnimManager->GetTotalTime(rEntry.m_uAnimationID);
        rEntry.m_tTime += dStep;
        // The track loops: with a length of 4.0, a time of 3.9 and a step of 0.2 give 4.1, which
        // becomes 0.1. A time equal to the length is kept.
        if (rEntry.m_tTime > tLength)
        {
            rEntry.m_tTime -= tLength;
        }
        lgObjectAnimFrame tFrame;
        g_pAnimManager->Evaluate(rEntry.m_uAnimationID, rEntry.m_tTime, &tFrame);
        // The undo takes the last transform off the resident's matrix before the new one goes on.
        // With plain shifts, a resident placed at 10 and last moved by 2 stands at 12; the undo
        // brings it to 10 and a new shift of 3 puts it at 13, not 15.
        const lgMatrix mNew = tFrame.m_mTransform * rEntry.m_mUndo * pResident->GetMatrix();
        SendMatrix(rEntry.m_uResidentID, mNew);
        for (uint32_t c = 0; c < m_asCarried.GetSize(); ++c)
        {
            const cResident* pCarried =
                m_asCarried[c].m_uAnimatedID == rEntry.m_uResidentID
                    ? m_pWorldAccess->GetResident(m_asCarried[c].m_uCarriedID)
                    : nullptr;
            if (pCarried != nullptr)
            {
                SendMatrix(m_asCarried[c].m_uCarriedID,
                           pCarried->GetMatrix() * mNew * rEntry.m_mPrevious);
            }
        }
        // Both inverses are stored after the carried residents have been moved, because that loop
        // still needs m_mPrevious from the step before.
        tFrame.m_mTransform.Invert(rEntry.m_mUndo);
        mNew.Invert(rEntry.m_mPrevious);
    }
    m_asCarried.RemoveAll();
}
