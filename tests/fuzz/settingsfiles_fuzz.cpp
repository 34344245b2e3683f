// Fuzz target of the readers built on the INI parser: byte 0 chooses the file (options, gameplay
// options, profile, universe, car, car bonuses, core rules, team layout, computer-driver balance,
// shadows, controls, championship layout, cheat codes, bindings, achievements' "UserStats.ini",
// car cameras, pad vibration, localization, the user's options as the language manager reads them,
// a launcher's descriptor, the descriptor of a launched object); the rest takes the place of that
// file in a copy of the sample data, and the reader the game uses for it reads it. Every reader runs on the engines, main loop and client of a game, made once.
#include "ccameracar.h"
#include "cclientsim.h"
#include "cdatabank.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "ciniloader.h"
#include "ciniloaderdescriptors.h"
#include "clanguagemanager.h"
#include "cinputinterpreter.h"
#include "clooper.h"
#include "coreservices.h"
#include "cxcheatcodemanager.h"
#include "databanktestfiles.h"
#include "lcglobals.h"
#include "lcini.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "coutputinterpreter.h"
#include "lwfileutils.h"
#include "sdescriptordatas.h"
#include "steam_api.h"
#include "testmodeldevice.h"
#include "testtempdir.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// The per-user folders lie inside the run's own folder, so no input reaches the user's files.
struct sHome
{
    sHome()
    {
        // The path is made absolute at once, so it still points to the same folder if the working
        // directory changes later.
        const std::string sHome = std::filesystem::absolute("home").string();
        std::filesystem::create_directories(sHome);
        setenv("HOME", sHome.c_str(), 1);
        setenv("XDG_DATA_HOME", sHome.c_str(), 1);
        m_sStats = sHome + "/Nimbrost/Quorvel/Save/UserStats.ini";
        // An output stream creates files but no folders, so the parent must exist before the first
        // stats input is written.
        std::filesystem::create_directories(std::filesystem::path(m_sStats).parent_path());
    }
    std::string m_sStats;
};

// Members are built in the order they are declared: the temporary folder, the home folder, the
// core services and the model device all exist before the constructor's body makes the engines.
// Moving a member changes that order, and the order of destruction with it.
struct sGame
{
    sGame()
    {
        // The sample files are laid out before the engines start, and the engines are up before
        // the looper is given them.
        CopySampleData();
        SteamAPI_Init();
        m_pEngines = LC_NEW(cEngines)();
        m_pEngines->StartServices();
        m_tModels.SetAnyFileModel({CubePart(0.5f)});
        m_pEngines->GetGraph()->Init(m_pEngines, &m_tModels);
        m_pLooper = LC_NEW(cLooper)();
        m_pLooper->Init(m_pEngines);
    }
    ~sGame()
    {
        // Undoes the constructor backwards: the looper holds the engines, so it is closed and
        // deleted while they still exist. The members go after this body.
        m_pLooper->Close();
        LC_DELETE(m_pLooper);
        m_pEngines->Shutdown();
        LC_DELETE(m_pEngines);
        SteamAPI_Shutdown();
    }
    // The struct owns two raw pointers; a copy would delete them a second time.
    sGame(const sGame&) = delete;
    sGame& operator=(const sGame&) = delete;

    cTestTempDir m_tDir;
    sHome m_tHome;
    cTestCoreServices m_tCore;
    cTestModelDevice m_tModels;
    cEngines* m_pEngines = nullptr;
    cLooper* m_pLooper = nullptr;
};

void Write(const std::string& rPath, const uint8_t* pData, size_t uSize)
{
    // Truncation matters because the same path is written over and over: without it a short input
    // would keep the tail of a longer one before it. Binary mode keeps the bytes unchanged.
    std::ofstream tFile(rPath, std::ios::binary | std::ios::trunc);
    tFile.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(uSize));
}

// The readers that take the parsed file from their caller.
lcIni* Parse(const uint8_t* pData, size_t uSize)
{
    lcStreamMem tStream;
    // The stream works on the fuzzer's own buffer, hence the cast from const. The narrowing to 32
    // bits loses nothing, since the entry point refuses inputs above 0x100000 bytes.
    tStream.OpenBorrowed(const_cast<uint8_t*>(pData), static_cast<uint32_t>(uSize));
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    lcIni* pIni = LC_NEW(lcIni)();
    if (!pIni->Parse(tStream))
    {
        LC_DELETE(pIni);
        return nullptr;
    }
    // The caller owns the result and must delete it; null means that the text did not parse.
    return pIni;
}

