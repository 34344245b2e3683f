// What shows and sounds the car after each physics step: boost trail, scrape sparks, lamps,
// engine loop, crash knock and the aiming reticule; and the objects they need, made at Init.
#include "cresidentcar.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "catomiclensflare.h"
#include "catomicobject.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengineodecollision.h"
#include "cengines.h"
#include "cenginesound.h"
#include "cresidentcamera.h"
#include "cresidentcontroller.h"
#include "csoundeventmanager.h"
#include "cworldcontrollers.h"
#include "lccolor.h"
#include "lcglobals.h"
#include "lcmaths.h"
#include "lcmemorymanager.h"
#include "lgresourcecache.h"
#include "sdescriptordatas.h"

namespace
{
// Lamp indices count the flares that loaded, in slot order, because CreatePresentation fills
// m_apFlares without leaving holes.
constexpr uint32_t k_BRAKE_LAMPS = 4;   // flares 4 and 5
constexpr uint32_t k_REVERSE_LAMPS = 6; // flares 6 and 7
constexpr int32_t k_MAX_FREQUENCY = 705600;
constexpr int32_t k_SCRAPE_VOLUME = 130;
} // namespace

// A null or empty file name gives null instead of an atomic, so the slots this fills may be null
// and their users must test them. A mesh that is made starts hidden; ShowEffectMesh reveals it
// later.
cAtomicObject* cResidentCar::NewEffectMesh(const char* pFile)
{
    if (pFile == nullptr || pFile[0] == 0)
    {
        return nullptr;
    }
    sCollisionObjectSettings sNone;
    cAtomicObject* pAtom = NewCarAtomic();
    pAtom->CreateMesh(sNone, pFile, "", true, true, nullptr, 0, false, false, FLT_MAX);
    m_pEngines->SetGraphObjectVisible(pAtom->GetObjectID(), false);
    return pAtom;
}

