/*
 * Turns a short text request into the bytes of a finished sound file. An effect name is looked up
 * in a table of recipes; the recipe computes a mono wave frame by frame from envelopes,
 * oscillators, noise and filters, and the result is levelled and packed as WAV. A music number
 * picks a tempo, root and chord row, from which notes and drum hits are mixed into a circular
 * stereo buffer that is levelled and encoded as Ogg Vorbis. Oscillator phases, noise and filters
 * carry state from frame to frame, so frames must be computed in order, and each sound starts from
 * fresh state with a fixed seed.
 */
#include "sdsounds.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>

namespace
{
// Frames per second for all synthesis and for both file formats; lengths in seconds become frame
// counts by multiplying with it.
constexpr int k_RATE = 22050;
constexpr double k_PI = 3.14159265358979323846;

typedef std::vector<float> tWave; // mono, -1..1

// A fixed linear congruential noise source: the same sounds at every build.
class cNoise
{
public:
    // The unsigned product wraps at 32 bits, which spreads neighbouring seeds such as variants 0
    // and 1 far apart.
    explicit cNoise(uint32_t uSeed) : m_uState(uSeed * 2654435761u + 1u) {}
    float Next()
    {
        m_uState = m_uState * 1664525u + 1013904223u;
        // The lowest 8 bits are dropped because they repeat soonest in a generator of this kind.
        // The 24 bits left fit a float exactly: 0 gives -1, 8388608 gives 0, and the largest value
        // stays just under 1.
        return static_cast<float>(m_uState >> 8) / 8388608.0f - 1.0f;
    }

private:
    uint32_t m_uState;
};

// One-pole low-pass, cutoff in Hz.
class cLowPass
{
public:
    float Run(float fInput, double dCutoff)
    {
        // The share of the gap to the input closed in one frame, worked out anew each time so that
        // callers can sweep the cutoff. At 3000 Hz it is about 0.57; with a positive cutoff it
        // stays between 0 and 1, so the state cannot overshoot the input.
        const float fAlpha = static_cast<float>(1.0 - std::exp(-2.0 * k_PI * dCutoff / k_RATE));
        m_fState += fAlpha * (fInput - m_fState);
        return m_fState;
    }

private:
    float m_fState = 0.0f;
};

// Two-pole resonator (band-pass) at dHertz with bandwidth dWidth Hz.
class cResonator
{
public:
    float Run(float fInput, double dHertz, double dWidth)
    {
        // The radius sets how long the filter rings: a width of 90 Hz gives about 0.987, 900 Hz
        // about 0.880. A positive width keeps it below 1, without which the feedback would grow
        // instead of dying away.
        const double dRadius = std::exp(-k_PI * dWidth / k_RATE);
        const double dA1 = 2.0 * dRadius * std::cos(2.0 * k_PI * dHertz / k_RATE);
        const double dA2 = -dRadius * dRadius;
        const double dOut = (1.0 - dRadius) * fInput + dA1 * m_dY1 + dA2 * m_dY2;
        // The older output must be moved on before the newer one is overwritten.
        m_dY2 = m_dY1;
        m_dY1 = dOut;
        return static_cast<float>(dOut);
    }

private:
    double m_dY1 = 0.0, m_dY2 = 0.0;
};

// Equal temperament: 12 steps double the frequency, 7 steps multiply it by about 1.498, a fifth.
// Negative steps go down.
double Semitones(double dBase, double dSteps)
{
    return dBase * std::pow(2.0, dSteps / 12.0);
}

// Makes a wave of dSeconds from fn(time in seconds, frame index).
tWave Render(double dSeconds, const std::function<float(double, int)>& fnValue)
{
    // The frame count is cut to a whole number: 0.35 s is 7717.5 frames and gives 7717.
    tWave a(static_cast<size_t>(dSeconds * k_RATE));
    for (size_t i = 0; i < a.size(); ++i)
    {
        // One callable serves all frames in rising order. The recipes' mutable lambdas rely on
        // this, as they keep their phase, noise and filter state in their own captured copies.
        a[i] = fnValue(static_cast<double>(i) / k_RATE, static_cast<int>(i));
    }
    return a;
}

// Envelope that climbs in a straight line from 0 at t = 0 to 1 at dAttack, then falls to about 37%
// in each further dDecay seconds. Starting at 0 avoids a click; dAttack must be above 0 for that
// ramp to exist.
float Decay(double t, double dAttack, double dDecay)
{
    return static_cast<float>(t < dAttack ? t / dAttack : std::exp(-(t - dAttack) / dDecay));
}

// A loop without a click: the last dFade seconds are faded into the start, then cut off.
tWave MakeLoop(tWave a, double dFade)
{
    // At most half the wave is faded, so head and tail cannot overlap. An empty wave gives 0 here
    // and skips the loop with its division.
    const size_t uFade = std::min(a.size() / 2, static_cast<size_t>(dFade * k_RATE));
    const size_t uKeep = a.size() - uFade;
    for (size_t i = 0; i < uFade; ++i)
    {
        const float fIn = static_cast<float>(i) / uFade;
        // At i = 0 the frame is purely a[uKeep], the one that followed the last kept frame, so the
        // jump from end to start is continuous. Towards uFade the original head takes over.
        a[i] = a[i] * fIn + a[uKeep + i] * (1.0f - fIn);
    }
    a.resize(uKeep);
    return a;
}

// Interface chime: two bell-like notes a fifth apart.
tWave Chime(int iVariant)
{
    const double dBase = Semitones(660.0, iVariant);
    return Render(0.5,
                  [dBase](double t, int)
                  {
                      float f = 0.0f;
                      for (int iNote = 0; iNote < 2; ++iNote)
                      {
                          // The second note enters 0.07 s later, 7 semitones up, and rings over
                          // the first.
                          const double dStart = 0.07 * iNote, dHertz = Semitones(dBase, 7 * iNote);
                          if (t >= dStart)
                          {
                              const double u = t - dStart;
                              // The weaker partial at 2.76 times the pitch is not a whole
                              // multiple, which is what makes the tone sound like a bell.
                              f += Decay(u, 0.004, 0.12) *
                                   static_cast<float>(std::sin(2 * k_PI * dHertz * u) +
                                                      0.4 * std::sin(2 * k_PI * 2.76 * dHertz * u));
                          }
                      }
                      return 0.4f * f;
                  });
}

// Short square blip (menu moves).
tWave Blip(int iVariant)
{
    const double dHertz = Semitones(880.0, iVariant);
    return Render(0.07,
                  [dHertz](double t, int) {
                      // Only the sign of the sine is used, which makes the wave square.
                      return 0.3f * Decay(t, 0.002, 0.02) *
                             (std::sin(2 * k_PI * dHertz * t) > 0 ? 1.0f : -1.0f);
                  });
}

// Falling saw buzz (refusals, losses).
tWave Buzz(int iVariant)
{
    const double dHertz = Semitones(220.0, iVariant);
    double dPhase = 0.0;
    return Render(0.35,
                  [dHertz, dPhase](double t, int) mutable
                  {
                      // The phase is summed frame by frame because the pitch changes; multiplying
                      // the current pitch by t would bend it wrongly. For variant 0 it falls from
                      // 220 Hz to about 158 Hz at 0.35 s.
                      dPhase += dHertz * (1.0 - 0.8 * t) / k_RATE;
                      return 0.35f * Decay(t, 0.005, 0.15) *
                             static_cast<float>(2.0 * (dPhase - std::floor(dPhase)) - 1.0);
                  });
}

// Rising sweep with vibrato (respawn, target).
tWave Sweep(int iVariant)
{
    double dPhase = 0.0;
    return Render(0.45,
                  [iVariant, dPhase](double t, int) mutable
                  {
                      // Variant 0 climbs from 300 to 900 Hz in 0.45 s, with a vibrato of 15 Hz
                      // either way nine times a second. Each variant adds 80 Hz to the climb.
                      const double dHertz = 300.0 + (600.0 + 80.0 * iVariant) * t / 0.45 +
                                            15.0 * std::sin(2 * k_PI * 9 * t);
                      dPhase += dHertz / k_RATE;
                      return 0.45f * Decay(t, 0.02, 0.2) *
                             static_cast<float>(std::sin(2 * k_PI * dPhase));
                  });
}

// A sung "wow": a pulse train through two formants gliding from "u" to "a" to "o".
tWave Vowel(int iVariant)
{
    cResonator tFirst, tSecond;
    double dPhase = 0.0;
    const double dPitch = 150.0 + 12.0 * iVariant;
    return Render(0.6,
                  [=](double t, int) mutable
                  {
                      const double u = t / 0.6;
                      dPhase += dPitch * (1.0 + 0.3 * std::sin(k_PI * u)) / k_RATE;
                      // The pulse is on for the first 8% of each period, a narrow spike rich in
                      // harmonics for the formants to pick from.
                      const float fPulse = dPhase - std::floor(dPhase) < 0.08 ? 1.0f : 0.0f;
                      // Both formants are two straight lines that meet at u = 0.5: the first goes
                      // 300, 700, 500 Hz and the second 870, 1220, 920 Hz. Changing one half
                      // without the other makes a jump in the vowel.
                      const double dF1 = u < 0.5 ? 300 + 800 * u : 700 - 400 * (u - 0.5);
                      const double dF2 = u < 0.5 ? 870 + 700 * u : 1220 - 600 * (u - 0.5);
                      const float f =
                          tFirst.Run(fPulse, dF1, 90) + 0.6f * tSecond.Run(fPulse, dF2, 120);
                      return 3.0f * Decay(t, 0.05, 0.25) * f;
                  });
}

// Plain beep (countdown 0, start 12 and longer).
tWave Beep(int iVariant)
{
    const double dHertz = Semitones(880.0, iVariant), dLength = iVariant > 0 ? 0.6 : 0.18;
    return Render(dLength,
                  [=](double t, int)
                  {
                      // The smallest of three values shapes the beep: up in 5 ms, flat at 1, down
                      // in the last 20 ms, so neither end clicks.
                      const float fEdge =
                          static_cast<float>(std::min({1.0, t / 0.005, (dLength - t) / 0.02}));
                      return 0.45f * fEdge * static_cast<float>(std::sin(2 * k_PI * dHertz * t));
                  });
}

// Knock of a body: noise through a low-pass plus a resonant thump. Hardness 1 (soft, long, low)
// to 9 (a hard click).
tWave Impact(int iHardness, int iVariant)
{
    cNoise tNoise(static_cast<uint32_t>(iHardness * 31 + iVariant));
    cLowPass tLow;
    cResonator tBody;
    // Hardness 2 gives a decay of 0.0825 s, hardness 9 about 0.023 s. A hardness of 0 would divide
    // by zero; the recipes pass 2, 4, 6 and 9.
    const double dDecay = 0.02 + 0.25 / (iHardness * iHardness);
    const double dBody = 70.0 * iHardness * (1.0 + 0.07 * iVariant);
    // Six decay times bring the envelope down to about 0.25%, so the cut at the end is not heard.
    return Render(dDecay * 6 + 0.05,
                  [=](double t, int) mutable
                  {
                      // One noise value per frame feeds both paths, so that the click and the
                      // thump belong to the same blow.
                      const float fNoise = tNoise.Next();
                      const float fHit = Decay(t, 0.001, dDecay);
                      const float fThump = tBody.Run(fNoise * fHit, dBody, 40.0 + 10 * iHardness);
                      return fHit * tLow.Run(fNoise, 600.0 * iHardness) * 0.6f + 4.0f * fThump;
                  });
}

// Splash into water: a long noise burst whose brightness falls.
tWave Splash(int iVariant)
{
    cNoise tNoise(static_cast<uint32_t>(77 + iVariant));
    cLowPass tLow;
    return Render(1.2,
                  [=](double t, int) mutable
                  {
                      // The cutoff falls from 4200 Hz at the start to about 560 Hz at 1.2 s.
                      return 0.7f * Decay(t, 0.03, 0.35) *
                             tLow.Run(tNoise.Next(), 4000.0 * std::exp(-2.0 * t) + 200.0);
                  });
}

// Looping scrape of the body on the ground.
tWave Scrape(int iVariant)
{
    cNoise tNoise(static_cast<uint32_t>(91 + iVariant));
    cResonator tBand;
    // 1.2 s less the 0.2 s fade leaves one second. The band's centre swings three times a second,
    // so head and tail are at the same point of the swing where they are blended.
    return MakeLoop(Render(1.2,
                           [=](double t, int) mutable
                           {
                               const double dCentre = 1800.0 + 400.0 * std::sin(2 * k_PI * 3 * t);
                               return 6.0f * tBand.Run(tNoise.Next(), dCentre, 900.0);
                           }),
                    0.2);
}

// Engine loop: harmonics of a firing frequency with a half-rate wobble; a whole number of
// periods long, so it loops without a seam. Variants: 0 small, 1 medium, 2 big, 3 race.
tWave Engine(int iVariant)
{
    static const int k_aPeriods[] = {190, 230, 300, 150}; // frames per firing period
    static const double k_aRoughness[] = {0.3, 0.45, 0.7, 0.2};
    // Variants outside 0 to 3 take the nearest entry, which keeps both table lookups in range.
    const int iPeriod = k_aPeriods[std::clamp(iVariant, 0, 3)];
    const double dRough = k_aRoughness[std::clamp(iVariant, 0, 3)];
    const double dHertz = static_cast<double>(k_RATE) / iPeriod;
    // Counted in pairs of periods because the wobble runs at half the firing rate; an odd count
    // would end it mid-swing. For variant 0, 29 pairs of 190-frame periods make 11,020 frames,
    // about half a second.
    const int iFrames = iPeriod * 2 * static_cast<int>(0.5 * k_RATE / (iPeriod * 2));
    return Render(static_cast<double>(iFrames) / k_RATE,
                  [=](double t, int)
                  {
                      double d = 0.0;
                      for (int h = 1; h <= 8; ++h)
                      {
                          // Harmonic h has level 1/h, as in a sawtooth, and its own phase offset
                          // so that the peaks do not all line up.
                          d += std::sin(2 * k_PI * h * dHertz * t + 0.7 * h) / h;
                      }
                      d *= 1.0 + dRough * std::sin(2 * k_PI * 0.5 * dHertz * t);
                      return static_cast<float>(0.3 * d);
                  });
}

// Bonus launch: a whoosh of noise through a band that rises.
tWave Whoosh(int iVariant)
{
    cNoise tNoise(static_cast<uint32_t>(13 + iVariant));
    cResonator tBand;
    return Render(0.5,
                  [=](double t, int) mutable {
                      // The slow 0.15 s attack gives the swell, while the band climbs from 500 Hz
                      // to 3000 Hz over the half second.
                      return 5.0f * Decay(t, 0.15, 0.1) *
                             tBand.Run(tNoise.Next(), 500.0 + 5000.0 * t, 600.0);
                  });
}

// Bonus hit: an explosion, low noise and a falling sine.
tWave Boom(int iVariant)
{
    cNoise tNoise(static_cast<uint32_t>(5 + iVariant));
    cLowPass tLow;
    return Render(
        1.0,
        [=](double t, int) mutable
        {
            // The pitch heard is the slope of the whole phase, 55 - 40t, not 55 - 20t: it falls
            // from 55 Hz to 15 Hz over the second.
            const float fBody = static_cast<float>(std::sin(2 * k_PI * (55.0 - 20.0 * t) * t));
            return Decay(t, 0.003, 0.25) *
                   (0.8f * tLow.Run(tNoise.Next(), 1500.0 * std::exp(-3 * t) + 100) + 0.5f * fBody);
        });
}

// Pick-up sparkle: quick high pings.
tWave Sparkle(int iVariant)
{
    return Render(
        0.5,
        [iVariant](double t, int)
        {
            float f = 0.0f;
            for (int i = 0; i < 5; ++i)
            {
                // Pings start 0.06 s apart, each 3 semitones above the last, so the fifth is an
                // octave above the first: 1400 to 2800 Hz for variant 0. Earlier ones ring on
                // underneath.
                const double dStart = 0.06 * i;
                if (t >= dStart)
                {
                    f += Decay(t - dStart, 0.002, 0.05) *
                         static_cast<float>(std::sin(
                             2 * k_PI * Semitones(1400.0 + 50 * iVariant, 3 * i) * (t - dStart)));
                }
            }
            return 0.3f * f;
        });
}

// A looping hum (checkpoints, traps): a whole number of periods.
tWave Hum(int iVariant)
{
    // The clamp keeps the period between 200 frames (about 110 Hz) and 100 frames (about 220 Hz).
    // The overtone at three times the pitch also fits the 100 periods a whole number of times.
    const int iPeriod = 200 - 20 * std::clamp(iVariant, 0, 5);
    const double dHertz = static_cast<double>(k_RATE) / iPeriod;
    return Render(static_cast<double>(iPeriod * 100) / k_RATE,
                  [dHertz](double t, int)
                  {
                      return static_cast<float>(0.2 * std::sin(2 * k_PI * dHertz * t) +
                                                0.1 * std::sin(2 * k_PI * 3 * dHertz * t));
                  });
}

// Scales the waves together to a peak of fPeak (the recipes are not levelled by hand).
void Normalise(std::initializer_list<tWave*> apWaves, float fPeak)
{
    float fMax = 0.0f;
    for (const tWave* p : apWaves)
    {
        for (float f : *p)
        {
            fMax = std::max(fMax, std::fabs(f));
        }
    }
    for (tWave* p : apWaves)
    {
        for (float& f : *p)
        {
            f = fMax > 0.0f ? f * fPeak / fMax : 0.0f;
        }
    }
}

std::vector<uint8_t> PackWav(tWave a)
{
    // Levelling undoes the overall factor of each recipe, so only the ratios between parts inside
    // a recipe are heard. To make one effect louder than another, its scaling has to change here.
    Normalise({&a}, 0.8f);
    std::vector<uint8_t> aOut;
    // Appends the low iBytes bytes of a value, lowest first, the byte order WAV needs on whatever
    // machine builds the data.
    auto fnPut = [&aOut](uint32_t uValue, int iBytes)
    {
        for (int i = 0; i < iBytes; ++i)
        {
            aOut.push_back(static_cast<uint8_t>(uValue >> (8 * i)));
        }
    };
    const uint32_t uBytes = static_cast<uint32_t>(2 * a.size());
    // The size after the first tag counts all that follows that field: 36 more header bytes plus
    // the samples. The final 16 is the length of the format block written next.
    for (uint32_t uWord : {0x46464952u /* RIFF */, 36u + uBytes, 0x45564157u /* WAVE */,
                           0x20746D66u /* fmt  */, 16u})
    {
        fnPut(uWord, 4);
    }
    fnPut(1, 2); // PCM
    fnPut(1, 2); // mono
    fnPut(k_RATE, 4);
    // Bytes per second, then bytes per frame, then bits per sample; all three must change together
    // if the sample format does.
    fnPut(2 * k_RATE, 4);
    fnPut(2, 2);
    fnPut(16, 2);
    fnPut(0x61746164u /* data */, 4);
    fnPut(uBytes, 4);
    for (float f : a)
    {
        // The cast to unsigned keeps the two's complement bits of negative samples, so -1 is
        // written as FF FF.
        fnPut(static_cast<uint16_t>(
                  static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32000.0f))),
              2);
    }
    return aOut;
}