// The values are the remainders of the first byte divided by E_FILE_COUNT, which is 21 here: byte
// 25 gives 4, E_CAR. Inserting or moving a name changes which reader an already saved input
// reaches.
enum E_FILE : uint8_t
{
    E_OPTIONS,
    E_GAMEPLAY,
    E_PROFILE,
    E_UNIVERSE,
    E_CAR,
    E_CARBONUS,
    E_CORERULES,
    E_TEAMLAYOUT,
    E_IABALANCE,
    E_SHADOW,
    E_CONTROLS,
    E_CHAMPIONSHIP,
    E_CHEATCODE,
    E_BINDINGS,
    E_USERSTATS,
    E_CAMERA,
    E_VIBRATION,
    E_LOCALIZATION,
    E_LANGUAGEOPTIONS,
    E_LAUNCHER,
    E_LAUNCHABLE,
    E_FILE_COUNT
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t uSize)
{
    static sGame s_tGame; // kept for the whole run
    // An empty input has no byte to choose a reader with. The upper limit counts that byte too, so
    // a file holds at most 0x0FFFFF bytes.
    if (uSize < 1 || uSize > 0x100000)
    {
        return 0;
    }
    const uint8_t* pFile = pData + 1;
    const size_t uFile = uSize - 1;
    cDataBank& rBank = *s_tGame.m_pEngines->GetDataBank();
    switch (pData[0] % E_FILE_COUNT)
    {
    case E_OPTIONS:
    case E_GAMEPLAY:
    case E_PROFILE:
        // The three readers share the parsing and the clean-up; the inner test repeats the
        // remainder to tell them apart. Text that fails to parse reaches none of them.
        if (lcIni* pIni = Parse(pFile, uFile))
        {
            sGameOptions sOptions;
            sPlayerProfile sProfile;
            if (pData[0] % E_FILE_COUNT == E_OPTIONS)
                cIniLoader::ReadOptions(*pIni, sOptions);
            else if (pData[0] % E_FILE_COUNT == E_GAMEPLAY)
                cIniLoader::ReadGameplayOptions(*pIni, sOptions);
            else
                cIniLoader::ReadProfile(pIni, sProfile);
            // Runs for all three choices, though only ReadProfile is handed this profile.
            sProfile.m_aLevelRecords.FreeAll();
            LC_DELETE(pIni);
        }
        break;
    case E_UNIVERSE:
        Write("Bin/Universes/FrBistrot.ini", pFile, uFile);
        // The bank is given an index, not a path, so this case depends on index 0 standing for the
        // file just written.
        rBank.LoadUniverse(0);
        rBank.m_bInitWorld = false; // no world was made of it
        break;
    case E_CAR:
        Write("Bin/Settings/CarBug2.ini", pFile, uFile);
        rBank.LoadCarSettings();
        break;
    case E_CARBONUS:
        Write("Bin/Settings/CarBonus.ini", pFile, uFile);
        rBank.LoadCarBonusSettings();
        break;
    case E_CORERULES:
        Write("Bin/Settings/CoreRules2.ini", pFile, uFile);
        rBank.LoadCoreRules();
        break;
    case E_TEAMLAYOUT:
        Write("Bin/Settings/TeamLayout.ini", pFile, uFile);
        rBank.LoadTeamLayout();
        break;
    case E_IABALANCE:
        Write("Bin/Settings/IABalance.ini", pFile, uFile);
        rBank.LoadIABalance();
        break;
    case E_SHADOW:
        // The name is taken from the bank's current options instead of a literal, so the write
        // follows whatever shadow file they select.
        Write(std::string("Bin/Settings/") + rBank.m_sOptions.m_sShadowsFile.GetText(), pFile,
              uFile);
        rBank.LoadShadowSettings();
        break;
    case E_CONTROLS:
        Write("Default/Settings/Controls.ini", pFile, uFile);
        rBank.LoadControls();
        break;
    case E_CHAMPIONSHIP:
        Write("Bin/Settings/Championship.ini", pFile, uFile);
        s_tGame.m_pLooper->GetClientSim()->ReadChampionshipLayout();
        break;
    case E_CHEATCODE:
        Write("Bin/Settings/CheatCode.ini", pFile, uFile);
        s_tGame.m_pEngines->GetCheatCodes()->Load("Bin/Settings/CheatCode.ini");
        break;
    case E_BINDINGS:
        Write("Bin/Settings/EventIngameDefault.ini", pFile, uFile);
        // LoadBindings takes the bare file name, whereas the cheat codes above are loaded by their
        // path from the working folder.
        s_tGame.m_pLooper->GetInputInterpreter()->LoadBindings("EventIngameDefault.ini");
        break;
    case E_USERSTATS:
        Write(s_tGame.m_tHome.m_sStats, pFile, uFile);
        // Asks for the stats again after the write, so that the new file is what gets read; sGame
        // has already initialised the Steam interface.
        SteamUserStats()->RequestCurrentStats();
        break;
    case E_CAMERA:
    {
        Write(cCameraCar::k_SETTINGS_FILE, pFile, uFile);
        // Construction alone does the reading, so the file has to be written before this line.
        cCameraCar tCamera; // reads its settings
        break;
    }
    case E_VIBRATION:
        Write("Bin/Settings/OutputControllerPadX360.ini", pFile, uFile);
        cOutputController::LoadSettings();
        // Fourteen lookups, from -1 to 12, whose results are dropped. They must stay between
        // LoadSettings and FreeSettings, which are static and work on shared state.
        for (int32_t i = -1; i <= 12; ++i)
            cOutputController::GetSettings(i);
        cOutputController::FreeSettings();
        break;
    case E_LOCALIZATION:
    {
        Write("Bin/settings/localization.ini", pFile, uFile);
        cLanguageManager tLanguage;
        // One manager goes through the three languages in turn, so the second and third start from
        // what the one before left.
        for (const int32_t iLanguage : {E_LANGUAGES::E_LANGUAGE_FRENCH,
                                        E_LANGUAGES::E_LANGUAGE_ENGLISH,
                                        E_LANGUAGES::E_LANGUAGE_JAPANESE})
            tLanguage.InitLanguage(E_LANGUAGES(iLanguage));
        break;
    }
    case E_LANGUAGEOPTIONS:
    {
        lcStringAlloc sOptions = GetLocalAppDataFolder();
        sOptions.AppendText("Save/Settings/Options.ini");
        // This folder comes from GetLocalAppDataFolder, not from the sample data, so it is created
        // here before the write.
        std::filesystem::create_directories(std::filesystem::path(sOptions.GetText()).parent_path());
        Write(sOptions.GetText(), pFile, uFile);
        cLanguageManager tLanguage;
        tLanguage.Init();
        // Removed so that a language manager made for a later input does not pick up these
        // options. The cases that write sample files leave theirs in place until the next write.
        std::filesystem::remove(sOptions.GetText());
        break;
    }
    case E_LAUNCHER:
        if (lcIni* pIni = Parse(pFile, uFile))
        {
            sLauncherDatas sLauncher;
            cIniLoader::ReadLauncher(pIni, sLauncher);
            sLauncher.m_aLaunchables.FreeAll();
            LC_DELETE(pIni);
        }
        break;
    // Only E_LAUNCHABLE gets here, as the remainder cannot reach E_FILE_COUNT. The three readers
    // go over the same parsed file one after another, so one input exercises them all.
    default: // read as a challenge reads the objects its launchers throw
        if (lcIni* pIni = Parse(pFile, uFile))
        {
            lcStringAlloc sType;
            cIniLoader::ReadObjectType(*pIni, sType);
            sPhysicObjectDatas sPhysic;
            cIniLoader::ReadPhysicObject(pIni, sPhysic);
            sAnimParticleDatas sAnim;
            cIniLoader::ReadAnimParticles(pIni, sAnim);
            LC_DELETE(pIni);
        }
        break;
    }
    // The services last for the whole run, so reports not cleared here would pile up from input to
    // input.
    s_tGame.m_tCore.ClearReports();
    return 0;
}