// Needs m_eCar and m_pBodyMesh to be set already: the first selects the tuning data, the second
// supplies the box from which the spark offset is derived.
void cResidentCar::CreatePresentation()
{
    const sCarData& rCar = m_pEngines->GetDataBank()->GetCarData(m_eCar);
    m_iTrailCount = 0;
    for (uint32_t i = 0; i < k_TRAIL_SEGMENTS; ++i)
    {
        m_apGhostTails[i] = NewEffectMesh(rCar.m_sMesh.GhostTail[i].GetText());
    }

    // Serves both as the number of loaded flares and as the next free slot, so it rises only once
    // a flare is fully set up.
    m_uFlareCount = 0;
    for (const sCarLensFlare& r : rCar.m_sLight.m_asLensFlares)
    {
        if (r.Filename.GetText()[0] == 0)
        {
            continue; // gaps are allowed
        }
        // Without a graph engine a flare would have nothing to draw, and every placement of the
        // car would report it.
        cEngineGraph* pGraph = m_pEngines->GetGraph();
        if (pGraph == nullptr || pGraph->GetResourceCache() == nullptr)
        {
            LC_TRACE("lens flare %s not loaded", r.Filename.GetText());
            continue;
        }
        sLensFlareDatas sFlare;
        sFlare.m_sFileName.AssignText(r.Filename.GetText());
        sFlare.m_afLengths[0] = r.Size[0];
        sFlare.m_afLengths[1] = r.Size[1];
        sFlare.m_fConeAngle = 60.0f;
        sFlare.m_uColor = 0xFFFFFFFFu; // a lamp's flare shows its picture untinted
        cAtomicLensFlare* pFlare = LC_NEW(cAtomicLensFlare)();
        // The car's own body must not hide its lamps.
        pFlare->Init(m_pEngines, m_pWorldControllers, m_pResidents, m_uResidentID, sFlare, false,
                     true);
        if (pGraph->FindWorldObject(pFlare->GetObjectID()) == nullptr)
        {
            // Its picture could not be loaded: nothing to draw, and every placement of the car
            // would report the missing graph object.
            LC_TRACE("lens flare %s not loaded", r.Filename.GetText());
            // The flare has not been passed to AddAtomic yet, so it is closed and deleted here;
            // only flares that pass the lookup are registered with the car.
            pFlare->Close();
            LC_DELETE(pFlare);
            continue;
        }
        AddAtomic(pFlare);
        m_apFlares[m_uFlareCount] = pFlare;
        // Shares its index with m_apFlares, so a placement and its flare must be stored under the
        // same count.
        m_amFlarePlacements[m_uFlareCount].SetFromDirection(r.Direction, r.Position);
        pFlare->m_mRelativePosition = m_amFlarePlacements[m_uFlareCount];
        pFlare->m_mRelativePosition.SetChanged(true);
        ++m_uFlareCount;
    }
    // Lamps are dark until the driver brakes or reverses.
    for (uint32_t i = k_BRAKE_LAMPS; i < m_uFlareCount; ++i)
    {
        m_apFlares[i]->SetEnabled(false);
    }

    // Zero remains the offset when the body has no collision object; the sparks then sit at the
    // body's own origin.
    m_vSparkOffset = P3d(0.0f, 0.0f, 0.0f);
    if (m_pBodyMesh != nullptr && m_pEngines->GetCollision()->HasObject(m_pBodyMesh->GetObjectID()))
    {
        P3d vCentre, vLengths;
        m_pEngines->GetCollision()->GetBoundingBox(m_pBodyMesh->GetObjectID(), vCentre, vLengths);
        // Half the box width, drawn in by 0.3: a width of 1.8 gives 0.6. UpdateSideSparks gives it
        // the sign of the side touched.
        m_vSparkOffset = P3d(vLengths.x * 0.5f - 0.3f, vCentre.y, 0.0f);
    }
    for (cAtomicObject*& rpSpark : m_apSparks)
    {
        // Both slots load the same mesh: slot 0 serves positive side contact, slot 1 negative.
        rpSpark = NewEffectMesh(rCar.m_sMesh.SparkleMesh.GetText());
    }

    // A sound ID of zero means no sound, and the update methods test for it before touching the
    // sound engine.
    m_uEngineSound = m_uScrapeSound = m_uLandingSound = 0;
    m_iEngineBaseFrequency = m_iEngineFrequency = 0;
    if (rCar.m_sSound.EngineFilename.GetText()[0] != 0)
    {
        AddSound(rCar.m_sSound.EngineFilename.GetText(), rCar.m_sSound.EnginePosition, 1, 0, 1,
                 m_uEngineSound, false, 0);
        // Silenced before it is started, so the engine is not heard at once; UpdateEngineSound
        // fades it in when the car is no longer idle.
        m_pEngines->SetSoundVolume(m_uEngineSound, 0);
        ActivateSound(m_uEngineSound, true, false);
        // The modifier shifts the file's own frequency: 44100 with a modifier of -2000 gives a
        // base of 42100, the pitch at standstill.
        m_iEngineBaseFrequency =
            m_pEngines->GetSoundFrequency(m_uEngineSound) + rCar.m_sSound.EngineFrequencyModifier;
        m_iEngineFrequency = m_iEngineBaseFrequency;
    }
    AddSound("3d events/carbody_ground.wav", rCar.m_sSound.EnginePosition, 1, 0, 1, m_uScrapeSound,
             false, 0);
    AddSound("3d events/car_landing.wav", rCar.m_sSound.EnginePosition, 0, 1, 0, m_uLandingSound,
             false, 0);
}

// Clears references and counts without closing or deleting any atomic. With the counts at zero,
// GetFlare returns null and the lamp loop has nothing to visit.
void cResidentCar::ForgetPresentation()
{
    for (cAtomicObject*& rp : m_apGhostTails)
    {
        rp = nullptr;
    }
    for (cAtomicObject*& rp : m_apSparks)
    {
        rp = nullptr;
    }
    for (cAtomicLensFlare*& rp : m_apFlares)
    {
        rp = nullptr;
    }
    m_uFlareCount = 0;
    m_iTrailCount = 0;
    m_uEngineSound = m_uScrapeSound = m_uLandingSound = 0;
}