// Music: a loop of eight bars (bass, chord arpeggio, pad, drums) mixed circularly, so that notes
// ringing past the end sound again at the start and the loop has no seam.
struct sTrack
{
    double m_dTempo;  // beats per minute
    double m_dRoot;   // Hz
    int m_aChords[4]; // semitones above the root, two bars each
    bool m_bMinor;
};

// Indexed by the music number. A further track also needs the clamp in Compose and the range test
// in Generate widened.
const sTrack k_aTracks[] = {
    {92.0, 110.0, {0, 8, 3, 10}, true},  // menu
    {140.0, 130.8, {0, 5, 7, 5}, false}, // race
    {120.0, 98.0, {0, 10, 8, 7}, true},  // arena
};

struct sStereo
{
    tWave m_aLeft, m_aRight;
    void Add(size_t uAt, float fValue, float fPan) // pan -1 left .. 1 right
    {
        // The modulo wraps late frames round to the start. It needs a non-empty buffer with both
        // sides of the same length.
        const size_t i = uAt % m_aLeft.size();
        // The side panned away from is turned down and the other stays full: 0.4 gives left 0.6
        // and right 1, while 0 leaves both at 1.
        m_aLeft[i] += fValue * (1.0f - std::max(fPan, 0.0f));
        m_aRight[i] += fValue * (1.0f + std::min(fPan, 0.0f));
    }
};

