#pragma once
#include <cstdint>

#include "cclientchallenge.h" // cClientChallenge, the base

// The client side of the slippery slope: loads the launchers with their launchables and the
// finish area (on the host, registered with the server's rules), keeps the finish area's
// collision off while the game runs, and makes a dropped object physical again when the server
// puts it back at a launcher. Main thread only.
class cClientChallengeSlipperySlope : public cClientChallenge
{
public:
    static constexpr int32_t k_FINISH_AREA_KIND = 6; // detection kind of the finish area

    ~cClientChallengeSlipperySlope() override;
    void ProcessOrder(const sOrder* pOrder) override;
    void LoadObjects(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& rResidentID,
                     cClientChallengeLoader& rLoader, uint32_t& ruLastTrackPart) override;

    uint32_t GetFinishArea() const { return m_uFinishArea; }

private:
    uint32_t LoadLauncher(lcIni& rDescriptor, sComDatas& rComDatas,
                          cClientChallengeLoader& rLoader);
    uint32_t LoadFinishArea(lcIni& rDescriptor, sComDatas& rComDatas,
                            cClientChallengeLoader& rLoader);

    uint32_t m_uFinishArea = 0;
    lcArray<uint32_t> m_auDropped; // the challenge's primitives seen created
};