cAtomicLensFlare* cResidentCar::GetFlare(uint32_t uIndex) const
{
    return uIndex < m_uFlareCount ? m_apFlares[uIndex] : nullptr;
}

// Accepts null so that callers can pass an effect slot whose file name was empty.
void cResidentCar::ShowEffectMesh(cAtomicObject* pAtom, bool bVisible)
{
    if (pAtom != nullptr)
    {
        m_pEngines->SetGraphObjectVisible(pAtom->GetObjectID(), bVisible);
    }
}

// The newest segment sits where the car was one step earlier; older ones keep their place in
// the world as the car moves on.
void cResidentCar::UpdateBoostTrail()
{
    // A negative boost counter means no boost is running. Slot 0 holds the oldest segment and slot
    // m_iTrailCount - 1 the newest; the count rises by one per call during a boost up to
    // k_TRAIL_SEGMENTS, and falls by one per call afterwards.
    if (m_iBoostCounter < 0 && m_iTrailCount == 0)
    {
        return; // no trail and none to start: no inverse to take
    }
    lgMatrix mInverse;
    m_mMatrix.Invert(mInverse);
    // The earlier pose expressed in the car's present frame. If the car moved 2 along z without
    // turning, this is a translation of -2 along z. Multiplying an old relative placement by it
    // cancels the car's motion.
    const lgMatrix mBack = m_mStep * mInverse;
    auto fnShift = [this, &mBack]()
    {
        // Ascending order matters: each slot reads its newer neighbour before that neighbour is
        // overwritten. The last slot in use is left for the assignment at the end of the method.
        for (int32_t k = 0; k + 1 < m_iTrailCount; ++k)
        {
            if (m_apGhostTails[k] != nullptr && m_apGhostTails[k + 1] != nullptr)
            {
                m_apGhostTails[k]->m_mRelativePosition =
                    m_apGhostTails[k + 1]->m_mRelativePosition * mBack;
                m_apGhostTails[k]->m_mRelativePosition.SetChanged(true);
            }
        }
    };
    if (m_iBoostCounter < 0)
    {
        if (m_iTrailCount == 0)
        {
            return;
        }
        // Hides the highest slot while the count still includes it. Going from 3 to 2, slot 2
        // disappears, slot 0 takes over slot 1's place and slot 1 becomes the newest.
        ShowEffectMesh(m_apGhostTails[m_iTrailCount - 1], false);
        --m_iTrailCount;
        if (m_iTrailCount == 0)
        {
            return;
        }
        fnShift();
    }
    else if (m_iTrailCount == static_cast<int32_t>(k_TRAIL_SEGMENTS))
    {
        fnShift();
    }
    else
    {
        ShowEffectMesh(m_apGhostTails[m_iTrailCount], true);
        ++m_iTrailCount;
    }
    // The count is at least 1 here, since each path that leaves it at zero has returned, so the
    // index is valid.
    cAtomicObject* pNewest = m_apGhostTails[m_iTrailCount - 1];
    if (pNewest != nullptr)
    {
        pNewest->m_mRelativePosition = mBack;
        pNewest->m_mRelativePosition.SetChanged(true);
    }
}

// Removes the whole trail at once instead of one segment per call, and visits every slot whatever
// the count says.
void cResidentCar::HideBoostTrail()
{
    for (cAtomicObject* pSegment : m_apGhostTails)
    {
        ShowEffectMesh(pSegment, false);
    }
    m_iTrailCount = 0;
}

