#pragma once
#include <cstdint>

#include "ciniloader.h"       // sGameOptions, sPlayerProfile, held by value
#include "sdatabankrecords.h" // the rule, car, bonus and world records, held by value
#include "slevelinfo.h"       // sLevelInfo, held by value

class lcIni;
struct sUserStatsListener;
struct UserStatsReceived_t;

// The single store of tuning and settings data for one pass of the restart loop: created by the
// engines facade, which calls Init, then Close before deleting it. Users read and write its
// records in place. Main thread only. Loaders report a file that does not open and a value out
// of range as assertions, give missing keys their defaults and go on.
class cDataBank
{
public:
    static constexpr double k_DEFAULT_LOOP_DELAY = 0.01; // seconds

    cDataBank();
    virtual ~cDataBank(); // reports "close before destroy" when still initialised
    cDataBank(const cDataBank&) = delete;
    cDataBank& operator=(const cDataBank&) = delete;

    bool Init(); // loads every file; closes first when already initialised; always true
    void Close();

    sCarData& GetCarData(E_CARS eCar);
    sCarBonus* GetCarBonusData(E_CARBONUS_TYPE eCarBonus); // null before the bonus file is read
    sPlayerProfile& GetPlayerProfile(uint32_t uLocalIndex);

    // Reads a level definition; its name is the path's base name.
    static void LoadLevelInfo(const lcStringAlloc& rPath, sLevelInfo& rInfo);

    void LoadCoreRules();
    void LoadCarSettings();
    void LoadCarBonusSettings();
    void LoadTeamLayout();
    void LoadShadowSettings();
    void LoadIABalance();
    void LoadControls();
    void LoadUniverse(int32_t iUniverse); // 0..11

    void OnUserStatsReceived(UserStatsReceived_t* pPayload); // changes nothing

    // Loop periods in seconds; a value outside [0.001, 1] is reported on the assertion channel
    // and replaced by k_DEFAULT_LOOP_DELAY, so that neither loop can stall or spin.
    void SetLoopDelays(double dSimDelay, double dInputDelay);
    double GetLoopDelaySim() const { return m_sCoreRules.LoopDelaySim; }
    double GetLoopDelayInput() const { return m_sCoreRules.LoopDelayInput; }
    sGameParams& GetLocalGameParams() { return m_sGameParams; }
    bool IsInit() const { return m_bInit; }

private:
    void LoadOptions();
    void LoadGameplayOptions();
    void RequestUserStats();
    void LoadCarFile(lcIni& rIni, sCarData& rCar);
    void ReadCarBonusCommon(lcIni& rIni, const char* pSection, sCarBonus& rBonus);
    void ReadCarBonusOwnKeys(lcIni& rIni);
    void LinkCarBonusTable(); // points each type at its record

    sUserStatsListener* m_pUserStats = nullptr; // owned; the platform callback stays in the .cpp

public:
    bool m_bInit = false;
    E_PLAYERS m_aeLocalPlayers[k_MAX_LOCAL_PLAYERS];
    sCoreRules m_sCoreRules;
    sGameOptions m_sOptions;
    sGameParams m_sGameParams; // its loop counter stamps requests and orders
    bool m_bInitWorld = false; // set by LoadUniverse; the world clears it before Close
    sWorldSettings m_sWorldSettings;
    sCarData m_asCarData[E_CARS::E_CAR_MAX] = {}; // zero until the first load
    sCarBonusData m_sCarBonusData;
    sCarBonus* m_apCarBonus[E_CARBONUS_TYPE::E_CARBONUS_TYPE_MAX] = {}; // into m_sCarBonusData
    lcStringFixed<126> m_asTeamLayout[k_TEAM_LAYOUT_ENTRIES][k_TEAM_LAYOUT_STRINGS];
    sShadowSettings m_sShadowSettings;
    sPlayerProfile m_asProfiles[k_MAX_LOCAL_PLAYERS];
    sIABalance m_sIABalance;
    sControlBindings m_sControlBindings;
    sLevelInfo m_asLevelInfos[E_CHALLENGES::E_CHALLENGE_MAX]; // filled on demand
    // The clear colour of the full-screen view once the loading screen hides: red, green, blue,
    // alpha.
    uint8_t m_auLoadingDisplay[4] = {0, 0, 0, 255};
};
