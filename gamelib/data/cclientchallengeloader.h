#pragma once
#include <cstdint>

class cChallenge;
class cClientChallenge;
class cClientSim;
class cEngines;
class cServerSim;
class cWorldAccess;
class lcIni;
class lcStringAlloc;
struct sComDatas;
struct sOrder;

// Fills the world with the objects of a level: every section of the level's object file
// ("Bin/Levels/" + name) becomes creation orders, sent as server orders on a host (so network
// clients build the same world) and applied to this client's world at once otherwise. One per
// client simulation, for one pass of the restart loop. Damaged input (a missing object file, a
// section without a usable file name, a descriptor that does not open) is reported and skipped;
// the load goes on. Main thread only.
class cClientChallengeLoader
{
public:
    typedef void (*tOrderObserver)(void* pContext, const sOrder& rOrder);

    virtual ~cClientChallengeLoader(); // reports "close before destroy" when still initialised
    void Init(cEngines* pEngines, cClientSim* pClientSim, cWorldAccess* pWorldAccess);
    void Close();

    // The host's server challenge and its simulation while one runs here; nulls clear them.
    void BindServerChallenge(cChallenge* pChallenge, cServerSim* pServerSim);
    cChallenge* GetServerChallenge() const { return m_pServerChallenge; }
    // The current client challenge, which creates the objects of its mode; null: only the
    // common kinds are made.
    void BindClientChallenge(cClientChallenge* pChallenge) { m_pClientChallenge = pChallenge; }
    void SetNetworked(bool bNetworked) { m_bNetworked = bNetworked; }
    bool IsNetworked() const { return m_bNetworked; }
    // Sees every order this loader sends, before it is handed over; null stops it.
    void SetOrderObserver(tOrderObserver pfnObserver, void* pContext);

    // The object file's name below "Bin/Levels/" (the level's base name + ".ini").
    void Load(const lcStringAlloc& rName);
    // One level section's object; the new resident's id, 0 when nothing was created.
    // ruLastTrackPart chains unplaced track parts: read, and set by track parts and loops.
    uint32_t CreateObject(sComDatas& rComDatas, uint32_t& ruLastTrackPart);
    // A descriptor positioned on its section, by its ObjectType; the new id or 0.
    uint32_t CreateDescriptorObject(lcIni& rDescriptor, sComDatas& rComDatas,
                                    uint32_t& ruLastTrackPart);
    // Animation, particles, billboard, lens flare and reflector of a created descriptor object.
    void AttachDescriptorParts(uint32_t uID, lcIni& rDescriptor, const sComDatas& rComDatas);
    void SendOrder(sOrder* pOrder); // takes the order; null is ignored
    // A breakable of the current challenge's own, read from its descriptor and marked with the
    // contact reports it wants and its creation origin, which the challenge reads back from the
    // creation order. The new id, or 0 when no order could be made.
    uint32_t CreateChallengeBreakable(lcIni& rDescriptor, const sComDatas& rComDatas,
                                      uint32_t uReportContacts, uint32_t uOrigin);
    uint32_t NewResidentID();

    bool IsInit() const { return m_bInit; }
    uint32_t GetCreatedCount() const { return m_uCreated; } // objects of the last Load

private:
    typedef uint32_t (cClientChallengeLoader::*tBuilder)(lcIni& rDescriptor, sComDatas& rComDatas,
                                                         uint32_t& ruLastTrackPart);
    struct sBuilderRow
    {
        const char* m_pObjectType;
        tBuilder m_pfnBuild;
    };
    static const sBuilderRow k_aBUILDERS[];

    void SendProgress(int32_t iPhase, int32_t iStepCount);
    void LoadSection(lcIni& rLevel, uint32_t uSection, uint32_t& ruLastTrackPart);
    uint32_t CreateFromDescriptor(sComDatas& rComDatas, uint32_t& ruLastTrackPart);
    void PumpDuringLoad();

    // bRegister: the host's challenge puts the object back in its place at every reset.
    template <typename tOrder, typename tDatas, void (*pfnRead)(lcIni*, tDatas&),
              bool bRegister = false>
    uint32_t CreateFromRecord(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    template <typename tOrder, typename tDatas,
              void (*pfnRead)(lcIni*, cWorldAccess*, uint32_t, sComDatas&, tDatas&)>
    uint32_t CreateChained(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLastTrackPart);
    uint32_t CreateDefaultObject(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreatePlainModel(sComDatas& rComDatas);
    uint32_t CreatePureCollider(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateDefi(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateNothing(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateScriptedCamera(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateLight(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    template <int32_t iKind>
    uint32_t CreateDetectZone(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateMinimap(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateFog(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreatePickUpBonus(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    template <int32_t iMarkerKind>
    uint32_t CreateAchievement(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreatePrimitive(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateGameArea(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);
    uint32_t CreateCameraArea(lcIni& rDescriptor, sComDatas& rComDatas, uint32_t& ruLast);

    bool m_bInit = false;
    bool m_bNetworked = false;                // the current game is played over the network
    cEngines* m_pEngines = nullptr;           // borrowed
    cClientSim* m_pClientSim = nullptr;       // borrowed; owns this loader
    cWorldAccess* m_pWorldAccess = nullptr;   // borrowed
    cChallenge* m_pServerChallenge = nullptr; // borrowed; the host's challenge, null when none
    cServerSim* m_pServerSim = nullptr;       // borrowed; with the bound challenge
    cClientChallenge* m_pClientChallenge = nullptr; // borrowed; the client challenge manager's
    tOrderObserver m_pfnObserver = nullptr;
    void* m_pObserverContext = nullptr;
    uint32_t m_uCreated = 0; // objects created by the current or last Load
};