// Works in speed bands: up to 1 there is neither spark nor sound, above 1 and up to 10 there is
// sound alone, and above 10 there are both.
void cResidentCar::UpdateSideSparks()
{
    cEngineSound* pSound = m_pEngines->GetSound();
    if (m_iSideContact == 0 || m_fSpeed <= 1.0f)
    {
        ShowEffectMesh(m_apSparks[0], false);
        ShowEffectMesh(m_apSparks[1], false);
        if (pSound != nullptr && m_uScrapeSound != 0)
        {
            ActivateSound(m_uScrapeSound, false, false);
            pSound->SetVolume(m_uScrapeSound, 0);
        }
        return;
    }
    if (m_fSpeed > 10.0f)
    {
        cAtomicObject* pSpark = m_apSparks[m_iSideContact > 0 ? 0 : 1];
        if (pSpark != nullptr)
        {
            // Resets the batches only when the contact differs from the previous step; otherwise
            // one long scrape would reset them on every step.
            if (m_iSideContact != m_iPreviousSideContact)
            {
                m_pEngines->ResetGraphObjectBatches(pSpark->GetObjectID());
            }
            const float fSide = static_cast<float>(m_iSideContact);
            lgMatrix mMove;
            mMove.SetPosition(P3d(fSide * m_vSparkOffset.x, m_vSparkOffset.y, m_vSparkOffset.z));
            // Combined with the body's placement so that the spark follows the body as it moves
            // relative to the car; without a body mesh the offset is taken in the car's frame.
            pSpark->m_mRelativePosition =
                m_pBodyMesh != nullptr ? mMove * m_pBodyMesh->m_mRelativePosition : mMove;
            pSpark->m_mRelativePosition.SetChanged(true);
            ShowEffectMesh(pSpark, true);
        }
    }
    else
    {
        ShowEffectMesh(m_apSparks[0], false);
        ShowEffectMesh(m_apSparks[1], false);
    }
    if (pSound == nullptr || m_uScrapeSound == 0)
    {
        return;
    }
    ActivateSound(m_uScrapeSound, true, false);
    // The target grows with speed up to a ceiling: speed 10 gives 65, and 20 or more gives 130.
    const int32_t iTarget =
        std::min(k_SCRAPE_VOLUME, static_cast<int32_t>(m_fSpeed * k_SCRAPE_VOLUME / 20.0f));
    const int32_t iCurrent = pSound->GetVolume(m_uScrapeSound);
    // Volume only rises here, so a scrape that slows keeps its loudness until the contact ends or
    // speed drops to 1, when it is cut to zero.
    if (iCurrent < iTarget)
    {
        const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
        // The rise depends on the step length: a step of 0.02 adds 40, capped at the target.
        pSound->SetVolume(m_uScrapeSound,
                          std::min(iTarget, iCurrent + static_cast<int32_t>(dStep * 2000.0)));
    }
}

// Brake lamps while the driver brakes; reversing lamps while the car also rolls backwards.
// A car with fewer lamps lights those it has.
void cResidentCar::UpdateLamps()
{
    // Negative throttle is the order both to brake and to reverse, so the sign of the forward
    // speed tells the two apart.
    const bool bBrake = m_fThrottleInput < 0.0f;
    const bool bReverse = bBrake && m_fForwardSpeed < 0.0f;
    // The flare count guards cars with few lamps, and the constant stops after index 7. With six
    // flares loaded, only 4 and 5 are switched.
    for (uint32_t i = k_BRAKE_LAMPS; i < m_uFlareCount && i < k_REVERSE_LAMPS + 2; ++i)
    {
        m_apFlares[i]->SetEnabled(i < k_REVERSE_LAMPS ? bBrake : bReverse);
    }
}