void AddNote(sStereo& r, size_t uStart, double dHertz, double dLength, float fLevel, float fPan,
             int iTimbre)
{
    // The extra 0.3 s is room for the release, six times its 0.05 s time constant, by which the
    // note has practically died away.
    const size_t uFrames = static_cast<size_t>((dLength + 0.3) * k_RATE);
    for (size_t i = 0; i < uFrames; ++i)
    {
        const double t = static_cast<double>(i) / k_RATE;
        const double dPhase = dHertz * t;
        const float fRelease =
            t < dLength ? 1.0f : static_cast<float>(std::exp(-(t - dLength) / 0.05));
        float f = 0.0f;
        if (iTimbre == 0) // bass: soft square
        {
            // The tanh flattens the sine's tops towards a square but keeps its edges rounded, so
            // it is duller than a true square.
            f = static_cast<float>(std::tanh(3.0 * std::sin(2 * k_PI * dPhase))) *
                Decay(t, 0.005, 0.4);
        }
        else if (iTimbre == 1) // pluck
        {
            f = static_cast<float>(std::sin(2 * k_PI * dPhase) +
                                   0.3 * std::sin(4 * k_PI * dPhase)) *
                Decay(t, 0.003, 0.18);
        }
        else // pad
        {
            // The second partial is slightly off the octave, so the tone keeps drifting. The pad
            // has no decay: it swells for 0.3 s and holds until the release.
            f = static_cast<float>(std::sin(2 * k_PI * dPhase) +
                                   0.2 * std::sin(2 * k_PI * 2.003 * dPhase)) *
                static_cast<float>(std::min(1.0, t / 0.3));
        }
        r.Add(uStart + i, f * fLevel * fRelease, fPan);
    }
}

