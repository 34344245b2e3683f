#pragma once
#include <cstdint>

#include "catomicobject.h"       // cAtomicObject, the base
#include "lcarray.h"             // lcArray, the column's HUD records
#include "sdatabankrecords.h"    // E_CARBONUS_TYPE

class cResidentController;
class cResidentObject;
class cWorldControllers;

// What the server reads of one bonus type of a car.
struct sCarBonusState
{
    uint32_t m_uAmount = 0;
    double m_tReloadTime = 0.0; // seconds, the type's "ReloadTime"
};

// One bonus type of a car's inventory: its amount, where it sits on the car, its meshes and the
// HUD objects of its row in the column.
struct sCarBonusEntry
{
    sCarBonusState m_sState;
    lgMatrix m_mMount;          // relative to the car
    uint32_t m_uLoadID = 0;     // engine object ids registered for the car
    uint32_t m_uUnloadID = 0;
    uint32_t m_uLivingID = 0;   // 0: the type has no living mesh
    uint32_t m_uEnabledIconID = 0, m_uDisabledIconID = 0; // HUD ids
    int32_t m_iIconState = 0;   // 0 hidden, 1 disabled picture, 2 enabled picture
    int32_t m_iIconX = 0, m_iIconY = 0; // HUD units
    uint32_t m_uAmountTextID = 0;
    uint32_t m_uPickedUpIconID = 0;
    double m_tPickedUpEnd = 0.0; // engine seconds, 0 when no notice runs
};

// The state of one HUD object of the column: what the car's view draws of it.
struct sCarBonusHud
{
    uint32_t m_uHUDID = 0;
    bool m_bVisible = false;
    int32_t m_iX = 0, m_iY = 0;
    float m_fScaleX = 1.0f, m_fScaleY = 1.0f;
    uint8_t m_uAlpha = 255;
    char m_acText[8] = {}; // amount texts only
};

// The bonus inventory of one car: an atom of the car holding, per bonus type, the amount carried,
// the meshes that show the bonus mounted on the car and the car's icon column. It carries the
// selection, the launch and reload cycle, the flip of the shown mesh and the target searches.
// Owned by the car's atom list; lives from the car's Init to its Close. Main thread only.
class cAtomicCarBonus : public cAtomicObject
{
public:
    static constexpr uint32_t k_TYPES = 12;
    static constexpr int32_t k_NONE = E_CARBONUS_TYPE::E_CARBONUS_TYPE_NONE;
    static constexpr uint32_t k_VISIBLE_ROWS = 6;

    cAtomicCarBonus();
    ~cAtomicCarBonus() override; // "close before destroy"
    using cAtomicObject::Init;   // the base's, for the atoms made without a car's context
    void Init(cEngines* pEngines, cWorldControllers* pWorldControllers,
              cResidentController* pResidents, uint32_t uOwner, bool bFirstFlag,
              bool bSecondFlag);
    void Close() override;

    // Meshes of every type and the column's HUD objects, registered hidden with the car.
    void CreateInterface(cResidentObject* pCar);
    void SetMountMatrix(int32_t eType, const lgMatrix& rMatrix);

    int32_t GetSelectedBonus() const; // none while unloaded or empty
    int32_t GetSelectedType() const { return m_eSelected; }
    void GetBonusState(int32_t eType, sCarBonusState& rOut) const;
    void GetBonusMatrix(int32_t eType, lgMatrix& rOut) const;
    void SetBonusAmount(int32_t eType, uint32_t uAmount);
    int32_t FindNextBonus(bool bPrevious) const;
    void SelectNextBonus();
    void SelectBonus(int32_t eType);
    void Reload(int32_t eType);
    bool Launch(int32_t eType);
    bool IsUnloaded() const { return m_bUnloaded; }
    // True once after each reload: the car announces the first target it then finds.
    bool TakeReloaded()
    {
        const bool b = m_bReloaded;
        m_bReloaded = false;
        return b;
    }
    bool IsLivingMeshShown() const { return m_tLivingStart >= 0.0; }
    void Reset(); // the car's reset order: nothing shown, nothing framed, unloaded