// Also computes the crash strength, which lies outside the sound check and so is refreshed even
// when the car has no engine sound.
void cResidentCar::UpdateEngineSound()
{
    cEngineSound* pSound = m_pEngines->GetSound();
    if (pSound != nullptr && m_uEngineSound != 0)
    {
        const double dStep = m_pEngines->GetDataBank()->GetLoopDelaySim();
        const int32_t iFade = static_cast<int32_t>(dStep * 1000.0);
        const bool bGround = m_iAirborneCounter < 0;
        // An airborne car with throttle applied is not idle even when its forward speed is near
        // zero, so the engine can be heard revving. Disabled physics or floating silences it
        // regardless.
        const bool bIdle =
            ((bGround || m_fThrottleInput == 0.0f) && std::fabs(m_fForwardSpeed) <= 1.0f) ||
            !IsPhysicEnabled() || m_bFloating;
        const int32_t v = pSound->GetVolume(m_uEngineSound);
        if (bIdle)
        {
            pSound->SetVolume(m_uEngineSound, v - iFade >= 1 ? v - iFade : 0);
        }
        else if (v < 130)
        {
            // The test against 130 comes before the addition, so the volume may settle slightly
            // above it: with a fade of 20, 129 becomes 149 and then holds.
            pSound->SetVolume(m_uEngineSound, std::min(255, v + iFade));
        }

        const sCarSound& rTuning = m_pEngines->GetDataBank()->GetCarData(m_eCar).m_sSound;
        const int32_t b = m_iEngineBaseFrequency;
        const int32_t g = rTuning.EngineFrequencyRange;
        int32_t f = m_iEngineFrequency;
        if (bGround)
        {
            // Pitch follows speed in either direction: at speed 25 half of the range is added to
            // the base.
            const float fTarget =
                std::fabs(m_fForwardSpeed) / 50.0f * static_cast<float>(g) + static_cast<float>(b);
            const float fGap = fTarget - static_cast<float>(f);
            // At forward speeds up to 10, and in reverse, the pitch jumps straight to its target.
            // Above that it moves 500 per call and rests once within 500: a gap of 1200 shrinks to
            // 700, then 200, and stays there.
            if (m_fForwardSpeed <= 10.0f)
            {
                f = static_cast<int32_t>(fTarget);
            }
            else if (std::fabs(fGap) > 500.0f)
            {
                f += fGap > 0.0f ? 500 : -500;
            }
        }
        else if (m_fThrottleInput > 0.0f)
        {
            // With no ground load the pitch climbs by up to 600 per call at a throttle of 1, never
            // beyond base plus range.
            f = std::min(static_cast<int32_t>(static_cast<float>(f) + m_fThrottleInput * 600.0f),
                         b + g);
        }
        else
        {
            // Airborne without forward throttle, the pitch drops 1200 per call and stops at the
            // base.
            f = std::max(f - 1200, b);
        }
        // Kept within what the sound engine takes: a file whose own frequency is unknown
        // gives a base of the modifier alone.
        m_iEngineFrequency = std::clamp(f, 100, k_MAX_FREQUENCY);
        pSound->SetFrequency(m_uEngineSound, m_iEngineFrequency);
    }

    // Cleared on each call, so a crash strength lasts for a single step and must be read before
    // the next update.
    m_fCrashStrength = 0.0f;
    // Only the first step of a front contact counts, and only if it cost more than 5 of forward
    // speed; leaning on a wall does not repeat the knock.
    if (m_bFrontContact && !m_bPreviousFrontContact && m_fForwardSpeedChange < -5.0f)
    {
        // A change of -10 gives strength 0.5 and volume 100; -20 or harder gives 1 and 200.
        m_fCrashStrength = std::min(1.0f, m_fForwardSpeedChange / -20.0f);
        const P3d vAt = m_mMatrix.GetPosition();
        const uint32_t uVolume = static_cast<uint32_t>(m_fCrashStrength * 200.0f);
        m_pWorldControllers->GetSoundEventManager()->Play(E_SOUND_EVENT_CAR_CAR, false, &vAt,
                                                          &uVolume, nullptr);
    }
}

// The colour-cycle order turns the tint's hue one step of 240 per simulation step; the body's
// paint shows it.
void cResidentCar::UpdateTint()
{
    if (m_iHueStep == 0)
    {
        return;
    }
    uint16_t h = 0, l = 0, s = 0;
    RGBToHLS(m_auTint[0], m_auTint[1], m_auTint[2], h, l, s);
    // Adding 240 before the remainder keeps the hue from going negative: hue 0 with a step of -1
    // becomes 239.
    h = static_cast<uint16_t>((static_cast<int32_t>(h) + m_iHueStep + 240) % 240);
    uint16_t r = 0, g = 0, b = 0;
    HLSToRGB(h, l, s, r, g, b);
    m_auTint[0] = static_cast<uint8_t>(r);
    m_auTint[1] = static_cast<uint8_t>(g);
    m_auTint[2] = static_cast<uint8_t>(b);
    if (m_pBodyMesh != nullptr)
    {
        PaintBody(m_auTint);
    }
}

