#pragma once
#include <cstdint>

class cClientSim;
class cEngines;
class cResidentCar;
class cWorldAccess;

// Turns a local car's state and the challenge's hit events into vibration events of that
// player's pad (the pad of the "Controls" option of his local index). Owned by the client
// challenge from its Init to its Close. Main thread only.
class cClientChallengeOutput
{
public:
    static constexpr uint32_t k_LOCAL_PLAYERS = 4;

    // The values last sent to one pad.
    struct sPadRecord
    {
        int32_t m_iSideFriction; // the car's skid value: +1 right, -1 left, 0 none
        float m_fObjectHit;
        float m_fLanding;
        uint8_t m_uOil;
        uint8_t m_uShield;
        uint8_t m_uEMP;
        uint8_t m_uBoost;
    };

    ~cClientChallengeOutput(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cClientSim* pClientSim, cWorldAccess* pWorldAccess);
    void Close(); // stops every pad first

    void StopAll();                     // every local pad stops; the records are zeroed
    void StopPad(uint32_t uLocalIndex); // the respawn of a local player's car
    // Nothing for a player that is not local; "_ePlayer < k_MAX_PLAYERS" above 7.
    void AddEvent(float fIntensity, uint32_t ePlayer, int32_t eEvent);
    void UpdatePad(const cResidentCar* pCar, uint32_t uLocalIndex);

    bool IsInit() const { return m_bInit; }
    const sPadRecord& GetRecord(uint32_t uLocalIndex) const { return m_asPads[uLocalIndex & 3]; }

private:
    void PlayOnPad(uint32_t uLocalIndex, int32_t eEvent, float fIntensity);
    uint32_t PadOf(uint32_t uLocalIndex) const; // the "Controls" option of the index

    bool m_bInit = false;
    cEngines* m_pEngines = nullptr;         // borrowed
    cClientSim* m_pClientSim = nullptr;     // borrowed
    cWorldAccess* m_pWorldAccess = nullptr; // borrowed
    sPadRecord m_asPads[k_LOCAL_PLAYERS] = {};
};