// The noise source is shared by reference, so successive hits use fresh noise and do not sound
// identical; the filter starts anew at each hit. Inserting or reordering noisy hits changes the
// noise of those after them.
void AddDrum(sStereo& r, size_t uStart, int iKind, cNoise& rNoise)
{
    const double dLength = iKind == 0 ? 0.25 : iKind == 1 ? 0.15 : 0.04;
    cLowPass tLow;
    for (size_t i = 0; i < static_cast<size_t>(dLength * k_RATE); ++i)
    {
        const double t = static_cast<double>(i) / k_RATE;
        float f = 0.0f;
        if (iKind == 0) // kick
        {
            // The slope of this phase is 45 + 100 * exp(-t / 0.03), so the pitch drops quickly
            // from 145 Hz to 45 Hz, which gives the kick its punch.
            f = 0.9f * Decay(t, 0.001, 0.08) *
                static_cast<float>(
                    std::sin(2 * k_PI * (45.0 * t + 3.0 * (1 - std::exp(-t / 0.03)))));
        }
        else if (iKind == 1) // snare
        {
            f = 0.4f * Decay(t, 0.001, 0.05) * tLow.Run(rNoise.Next(), 5000.0);
        }
        else // hat: the noise less its low part
        {
            const float fNoise = rNoise.Next();
            f = 0.12f * Decay(t, 0.0005, 0.01) * (fNoise - tLow.Run(fNoise, 3000.0));
        }
        r.Add(uStart + i, f, iKind == 2 ? 0.4f : 0.0f);
    }
}