// Returns true only when the target lies within the view and the reticule was placed. On false,
// m_fReticuleX and m_fReticuleY keep their earlier values, so the caller must go by the result.
bool cResidentCar::UpdateReticule()
{
    LC_ASSERT(m_uResidentID != 0, "_uResID.Exist()");
    uint32_t uView = cWorldControllers::k_MAX_VIEWS;
    for (uint32_t v = 0; v < cWorldControllers::k_MAX_VIEWS; ++v)
    {
        // Takes the first view that has a camera and whose listener target is this car;
        // k_MAX_VIEWS remaining in uView means none was found.
        if (m_pWorldControllers->GetViewCamera(v) != 0 &&
            m_pWorldControllers->GetViewRecord(v).m_uListenerTarget == m_uResidentID)
        {
            uView = v;
            break;
        }
    }
    if (uView == cWorldControllers::k_MAX_VIEWS)
    {
        return false;
    }
    const cResidentCamera* pCamera = dynamic_cast<const cResidentCamera*>(
        m_pResidents->GetResident(m_pWorldControllers->GetViewCamera(uView)));
    const cResidentObject* pTarget =
        dynamic_cast<const cResidentObject*>(m_pResidents->GetResident(m_uBonusTarget));
    // A dynamic_cast gives null both for a null resident and for one of another type, so this
    // single test covers both cases.
    if (pCamera == nullptr || pTarget == nullptr)
    {
        return false;
    }
    // Where the target is shown: its own matrix when it is not interpolated, else its display.
    const lgMatrix& mTarget =
        pTarget->IsStatic() ? pTarget->GetMatrix() : pTarget->GetDisplayMatrix();
    // Aims at a point along the target's own up axis from its origin, so the point tilts with the
    // target.
    const P3d vAim = mTarget.GetPosition() + mTarget.GetRow(1);
    const lgMatrix& mCamera = pCamera->GetViewMatrix();
    const P3d d = vAim - mCamera.GetPosition();
    const float fDepth = lcMaths::fDotProduct(d, mCamera.GetRow(2));
    // A target behind the camera or level with it is rejected, which also keeps the divisions
    // below away from zero.
    if (fDepth <= 0.0f)
    {
        return false;
    }
    float fWidth = 1024.0f, fHeight = 768.0f;
    if (m_pEngines->GetGraph() != nullptr)
    {
        const sScreenRect& r = m_pEngines->GetGraph()->GetViewRect(uView);
        fWidth = static_cast<float>(r.m_iRight - r.m_iLeft);
        fHeight = static_cast<float>(r.m_iBottom - r.m_iTop);
    }
    const float fHalfFov = pCamera->GetCameraSettings().m_fFieldOfView * 0.5f;
    // Focal length in pixels, from the horizontal field of view: width 1024 and a 90 degree field
    // give 512. The floor of 0.01 keeps the tangent from reaching zero.
    const float fFocal = fWidth * 0.5f / std::tan(std::max(fHalfFov, 0.01f));
    // Offsets are in pixels from the view's centre: 5 to the right at depth 10 with focal length
    // 512 gives 256. The vertical one is negated, so a target above the centre has a negative dy.
    const float dx = lcMaths::fDotProduct(d, mCamera.GetRow(0)) / fDepth * fFocal;
    const float dy = -lcMaths::fDotProduct(d, mCamera.GetRow(1)) / fDepth * fFocal;
    if (std::fabs(dx) > fWidth * 0.5f || std::fabs(dy) > fHeight * 0.5f)
    {
        return false;
    }
    m_fReticuleX = dx;
    m_fReticuleY = dy;
    m_tLayout.PlaceReticule(dx, dy);
    return true;
}
