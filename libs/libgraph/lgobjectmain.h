#pragma once
#include <cstdint>

#include "lcarray.h"     // lists, held by value
#include "lcstring.h"    // names, held by value
#include "lghierarchy.h" // root node, held by value
#include "p3d.h"         // sphere centre, held by value

class lgAnimFrame;

class lcStream;
class lgMatrix;
class lgMaterial;
class lgObject;
class lgObjectAtomic;
struct sTriangleList;

// The four version bytes that open an object file.
struct sObjectFileVersion
{
    uint8_t m_Object = 1;
    uint8_t m_Atomic = 3;
    uint8_t m_Mesh = 2;
    uint8_t m_Material = 3;
};
static_assert(sizeof(sObjectFileVersion) == 4, "stored as four bytes");

// The shared, read-only description of one model: materials, atomics, named node hierarchy.
// Instances (lgObject) share it; the resource cache keeps it alive while they exist. Owns its
// materials, atomics and nodes.
class lgObjectMain
{
public:
    static constexpr uint32_t k_MIN_OBJECT_BYTES = 5; // counts and particle flag

    lgObjectMain();
    virtual ~lgObjectMain(); // its instances must be gone
    lgObjectMain(const lgObjectMain&) = delete;
    lgObjectMain& operator=(const lgObjectMain&) = delete;

    // The object record, both ways. On read: materials and atomics are created through g_pDevice,
    // every count is checked against the bytes left and every index against its list; a damaged
    // record is reported and fails (the definition is then to be discarded).
    virtual bool Transfer(lcStream& rStream);
    virtual lgObject* Instantiate() = 0;
    virtual bool BuildParticleObject(bool bBuild);

    // The file header (versions, reported when they differ, and the object count), both ways.
    // On read a count that cannot fit in the bytes left is reported and fails.
    static bool TransferFileHeader(lcStream& rStream, uint16_t& rCount);
    // A whole object file of the definitions (tools): the header, then each object record.
    static bool WriteFile(lcStream& rStream, lgObjectMain* const* apDefinitions, uint16_t uCount);

    // Node space to definition space: the node's transform, then its parents' up to (not
    // including) the root, unless the root itself is asked for.
    void GetNodeMatrix(lgMatrix& rOut, uint32_t uNode) const;
    int32_t FindNode(const lcStringAlloc& rName) const; // flat index, -1 with a report
    uint32_t BuildCollisionMesh(lcArray<sTriangleList*>& rList);

    // Building in code (tools and tests): lists take ownership.
    void AddMaterial(lgMaterial* pMaterial); // its m_ID becomes its index
    void AddAtomic(lgObjectAtomic* pAtomic);
    // A node under the parent (flat index); its ID is the next flat index. Nodes must be added in
    // pre-order. The flat index of the node, or -1 when the parent does not exist.
    int32_t AddNode(uint32_t uParent, const lgMatrix& rMatrix, const lcStringAlloc& rName);
    void UpdateObjectName(); // node 1's name, or empty

    void AddInstance(lgObject* pInstance);
    void RemoveInstance(lgObject* pInstance);
    uint32_t GetInstanceCount() const { return m_lpInstances.GetSize(); }

    const lcStringAlloc& GetFileName() const { return m_sFileName; }
    void SetFileName(const lcStringAlloc& rName) { m_sFileName.Assign(rName); }
    const lcStringAlloc& GetObjectName() const { return m_sObjectName; }
    const lcArray<lgObjectAtomic*>& GetAtomicList() const { return m_vSubObjects; }
    const lcArray<lgMaterial*>& GetMaterialList() const { return m_vMaterialList; }
    uint32_t GetNodeCount() const { return m_aNodes.GetSize(); }
    const lgHierarchy* GetNode(uint32_t uIndex) const { return m_aNodes[uIndex]; }
    int32_t GetCacheIndex() const { return m_iCacheIndex; }
    void SetCacheIndex(int32_t iIndex) { m_iCacheIndex = iIndex; }
    bool IsParticle() const { return m_bParticle != 0; }
    bool HasAnimation() const { return m_bHasAnimation != 0; }
    void SetHasAnimation(bool bOn) { m_bHasAnimation = bOn ? 1 : 0; } // before writing
    // The atomic animations: for atomic j, "GFX/Anims/Objects/" + base name + j + ".lda" when
    // that file exists. Read with an object whose animation flag is set; the flag is cleared
    // (and reported) when no atomic has one.
    void LoadAtomicAnimations();
    // The animation of that atomic at the time into the frame; false (the frame reset) when it
    // has none.
    bool EvaluateAtomicAnimation(double tTime, lgAnimFrame* pFrame, uint32_t uAtomic) const;
    bool HasAtomicAnimation() const { return m_bHasAnimation != 0 && m_aAtomicAnims.GetSize() != 0; }
    // A whole multiple of every atomic animation's total time, seconds.
    double GetAtomicAnimationPeriod() const { return m_dAnimPeriod; }

    P3d m_vSphereCentre;
    float m_fSphereRadius = 0.0f;

protected:
    bool TransferCounts(lcStream& rStream, uint16_t& rAtomics, uint16_t& rMaterials);
    // Why the particle object could not be built, noted for the file's one report. False.
    bool RefuseParticle(lcStream& rStream) const;
    bool TransferMaterials(lcStream& rStream, uint16_t uCount);
    bool TransferAtomics(lcStream& rStream, uint16_t uCount);
    bool TransferHierarchy(lcStream& rStream);
    void FreeContents();

    lcStringAlloc m_sFileName;   // as requested, relative to "GFX/models/"
    lcStringAlloc m_sObjectName; // node 1's name
    uint32_t m_uTriangles = 0;   // written by BuildCollisionMesh
    uint8_t m_bParticle = 0;
    uint8_t m_bHasAnimation = 0;
    double m_dAnimPeriod = 0.0;  // seconds
    struct sAtomicAnim
    {
        uint32_t m_uAtomic;
        uint32_t m_uAnim; // an id of g_pAnimManager, held
    };
    lcArray<sAtomicAnim> m_aAtomicAnims;
    lcArray<lgObjectAtomic*> m_vSubObjects; // owned
    lcArray<lgMaterial*> m_vMaterialList;   // owned; material i has m_ID i
    lgHierarchy m_Root;
    lcArray<lgHierarchy*> m_aNodes;         // pre-order; entry 0 is m_Root; borrowed
    int32_t m_iCacheIndex = -1;
    lcArray<lgObject*> m_lpInstances;       // borrowed: the cache or the device deletes them
};
