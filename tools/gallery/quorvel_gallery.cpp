// Two shots of a level for a person to look at: the game runs "-solo:<level> -launch" in this
// process, and once the level and the player's car are made, the level is drawn by the game's
// own frame from two cameras of this program: behind the player's car on its start place, and
// from high above the level's game area (or its minimap box), looking down on the whole layout.
// The shots are the game's screenshots (BMP), moved to <out>/<level>_start.bmp and _above.bmp.
// With a car's name the player drives that car, and the one shot is of it, close up from its
// front corner: <out>/car_<name>.bmp. A player's car is the one of his country for the level's car
// type: the profile gets the car's country, and the level's definition, taken from the archive,
// is laid loose (loose files are found first) with the car's type, in a run folder of the tool's
// own beside the set's files; the set itself is left as it is. The Koenigsegg is the car of the
// "Show" type only, which every challenge refuses: the level is played with a race car, and the
// Koenigsegg is made in the world on that car's place (which goes far below) for its shot.
//
//   quorvel_gallery <folder with Data/> <out folder> <level> [<car>]
// The per-user folder is a fresh one under the temp folder, with a profile that has every
// challenge open; nothing is written to the user's own.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cclientchallenge.h"
#include "cclientchallengemanager.h"
#include "cclientsim.h"
#include "cenginegraph.h"
#include "cengines.h"
#include "cgamelib.h"
#include "clooper.h"
#include "cresident.h"
#include "cworldaccess.h"
#include "globalsbase.h"
#include "ldxdevice.h"
#include "lgmatrix.h"
#include "sorder.h"
#include "velkorgamepc.h"
#include "windows.h"