sStereo Compose(int iTrack)
{
    const sTrack& s = k_aTracks[std::clamp(iTrack, 0, 2)];
    const double dBeat = 60.0 / s.m_dTempo;
    // A beat is cut to whole frames and the buffer is 32 of these, so the grid closes exactly at
    // the loop point. At 92 beats per minute that is 14,380 frames a beat and 460,160 in all,
    // about 21 s.
    const size_t uBeat = static_cast<size_t>(dBeat * k_RATE);
    sStereo r;
    r.m_aLeft.assign(uBeat * 32, 0.0f);
    r.m_aRight.assign(uBeat * 32, 0.0f);
    cNoise tNoise(static_cast<uint32_t>(400 + iTrack));
    // Minor or major holds for the whole track: each of its chords gets the same third, 3 or 4
    // semitones, and a fifth of 7.
    const int aThird = s.m_bMinor ? 3 : 4;
    for (int iBar = 0; iBar < 8; ++iBar)
    {
        const int iChord = s.m_aChords[iBar / 2];
        const int aTones[3] = {iChord, iChord + aThird, iChord + 7};
        for (int iPad = 0; iPad < 3; ++iPad)
        {
            // The three chord tones are placed left, middle and right. Each sounds until 0.1 s
            // before the bar ends and its release runs 0.2 s into the next; after the last bar
            // that tail wraps to the first.
            AddNote(r, iBar * 4 * uBeat, Semitones(s.m_dRoot * 2, aTones[iPad]), 4 * dBeat - 0.1,
                    0.05f, iPad - 1.0f, 2);
        }
        for (int iBeat = 0; iBeat < 4; ++iBeat)
        {
            const size_t uAt = (iBar * 4 + iBeat) * uBeat;
            // The bass plays the chord's root on three beats and its fifth on the last, leading
            // into the next bar.
            AddNote(r, uAt, Semitones(s.m_dRoot / 2, iChord + (iBeat == 3 ? 7 : 0)), dBeat * 0.8,
                    0.25f, 0.0f, 0);
            // Kick on the first and third beat, snare on the second and fourth.
            AddDrum(r, uAt, iBeat % 2 == 0 ? 0 : 1, tNoise);
            for (int iHalf = 0; iHalf < 2; ++iHalf)
            {
                const size_t uEighth = uAt + iHalf * uBeat / 2;
                AddDrum(r, uEighth, 2, tNoise);
                // Steps through the three chord tones, starting one further each bar, with some
                // eighths an octave up. The first bar of a minor chord at 0 plays 0, 15, 19, 0, 3,
                // 19, 12, 3.
                const int iTone =
                    aTones[(iBeat * 2 + iHalf + iBar) % 3] + 12 * ((iBeat + iHalf) % 2);
                AddNote(r, uEighth, Semitones(s.m_dRoot * 2, iTone), dBeat * 0.4, 0.12f,
                        iHalf == 0 ? -0.5f : 0.5f, 1);
            }
        }
    }
    return r;
}

