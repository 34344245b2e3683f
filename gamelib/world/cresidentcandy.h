#pragma once
#include <cstdint>

#include "cresidentobject.h" // cResidentObject, the base

// A collectible that changes its look with its owner: a neutral mesh and up to eight per-player
// meshes, of which only the current owner's (or the neutral one) shows. Created by the client
// challenges.
class cResidentCandy : public cResidentObject
{
public:
    static constexpr uint32_t k_MAX_PLAYERS = 8;
    static constexpr int32_t k_OWNER_NONE = 9; // E_PLAYER_NONE

    struct sCandyDatas // the fields of creation order 20
    {
        const char* m_pName = "";
        const char* m_pNeutralMesh = "";
        const char* m_apOwnerMeshes[k_MAX_PLAYERS] = {};
        lgMatrix m_mPlacement;
        P3d m_vBoxDown = P3d(0, 0, 0);
        P3d m_vBoxUp = P3d(0, 0, 0);
        bool m_bTransparency = false;
        bool m_bAnimated = false;
        uint32_t m_uShadowStyle = 0;
        const char* m_pSound = "";
        P3d m_vSoundPosition = P3d(0, 0, 0);
        int32_t m_iOwner = k_OWNER_NONE;
        int32_t m_iRole = 0;
    };

    ~cResidentCandy() override; // "close before destroy"
    void Init(cWorldControllers* pWorldControllers, const sCandyDatas& rDatas);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;
    uint32_t GetMainObjectID() const override { return m_uZoneObjectID; }

    int32_t GetOwner() const { return m_eOwner; }
    int32_t GetRole() const { return m_iRole; }
    uint32_t GetMeshObjectID() const { return m_uMeshObjectID; }
    uint32_t GetOwnerMeshObjectID(uint32_t uPlayer) const { return m_auOwnerMeshObjectID[uPlayer]; }

private:
    uint32_t MeshShownFor(int32_t iOwner) const; // 0 when none
    void SetOwner(int32_t iOwner);

    bool m_bInit = false;
    uint32_t m_uSound = 0;
    uint32_t m_uZoneObjectID = 0; // trigger box
    uint32_t m_uShadowStyle = 0;
    int32_t m_eOwner = k_OWNER_NONE;
    uint32_t m_uMeshObjectID = 0;
    uint32_t m_auOwnerMeshObjectID[k_MAX_PLAYERS] = {};
    int32_t m_iRole = 0;
};