    // The shown mesh: kind 0 load, 1 unload, 2 living.
    void ShowBonusMesh(int32_t eType, int32_t iKind, bool bReset);
    void ApplyShownMesh();
    void UpdateSwitch();
    void Update(); // once per step, by the car
    bool IsSwitching() const { return m_bSwitching; }
    uint32_t GetShownObjectID() const { return m_uShownObjID; }

    void GetLaunchMatrix(lgMatrix& rOut);
    // Resident id of a car, 0 when none.
    void FindRocketTarget(uint32_t& rTargetID) const;
    void FindFreezeTarget(uint32_t& rTargetID) const;
    void FindTargetBehind(uint32_t& rTargetID) const;

    // The icon column.
    void SetHudScale(bool bFlagA, bool bFlagB);
    void SetIconState(int32_t eType, int32_t iState);
    void FrameIcon(int32_t eType);
    void LayoutIcons(int32_t eType);
    const sCarBonusEntry& GetEntry(int32_t eType) const { return m_aBonus[eType]; }
    const sCarBonusHud* FindHud(uint32_t uHUDID) const; // null for an unknown id
    uint32_t GetFrameID() const { return m_uFrameID; }
    uint32_t GetScrollUpID() const { return m_uScrollUpID; }
    uint32_t GetScrollDownID() const { return m_uScrollDownID; }
    int32_t GetFirstRow() const { return m_iFirstRow; }
    float GetHudScaleX() const { return m_fHudScaleX; }

private:
    const sCarBonus& DataOf(int32_t eType) const;
    double Now() const;
    uint32_t CreateMeshObject(const char* pFile, bool bTransparency);
    // A picture, or the amount text when pPicture is null, made by the engines' HUD services
    // and listed hidden in the car's interface objects.
    uint32_t NewHud(const char* pPicture, int32_t iX, int32_t iY, int32_t iAlignX,
                    int32_t iAlignY, int32_t iLayer, bool bUseScale);
    void SyncHud(const sCarBonusHud& rHud); // the HUD object follows the record
    sCarBonusHud* Hud(uint32_t uHUDID);
    void ShowHud(uint32_t uHUDID, bool bVisible);
    void PlaceHud(uint32_t uHUDID, int32_t iX, int32_t iY);
    void ScaleHud(uint32_t uHUDID, float fX, float fY);
    void SetAmountText(int32_t eType);
    uint32_t StatePicture(int32_t eType, int32_t iState) const;
    void ShowRow(int32_t eType, bool bVisible);
    void SetAllIconStates(int32_t iState, bool bHeldOnly);
    void HideRowsOutsideWindow();
    void ScrollTo(int32_t eType);
    void StartNotice(int32_t eType);
    void UpdateNotices();
    void FindTarget(uint32_t& rTargetID, float fRange, float fMaxAngle, float fMinDistance) const;
    template <typename tScore> uint32_t BestCar(tScore fnScore) const;
    void SwitchStep(float fStep);

    bool m_bInit = false;
    int32_t m_eSelected = k_NONE;
    sCarBonusEntry m_aBonus[k_TYPES];
    bool m_bUnloaded = true;
    double m_tLivingStart = -1.0;
    uint32_t m_uFrameID = 0, m_uScrollUpID = 0, m_uScrollDownID = 0;
    int32_t m_iFirstRow = 0;
    uint32_t m_uVisibleRows = k_VISIBLE_ROWS;
    bool m_bReloaded = false;
    uint32_t m_uHeldTypes = 0;
    int32_t m_eFramed = k_NONE;
    bool m_bSwitching = false;
    float m_fSwitchAngle = 0.0f; // degrees
    uint32_t m_uShownObjID = 0;
    bool m_bShownTransparency = false, m_bShownAnimated = false;
    lgMatrix m_mSwitch;
    float m_fHudScaleX = 1.0f, m_fHudScaleY = 1.0f;
    bool m_bLayoutFlag = false;
    cWorldControllers* m_pWorldControllers = nullptr; // borrowed
    cResidentController* m_pResidents = nullptr;      // borrowed: the world's resident table
    cResidentObject* m_pCar = nullptr;                // borrowed: the owner, set by CreateInterface
    lcArray<sCarBonusHud> m_asHud;                    // every HUD object of the column
};