// Pages are appended to rOut, so bytes already in it stay in front of the stream. Returns false,
// with nothing written, if the encoder does not accept the settings.
bool EncodeVorbis(const sStereo& rMusic, uint32_t uSerial, std::vector<uint8_t>& rOut)
{
    vorbis_info tInfo;
    vorbis_info_init(&tInfo);
    if (vorbis_encode_init_vbr(&tInfo, 2, k_RATE, 0.1f) != 0)
    {
        vorbis_info_clear(&tInfo);
        return false;
    }
    vorbis_comment tComment;
    vorbis_comment_init(&tComment);
    vorbis_comment_add_tag(&tComment, "ENCODER", "quorvel_sampledata");
    vorbis_dsp_state tDsp;
    vorbis_block tBlock;
    vorbis_analysis_init(&tDsp, &tInfo);
    vorbis_block_init(&tDsp, &tBlock);
    ogg_stream_state tStream;
    ogg_stream_init(&tStream, static_cast<int>(uSerial));
    ogg_page tPage;
    // Copies the current page at once, because its header and body point into the stream's own
    // memory, which the next page call may reuse.
    auto fnWritePage = [&rOut, &tPage]()
    {
        rOut.insert(rOut.end(), tPage.header, tPage.header + tPage.header_len);
        rOut.insert(rOut.end(), tPage.body, tPage.body + tPage.body_len);
    };
    ogg_packet aHeaders[3];
    vorbis_analysis_headerout(&tDsp, &tComment, &aHeaders[0], &aHeaders[1], &aHeaders[2]);
    for (ogg_packet& rHeader : aHeaders)
    {
        ogg_stream_packetin(&tStream, &rHeader);
    }
    // Flushing forces the three header packets out before any audio is added, as Ogg Vorbis
    // requires the audio to begin on a new page.
    while (ogg_stream_flush(&tStream, &tPage) != 0)
    {
        fnWritePage();
    }
    const size_t uFrames = rMusic.m_aLeft.size();
    const size_t uBlock = 4096;
    for (size_t uDone = 0;; uDone += uBlock)
    {
        // The inner minimum keeps the unsigned subtraction from wrapping once uDone passes the
        // end. With 460,160 frames there are 112 full blocks, one of 1408, then a count of 0.
        const size_t uCount = std::min(uBlock, uFrames - std::min(uDone, uFrames));
        if (uCount > 0)
        {
            float** apBuffer = vorbis_analysis_buffer(&tDsp, static_cast<int>(uCount));
            std::memcpy(apBuffer[0], rMusic.m_aLeft.data() + uDone, uCount * sizeof(float));
            std::memcpy(apBuffer[1], rMusic.m_aRight.data() + uDone, uCount * sizeof(float));
        }
        // The zero count must still be reported: it makes the encoder release its last blocks and
        // mark the end of the stream, which is why the loop breaks only after draining them.
        vorbis_analysis_wrote(&tDsp, static_cast<int>(uCount)); // 0: the end
        while (vorbis_analysis_blockout(&tDsp, &tBlock) == 1)
        {
            // No packet is taken here, as the bitrate manager hands the packets out in the loop
            // below.
            vorbis_analysis(&tBlock, nullptr);
            vorbis_bitrate_addblock(&tBlock);
            ogg_packet tPacket;
            while (vorbis_bitrate_flushpacket(&tDsp, &tPacket) != 0)
            {
                ogg_stream_packetin(&tStream, &tPacket);
                while (ogg_stream_pageout(&tStream, &tPage) != 0)
                {
                    fnWritePage();
                }
            }
        }
        if (uCount == 0)
        {
            break;
        }
    }
    // The loop above takes pages only as they become ready, so whatever is still held is written
    // here.
    while (ogg_stream_flush(&tStream, &tPage) != 0)
    {
        fnWritePage();
    }
    // Cleared in reverse order of set-up; the info goes last because the encoder state refers to
    // it.
    ogg_stream_clear(&tStream);
    vorbis_block_clear(&tBlock);
    vorbis_dsp_clear(&tDsp);
    vorbis_comment_clear(&tComment);
    vorbis_info_clear(&tInfo);
    return true;
}