namespace
{
constexpr uint32_t k_SETTLE_FRAMES = 40; // after the car is made: the level's objects all drawn
constexpr uint32_t k_GIVE_UP_FRAMES = 4000;

// The cars with the country and the car type that give each (the game's table of a country's
// cars).
struct sCarChoice
{
    const char* m_pName;
    const char* m_pCountry;
    const char* m_pType;
    int32_t m_iMade = -1; // an E_CARS made in the world on the player's place, or -1
};
constexpr sCarChoice k_aCARS[] = {
    {"Froger", "FR", "Light"},     {"Pallas", "FR", "Heavy"},     {"Mirage", "FR", "Race"},
    {"Bug", "DE", "Light"},        {"Hunter", "DE", "Heavy"},     {"WunderCar", "DE", "Race"},
    {"Peps", "UK", "Light"},       {"SilverClub", "UK", "Heavy"}, {"Speeder", "UK", "Race"},
    {"Nimble", "US", "Light"},     {"Chevelle", "US", "Heavy"},   {"ThunderFox", "US", "Race"},
    {"Koenigsegg", "FR", "Race", E_CARS::E_CAR_KOENIGSEGG},
};

struct sGallery
{
    std::filesystem::path m_sUser, m_sOut;
    std::string m_sLevel;
    int32_t m_iCar = -1;        // the car to show, or -1 for the level's views
    uint32_t m_uMade = 0; // frames since the car was made
    uint32_t m_uShownID = 0; // the car made in the world for the shot, or 0
    int m_iShots = 0;
    bool m_bFailed = false;
};

std::filesystem::path NewestShot(const std::filesystem::path& sUser)
{
    std::filesystem::path sNewest;
    std::error_code tError;
    for (const auto& rEntry :
         std::filesystem::directory_iterator(sUser / "Nimbrost/Quorvel/Save/Screenshots", tError))
        if (rEntry.path().extension() == ".bmp" &&
            (sNewest.empty() || rEntry.path().filename() > sNewest.filename()))
            sNewest = rEntry.path();
    return sNewest;
}

cResident* PlayerCar(cGameLib& rGameLib)
{
    cClientSim* pClient = rGameLib.GetLooper()->GetClientSim();
    const int32_t ePlayer = pClient->GetLocalPlayer(0);
    const uint32_t uCar =
        ePlayer != cClientSim::k_PLAYER_NONE ? pClient->GetPlayerCarID(ePlayer) : 0;
    return uCar != 0 ? rGameLib.GetLooper()->GetWorldAccess()->GetResident(uCar) : nullptr;
}

// Behind and above the car, looking along its heading.
lgMatrix StartCamera(const cResident& rCar)
{
    const lgMatrix& m = rCar.GetMatrix();
    P3d vAhead = m.GetRow(2);
    vAhead.y = 0.0f;
    const float fLength = std::sqrt(vAhead.x * vAhead.x + vAhead.z * vAhead.z);
    vAhead = fLength > 0.0f ? vAhead * (1.0f / fLength) : P3d(0, 0, 1);
    const P3d vCar = m.GetPosition();
    const P3d vEye = vCar - vAhead * 16.0f + P3d(0.0f, 8.0f, 0.0f);
    lgMatrix c;
    c.SetFromDirection((vCar + vAhead * 24.0f) - vEye, vEye);
    return c;
}

// High over the middle of the level's minimap box, else its game area, else the car; tilted a
// little towards the far side so that walls and props keep their shapes.
lgMatrix AboveCamera(cGameLib& rGameLib, const cResident& rCar)
{
    cClientSim* pClient = rGameLib.GetLooper()->GetClientSim();
    cClientChallenge* pChallenge = pClient->GetChallengeManager()->FindChallenge();
    P3d vMiddle = rCar.GetMatrix().GetPosition();
    float fReach = 120.0f;
    if (pChallenge != nullptr)
    {
        for (const cClientChallenge::sZone* pZone :
             {&pChallenge->GetMinimap(), &pChallenge->GetGameArea()})
        {
            const cResident* pResident =
                rGameLib.GetLooper()->GetWorldAccess()->GetResident(pZone->m_uResID);
            if (pZone->m_uResID == 0 || pResident == nullptr)
                continue;
            vMiddle = pResident->GetMatrix().GetPosition();
            fReach = std::fmax(20.0f, std::fmax(pZone->m_vHalfSizes.x, pZone->m_vHalfSizes.z));
            break;
        }
    }
    const P3d vEye = vMiddle + P3d(0.0f, 1.9f * fReach, -0.45f * fReach);
    lgMatrix c;
    c.SetFromDirection(vMiddle - vEye, vEye);
    return c;
}

// In front of the car and to its right, a little above its roof, looking at its middle.
lgMatrix CarCamera(const cResident& rCar)
{
    const lgMatrix& m = rCar.GetMatrix();
    const P3d vCar = m.GetPosition() + P3d(0.0f, 0.5f, 0.0f);
    const P3d vEye = vCar + m.GetRow(2) * 4.2f + m.GetRow(0) * 3.0f + P3d(0.0f, 1.6f, 0.0f);
    lgMatrix c;
    c.SetFromDirection(vCar - vEye, vEye);
    return c;
}

// Places a resident as the world does on a set-matrix order, with its motion reset.
void Place(cResident& rResident, const lgMatrix& m)
{
    sOrderSetMatrix* pOrder = NewOrderOf<sOrderSetMatrix>(rResident.GetResidentID());
    if (pOrder == nullptr)
        return;
    std::memcpy(pOrder->m_aMatrix, m.GetData(), 64);
    pOrder->m_uReset = 1;
    rResident.ProcessOrder(pOrder);
    FreeOrder(pOrder);
}

// The car eCar made in the world with the player's team (so its paint), on the player's car's
// place; the player's car goes far below, out of the shot. The new car's id, or 0.
uint32_t MakeCarInPlace(cGameLib& rGameLib, cResident& rPlayerCar, int32_t eCar)
{
    cClientSim* pClient = rGameLib.GetLooper()->GetClientSim();
    cWorldAccess* pWorld = rGameLib.GetLooper()->GetWorldAccess();
    const uint32_t uID = pClient->GetIdManager().GetID();
    sOrderCarCreate* pCreate = NewOrderOf<sOrderCarCreate>();
    if (pCreate == nullptr)
        return 0;
    pCreate->m_uID = uID;
    pCreate->m_iCar = eCar;
    pCreate->m_iPlayer = pClient->GetLocalPlayer(0);
    pCreate->m_iTeam = 0;
    pCreate->m_uLocalComputerDriver = 0;
    pWorld->ProcessOrder(pCreate);
    FreeOrder(pCreate);
    cResident* pMade = pWorld->GetResident(uID);
    if (pMade == nullptr)
        return 0;
    const lgMatrix mPlace = rPlayerCar.GetMatrix();
    lgMatrix mBelow = mPlace;
    mBelow.SetPosition(mPlace.GetPosition() + P3d(0.0f, -500.0f, 0.0f));
    Place(rPlayerCar, mBelow);
    Place(*pMade, mPlace);
    return uID;
}

void Shoot(cGameLib& rGameLib, const lgMatrix& mCamera)
{
    cEngines* pEngines = rGameLib.GetEngines();
    static_cast<ldxDevice*>(pEngines->GetDevice())->SetViewMatrix(0, mCamera);
    pEngines->GetGraph()->SetViewCameraPlaced(0);
    pEngines->GetGraph()->RequestScreenshot();
    pEngines->GetGraph()->Render();
}

bool Keep(sGallery& r, const char* pView)
{
    const std::filesystem::path sShot = NewestShot(r.m_sUser);
    if (sShot.empty())
        return false;
    std::error_code tError;
    const std::string sName = r.m_iCar >= 0 ? std::string("car_") + k_aCARS[r.m_iCar].m_pName
                                            : r.m_sLevel + "_" + pView;
    std::filesystem::rename(sShot, r.m_sOut / (sName + ".bmp"), tError);
    return !tError;
}

void OnFrame(cVelkorGamePC& rApp, uint32_t uFrame, void* pContext)
{
    sGallery& r = *static_cast<sGallery*>(pContext);
    cGameLib* pGameLib = rApp.GetGameLib();
    cResident* pCar =
        pGameLib != nullptr && pGameLib->IsMapLoaded() ? PlayerCar(*pGameLib) : nullptr;
    if (pCar == nullptr)
    {
        if (uFrame > k_GIVE_UP_FRAMES)
        {
            std::fprintf(stderr, "gallery: %s: no car after %u frames\n", r.m_sLevel.c_str(), uFrame);
            r.m_bFailed = true;
            PostQuitMessage(0);
        }
        return;
    }
    if (++r.m_uMade < k_SETTLE_FRAMES || r.m_iShots >= 2)
        return;
    if (r.m_iCar >= 0 && k_aCARS[r.m_iCar].m_iMade >= 0)
    {
        // The car is made once the level has settled, and shot once it has settled in turn
        // (the frames count again from it).
        if (r.m_uShownID == 0)
        {
            r.m_uShownID = MakeCarInPlace(*pGameLib, *pCar, k_aCARS[r.m_iCar].m_iMade);
            r.m_uMade = 0;
            if (r.m_uShownID == 0)
            {
                std::fprintf(stderr, "gallery: the car %s was not made\n", k_aCARS[r.m_iCar].m_pName);
                r.m_bFailed = true;
                PostQuitMessage(0);
            }
            return;
        }
        pCar = pGameLib->GetLooper()->GetWorldAccess()->GetResident(r.m_uShownID);
        if (pCar == nullptr)
        {
            r.m_bFailed = true;
            PostQuitMessage(0);
            return;
        }
    }
    if (r.m_iCar >= 0)
    {
        Shoot(*pGameLib, CarCamera(*pCar));
        r.m_bFailed |= !Keep(r, "car");
        r.m_iShots = 2;
        PostQuitMessage(0);
        return;
    }
    if (r.m_iShots == 0)
    {
        Shoot(*pGameLib, StartCamera(*pCar));
        r.m_bFailed |= !Keep(r, "start");
    }
    else
    {
        Shoot(*pGameLib, AboveCamera(*pGameLib, *pCar));
        r.m_bFailed |= !Keep(r, "above");
        PostQuitMessage(0);
    }
    ++r.m_iShots;
}

void WriteOpenProfile(const std::filesystem::path& sUser, const char* pCountry)
{
    const std::filesystem::path sSave = sUser / "Nimbrost/Quorvel/Save";
    std::filesystem::create_directories(sSave / "Remote");
    std::filesystem::create_directories(sSave / "User/Profile");
    std::filesystem::create_directories(sSave / "Screenshots");
    std::ofstream tProfile(sSave / "Remote/Player1");
    tProfile << "[Player]\nPlayerName=\"Player1\"\nCountry=" << pCountry << "\nDifficulty=1\n[Championship]\n";
    for (int i = 0; i < 46; ++i)
        tProfile << "Challenge" << i << "=1\n";
    tProfile << "[Bonus]\n";
    for (int i = 0; i < 12; ++i)
        tProfile << "Bonus" << i << "=1\n";
    tProfile << "[Defis]\nDefi1=1\nDefi2=1\nDefi3=1\nDefi4=1\n";
    std::ofstream(sSave / "User/Profile/Player1.ini");
}
// A run folder under sUser whose Data/ holds the set's files (linked) and the level's definition
// with the car type, loose; false when the archive has no such level.
bool CarRunFolder(const std::filesystem::path& sSet, const std::filesystem::path& sUser,
                  const std::string& sLevel, const char* pType, std::filesystem::path& rRun)
{
    rRun = sUser / "run";
    const std::filesystem::path sData = rRun / "Data";
    std::filesystem::create_directories(sData / "Bin/Levels");
    std::error_code tError;
    for (const auto& rEntry : std::filesystem::directory_iterator(sSet / "Data", tError))
        std::filesystem::create_symlink(std::filesystem::absolute(rEntry.path()),
                                        sData / rEntry.path().filename(), tError);
    const std::string sCommand = "unzip -p '" + (sSet / "Data/DATA.ZIP").string() + "' 'Bin/Levels/" + sLevel + ".dam'";
    FILE* pIn = popen(sCommand.c_str(), "r");
    if (pIn == nullptr)
        return false;
    std::string sText;
    char aBuffer[4096];
    for (size_t u; (u = std::fread(aBuffer, 1, sizeof(aBuffer), pIn)) > 0;)
        sText.append(aBuffer, u);
    const bool bRead = pclose(pIn) == 0;
    const size_t uAt = sText.find("CarType=");
    if (!bRead || uAt == std::string::npos)
        return false;
    sText.replace(uAt, sText.find_first_of("\r\n", uAt) - uAt, std::string("CarType=") + pType);
    std::ofstream(sData / "Bin/Levels" / (sLevel + ".dam"), std::ios::binary) << sText;
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    sGallery r;
    if (argc == 5)
        for (int32_t i = 0; i < int32_t(std::size(k_aCARS)); ++i)
            if (std::string(argv[4]) == k_aCARS[i].m_pName)
                r.m_iCar = i;
    if ((argc != 4 && argc != 5) || (argc == 5 && r.m_iCar < 0))
    {
        std::fprintf(stderr, "usage: quorvel_gallery <folder with Data/> <out folder> <level> [<car>]\n"
                             "cars: Froger Pallas Mirage Bug Hunter WunderCar Peps SilverClub Speeder "
                             "Nimble Chevelle ThunderFox Koenigsegg\n");
        return 2;
    }
    r.m_sOut = std::filesystem::absolute(argv[2]);
    r.m_sLevel = argv[3];
    std::filesystem::create_directories(r.m_sOut);
    char aUser[] = "/tmp/quorvel_gallery.XXXXXX";
    if (mkdtemp(aUser) == nullptr)
        return 2;
    r.m_sUser = aUser;
    WriteOpenProfile(r.m_sUser, r.m_iCar >= 0 ? k_aCARS[r.m_iCar].m_pCountry : "FR");
    setenv("XDG_DATA_HOME", aUser, 1);
    setenv("HOME", aUser, 1);
    std::filesystem::path sRun = argv[1];
    if (r.m_iCar >= 0 && !CarRunFolder(std::filesystem::absolute(argv[1]), r.m_sUser, r.m_sLevel,
                                       k_aCARS[r.m_iCar].m_pType, sRun))
    {
        std::fprintf(stderr, "gallery: no level %s in %s\n", r.m_sLevel.c_str(), argv[1]);
        std::error_code tError;
        std::filesystem::remove_all(r.m_sUser, tError);
        return 1;
    }
    std::filesystem::current_path(sRun);
    sRunHooks sHooks;
    sHooks.m_pfnFrame = OnFrame;
    sHooks.m_pContext = &r;
    const std::string sCommand = "-solo:" + r.m_sLevel + " -launch";
    RunRestartLoop(reinterpret_cast<HINSTANCE__*>(0x400000), sCommand.c_str(), &sHooks);
    std::error_code tError;
    std::filesystem::remove_all(r.m_sUser, tError);
    return r.m_bFailed || r.m_iShots < 2 ? 1 : 0;
}