// Recipes of "sfx": name -> maker of the variant.
const std::map<std::string, std::function<tWave(int)>>& Recipes()
{
    // Built at the first call and kept, so the returned reference and iterators into it stay
    // valid.
    static const std::map<std::string, std::function<tWave(int)>> k_tRecipes = {
        {"chime", Chime},
        {"blip", Blip},
        {"buzz", Buzz},
        {"sweep", Sweep},
        {"vowel", Vowel},
        {"beep", Beep},
        {"splash", Splash},
        {"scrape", Scrape},
        {"engine", Engine},
        {"whoosh", Whoosh},
        {"boom", Boom},
        {"sparkle", Sparkle},
        {"hum", Hum},
        {"soft", [](int i) { return Impact(2, i); }},  // landings, balls kicked
        {"knock", [](int i) { return Impact(4, i); }}, // car against car or object
        {"wood", [](int i) { return Impact(6, i); }},  // wooden ramps, golf balls
        {"click", [](int i) { return Impact(9, i); }}, // snooker balls
    };
    return k_tRecipes;
}
} // namespace

// The two names must match those tested in Generate.
bool sdSounds::Handles(const std::string& sKind)
{
    return sKind == "sfx" || sKind == "music";
}

bool sdSounds::Generate(const std::string& sKind, std::istream& rArguments,
                        std::vector<uint8_t>& rBytes, std::string& rError)
{
    std::string sRecipe;
    int iVariant = 0;
    // A missing, unreadable or out-of-range number fails this test and falls through to the error
    // at the end.
    if (sKind == "music" && rArguments >> iVariant && iVariant >= 0 && iVariant < 3)
    {
        sStereo sMusic = Compose(iVariant);
        // Both channels go in one call so that they share one factor and the panning survives.
        Normalise({&sMusic.m_aLeft, &sMusic.m_aRight}, 0.7f);
        if (EncodeVorbis(sMusic, 0x51u + static_cast<uint32_t>(iVariant), rBytes))
        {
            return true;
        }
        rError = "the Vorbis encoder refused the music";
        return false;
    }
    // The variant is required: a recipe name without a number is an error, as is an unknown name.
    // Its range is left to the recipe, some of which clamp it.
    if (sKind == "sfx" && rArguments >> sRecipe >> iVariant)
    {
        const auto it = Recipes().find(sRecipe);
        if (it != Recipes().end())
        {
            rBytes = PackWav(it->second(iVariant));
            return true;
        }
    }
    rError = "bad sound generator \"" + sKind + "\"";
    return false;
}
