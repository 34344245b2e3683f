/*
 * Reads, writes and assembles the shared description of one model, and answers queries about its
 * nodes, collision triangles and animations. Transfer runs the same steps in both directions:
 * counts, sphere, materials, atomics, hierarchy. Atomics are checked against the materials that
 * come before them, and their node indices against the hierarchy that comes after. A particle
 * object leaves this path after its counts and is built from a separate description file. The file
 * name must be set before a read, because particle and animation files are found from it. A failed
 * read leaves its partly filled lists for FreeContents to release.
 */
#include "lgobjectmain.h"

#include <cstring>
#include <string>

#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lganimframe.h"
#include "lganimmanager.h"
#include "lgcheck.h"
#include "lgdevice.h"
#include "lgmaterial.h"
#include "lgmatrix.h"
#include "lgobject.h"
#include "lgobjectatomic.h"
#include "lgparticleatomic.h"
#include "lgrecordio.h"

namespace
{
constexpr uint32_t k_MIN_MATERIAL_BYTES = 6; // empty name and its terminator, style

// Hands back the result of lgRefuse, so a caller can report and leave with false in one statement.
bool Refuse(lcStream& rStream, const char* pWhat, uint32_t uValue)
{
    return lgRefuse(rStream, "%s (%u)", pWhat, uValue);
}

// Only reports a difference; the read goes on with the versions it found. pExpression is the text
// of the comparison, passed on for the report.
void CheckVersion(const char* pFormat, const char* pExpression, uint8_t uFound, uint8_t uExpected)
{
    if (uFound != uExpected)
        lcReportAt(E_ERRORCHANNEL_ERROR, 0, nullptr, __FILE__, __LINE__, pExpression, pFormat,
                   uFound, uExpected);
}
} // namespace

// The root is entry 0 and its own parent from the start, so AddNode(0, ...) finds a parent even on
// an object that was never read.
lgObjectMain::lgObjectMain()
{
    m_sFileName.AssignText("No name");
    m_Root.Init(lgMatrix(), lcStringAlloc(""), 0);
    m_Root.SetParentID(0);
    m_aNodes.Add(&m_Root);
}

lgObjectMain::~lgObjectMain()
{
    // Instances are only borrowed here, so they are not deleted; each must have left through
    // RemoveInstance by now.
    LG_CHECK(m_lpInstances.GetSize() == 0, "m_lpInstances.empty()");
    FreeContents();
}

void lgObjectMain::FreeContents()
{
    // Gives back the ids taken by AddAnimation in LoadAtomicAnimations. The manager can be absent
    // by now, and then there is nothing to give them back to.
    for (uint32_t i = 0; i < m_aAtomicAnims.GetSize(); ++i)
        if (g_pAnimManager != nullptr)
            g_pAnimManager->ReleaseAnimation(m_aAtomicAnims[i].m_uAnim);
    m_aAtomicAnims.FreeAll();
    m_dAnimPeriod = 0.0;
    // The list holds bare pointers, so the materials are deleted one by one before the list itself
    // is freed.
    for (uint32_t i = 0; i < m_vMaterialList.GetSize(); ++i)
        LC_DELETE(m_vMaterialList[i]);
    m_vMaterialList.FreeAll();
    for (uint32_t i = 0; i < m_vSubObjects.GetSize(); ++i)
        LC_DELETE(m_vSubObjects[i]);
    m_vSubObjects.FreeAll();
    m_lpInstances.FreeAll();
    // Drops only the pointers. Entry 0 is the member m_Root, which must not be deleted through
    // this list.
    m_aNodes.FreeAll();
}

bool lgObjectMain::TransferFileHeader(lcStream& rStream, uint16_t& rCount)
{
    sObjectFileVersion sVersion;
    const sObjectFileVersion sCheck;
    if (!lgTransfer(rStream, sVersion.m_Object) || !lgTransfer(rStream, sVersion.m_Atomic) ||
        !lgTransfer(rStream, sVersion.m_Mesh) || !lgTransfer(rStream, sVersion.m_Material) ||
        !lgTransfer(rStream, rCount))
        return false;
    if (!lgIsReading(rStream))
        return true;
    CheckVersion("Found object version %d, expecting version %d (export again)",
                 "Version.m_Object == Check.m_Object", sVersion.m_Object, sCheck.m_Object);
    CheckVersion("Found atomic version %d, expecting version %d (export again)",
                 "Version.m_Atomic == Check.m_Atomic", sVersion.m_Atomic, sCheck.m_Atomic);
    CheckVersion("Found mesh version %d, expecting version %d (export again)",
                 "Version.m_Mesh == Check.m_Mesh", sVersion.m_Mesh, sCheck.m_Mesh);
    CheckVersion("Found material version %d, expecting version %d (export again)",
                 "Version.m_Material == Check.m_Material", sVersion.m_Material, sCheck.m_Material);
    // Stops an absurd count before any object is created: 3 objects need at least 3 x 5 = 15
    // bytes. The largest 16-bit count times 5 still fits in 32 bits.
    if (rCount * k_MIN_OBJECT_BYTES > lgBytesLeft(rStream))
        return Refuse(rStream, "object count beyond the file", rCount);
    return true;
}

// Needs a stream opened for writing. The first definition that fails ends the loop, and what was
// written before it stays in the stream.
bool lgObjectMain::WriteFile(lcStream& rStream, lgObjectMain* const* apDefinitions, uint16_t uCount)
{
    if (!TransferFileHeader(rStream, uCount))
        return false;
    for (uint32_t i = 0; i < uCount; ++i)
        if (!apDefinitions[i]->Transfer(rStream))
            return false;
    return true;
}

bool lgObjectMain::Transfer(lcStream& rStream)
{
    uint16_t uAtomics = 0, uMaterials = 0;
    if (!TransferCounts(rStream, uAtomics, uMaterials))
        return false;
    // A particle record ends with its flag: no sphere, materials or nodes follow. Everything else
    // comes from the description named after m_sFileName.
    if (m_bParticle)
    {
        if (lgIsReading(rStream))
            return BuildParticleObject(true) || RefuseParticle(rStream);
        LC_ERROR("Object file: particle objects cannot be written");
        return false;
    }
    if (!lgTransfer(rStream, m_bHasAnimation) || !lgTransfer(rStream, m_vSphereCentre.x) ||
        !lgTransfer(rStream, m_vSphereCentre.y) || !lgTransfer(rStream, m_vSphereCentre.z) ||
        !lgTransfer(rStream, m_fSphereRadius))
        return false;
    // Materials must come first, because each atomic is given the number of materials as the limit
    // for its material ids.
    if (!TransferMaterials(rStream, uMaterials) || !TransferAtomics(rStream, uAtomics) ||
        !TransferHierarchy(rStream))
        return false;
    if (lgIsReading(rStream))
    {
        // Needs the finished node list, as the name is taken from node 1.
        UpdateObjectName();
        if (m_bHasAnimation != 0)
            LoadAtomicAnimations();
    }
    return true;
}

bool lgObjectMain::RefuseParticle(lcStream& rStream) const
{
    // BuildParticleObject leaves the failed atomic in the list, so its path and reason can still
    // be read here. Without a device no atomic is created, and the general message is used.
    const lgParticleAtomic* pParticle =
        m_vSubObjects.GetSize() > 0 ? m_vSubObjects[0]->GetParticle() : nullptr;
    if (pParticle == nullptr)
        return lgRefuse(rStream, "particle system of %s cannot be loaded", m_sFileName.GetText());
    return lgRefuse(rStream, "particle file %s refused: %s", pParticle->m_sPath.GetText(),
                    pParticle->m_sRefusal.GetText());
}

void lgObjectMain::LoadAtomicAnimations()
{
    // The base name: after the last '/', cut at the last '.'.
    const char* pName = m_sFileName.GetText();
    // "cars/bus.x" gives the base name "bus"; atomic 2 then looks for
    // "GFX/Anims/Objects/bus2.lda".
    const char* pSlash = std::strrchr(pName, '/');
    std::string sBase(pSlash != nullptr ? pSlash + 1 : pName);
    const size_t uDot = sBase.rfind('.');
    if (uDot != std::string::npos)
        sBase.resize(uDot);
    // Leaves m_bHasAnimation set, unlike the case below where a manager is present but no file is
    // found.
    if (g_pAnimManager == nullptr)
        return; // no device: the animations are found when a device reads the file
    // Becomes the product of all periods in milliseconds. Periods of 0.5 s and 0.2 s give 500 x
    // 200 = 100000 ms, so 100 s: 200 runs of the first and 500 of the second, and both are back at
    // their start together.
    double dPeriodMs = 1.0;
    for (uint32_t j = 0; j < m_vSubObjects.GetSize(); ++j)
    {
        lcStringAlloc sAnim, sFile;
        sAnim.Format("Objects/%s%u", sBase.c_str(), j);
        sFile.Format("GFX/Anims/%s.lda", sAnim.GetText());
        // An atomic without a file is no error as long as another one has a file, so it is skipped
        // before the manager is asked.
        if (g_pFileManager == nullptr || g_pFileManager->FindFileSystem(sFile) == nullptr)
            continue;
        const uint32_t uAnim = g_pAnimManager->AddAnimation(sAnim);
        // Stores the atomic's index with the id, since skipped atomics make positions in this list
        // differ from atomic indices.
        m_aAtomicAnims.Add({j, uAnim});
        const double tAnimPeriod = g_pAnimManager->GetTotalTime(uAnim);
        // A data file's value: the error channel, as every animation report.
        LG_CHECK_ERROR(tAnimPeriod > 0.001f, "tAnimPeriod > 0.001f",
                       "Animation total time < 1 ms not supported");
        // Every recorded animation takes part, a reported one too (a period of 0 never wraps).
        dPeriodMs *= 1000.0 * tAnimPeriod;
    }
    if (m_aAtomicAnims.GetSize() == 0)
    {
        LC_ERROR("Atomic anim files not found for object %s", sBase.c_str());
        m_bHasAnimation = 0;
        return;
    }
    m_dAnimPeriod = dPeriodMs / 1000.0;
}

// Searches the recorded pairs for the atomic. The frame is filled in either case, so a caller may
// use it even after false.
bool lgObjectMain::EvaluateAtomicAnimation(double tTime, lgAnimFrame* pFrame,
                                           uint32_t uAtomic) const
{
    LG_CHECK(m_bHasAnimation, "m_bHasAnimation");
    for (uint32_t i = 0; i < m_aAtomicAnims.GetSize() && g_pAnimManager != nullptr; ++i)
        if (m_aAtomicAnims[i].m_uAtomic == uAtomic)
        {
            g_pAnimManager->Evaluate(m_aAtomicAnims[i].m_uAnim, tTime, pFrame);
            return true;
        }
    pFrame->Reset();
    return false;
}

bool lgObjectMain::TransferCounts(lcStream& rStream, uint16_t& rAtomics, uint16_t& rMaterials)
{
    const bool bReading = lgIsReading(rStream);
    if (!bReading)
    {
        // Both sizes are checked before the casts below narrow them to the 16 bits the record has
        // for each.
        LG_CHECK(m_vSubObjects.GetSize() < UINT16_MAX, "m_vSubObjects.size() < u16_MAX");
        LG_CHECK(m_vMaterialList.GetSize() < UINT16_MAX, "m_vMaterialList.size() < u16_MAX");
        rAtomics = static_cast<uint16_t>(m_vSubObjects.GetSize());
        rMaterials = static_cast<uint16_t>(m_vMaterialList.GetSize());
    }
    if (!lgTransfer(rStream, rAtomics) || !lgTransfer(rStream, rMaterials) ||
        !lgTransfer(rStream, m_bParticle))
        return false;
    if (!bReading)
        return true;
    if (rAtomics >= k_LG_MAX_FILE_COUNT || rMaterials >= k_LG_MAX_FILE_COUNT)
        return Refuse(rStream, "atomic or material count",
                      rAtomics > rMaterials ? rAtomics : rMaterials);
    // Weighs the smallest possible size of both lists against the bytes left: 2 atomics and 3
    // materials need at least 2 x 36 + 3 x 6 = 90. Particle records are left out because no atomic
    // or material data follows their flag.
    if (!m_bParticle &&
        rAtomics * lgObjectAtomic::k_FIXED_BYTES + rMaterials * k_MIN_MATERIAL_BYTES >
            lgBytesLeft(rStream))
        return Refuse(rStream, "counts beyond the file", rAtomics);
    if (m_bParticle && rAtomics == 0)
        return Refuse(rStream, "particle object without its atomic", 0);
    return true;
}

bool lgObjectMain::TransferMaterials(lcStream& rStream, uint16_t uCount)
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (lgIsReading(rStream))
        {
            if (g_pDevice == nullptr)
                return Refuse(rStream, "no device to create materials", 0);
            lgMaterial* pMaterial = g_pDevice->CreateMaterial();
            pMaterial->m_ID = i;
            // Added before it is read, so a material whose read fails is still owned by the list
            // and gets deleted with it. Its m_ID equals its index, as AddMaterial also ensures.
            m_vMaterialList.Add(pMaterial);
        }
        if (!m_vMaterialList[i]->ReadWrite(rStream))
            return false;
    }
    return true;
}

bool lgObjectMain::TransferAtomics(lcStream& rStream, uint16_t uCount)
{
    for (uint32_t i = 0; i < uCount; ++i)
    {
        if (lgIsReading(rStream))
        {
            if (g_pDevice == nullptr)
                return Refuse(rStream, "no device to create atomics", 0);
            // The list takes the atomic before its record is read, so a failure below does not
            // leak it.
            m_vSubObjects.Add(g_pDevice->CreateAtomic());
        }
        if (!m_vSubObjects[i]->Transfer(rStream, m_vMaterialList.GetSize()))
            return false;
    }
    return true;
}

bool lgObjectMain::TransferHierarchy(lcStream& rStream)
{
    if (!m_Root.Transfer(rStream, m_aNodes))
        return false;
    if (!lgIsReading(rStream))
        return true;
    // The atomics were read before the nodes existed, so their node indices can only be checked
    // now. GetNodeMatrix and other users may then index by them.
    for (uint32_t i = 0; i < m_vSubObjects.GetSize(); ++i)
        if (m_vSubObjects[i]->m_uNode >= m_aNodes.GetSize())
            return Refuse(rStream, "atomic node index", m_vSubObjects[i]->m_uNode);
    return true;
}

// With bBuild false this does nothing and succeeds. Otherwise it replaces all atomics by a single
// particle atomic, puts that atomic's material in slot 0 and takes over its bounding sphere.
bool lgObjectMain::BuildParticleObject(bool bBuild)
{
    if (!bBuild)
        return true;
    m_bHasAnimation = 0;
    if (g_pDevice == nullptr)
        return false;
    for (uint32_t i = 0; i < m_vSubObjects.GetSize(); ++i)
        LC_DELETE(m_vSubObjects[i]);
    m_vSubObjects.RemoveAll();
    lgObjectAtomic* pAtomic = g_pDevice->CreateAtomic();
    // Must be in the list before the setup: on failure the list owns it, and RefuseParticle looks
    // there for the reason.
    m_vSubObjects.Add(pAtomic);
    lgMaterial* pMaterial = nullptr;
    if (!pAtomic->SetupParticle(m_sFileName, pMaterial))
        return false;
    if (m_vMaterialList.GetSize() == 0)
        AddMaterial(pMaterial);
    else
    {
        // Only slot 0 is replaced, so materials after it keep their index and m_ID.
        LC_DELETE(m_vMaterialList[0]);
        pMaterial->m_ID = 0;
        m_vMaterialList[0] = pMaterial;
    }
    m_vSphereCentre = pAtomic->m_vSphereCentre;
    m_fSphereRadius = pAtomic->m_fSphereRadius;
    // Adds an unnamed node under the root, which also leaves the object name empty.
    AddNode(0, lgMatrix(), lcStringAlloc(""));
    return true;
}

void lgObjectMain::UpdateObjectName()
{
    if (m_aNodes.GetSize() > 1 && !m_aNodes[1]->GetName().IsEmpty())
        m_sObjectName.Assign(m_aNodes[1]->GetName());
    else
        m_sObjectName.Free();
}

// Multiplies from the node upwards. For node 3 under node 2 under the root, the result is T3 * T2.
// Asking for node 0 gives T0, and an index beyond the list gives the identity.
void lgObjectMain::GetNodeMatrix(lgMatrix& rOut, uint32_t uNode) const
{
    rOut.SetIdentity();
    if (uNode >= m_aNodes.GetSize())
        return;
    lgMatrix mNode;
    for (uint32_t i = uNode;;)
    {
        m_aNodes[i]->GetTransform(mNode);
        rOut = rOut * mNode;
        const uint32_t uParent = m_aNodes[i]->GetParentID();
        // Parents are earlier nodes, so the walk always ends.
        if (uParent == 0 || uParent >= i)
            break;
        i = uParent;
    }
}

// Ignores case and returns the first match in list order, so with duplicate names the lowest index
// wins. The root is searched too.
int32_t lgObjectMain::FindNode(const lcStringAlloc& rName) const
{
    for (uint32_t i = 0; i < m_aNodes.GetSize(); ++i)
        if (m_aNodes[i]->GetName().EqualsNoCase(rName))
            return static_cast<int32_t>(i);
    LC_ERROR("%s dummy not found", rName.GetText());
    return -1;
}

uint32_t lgObjectMain::BuildCollisionMesh(lcArray<sTriangleList*>& rList)
{
    uint32_t uTotal = 0;
    lgMatrix mNode;
    for (uint32_t i = 0; i < m_vSubObjects.GetSize(); ++i)
    {
        const lgObjectAtomic* pAtomic = m_vSubObjects[i];
        if (pAtomic->IsParticle())
            continue;
        uTotal += pAtomic->BuildCollisionMesh(rList);
        // Relies on the call above having appended this atomic's list last. Only that list is
        // transformed; entries already in rList from earlier atomics or callers stay as they are.
        sTriangleList* pList = rList.Last();
        GetNodeMatrix(mNode, pAtomic->m_uNode);
        lgMatrix mTurn(mNode);
        // Normals are directions, so they use the node matrix with its position cleared; otherwise
        // moving a node would change them.
        mTurn.SetPosition(P3d(0, 0, 0));
        for (uint32_t v = 0; v < pList->m_aPositions.GetSize(); ++v)
            pList->m_aPositions[v] = mNode.TransformCoord(pList->m_aPositions[v]);
        for (uint32_t n = 0; n < pList->m_aNormals.GetSize(); ++n)
            pList->m_aNormals[n] = mTurn.TransformNormal(pList->m_aNormals[n]);
    }
    m_uTriangles = uTotal;
    return uTotal;
}

void lgObjectMain::AddMaterial(lgMaterial* pMaterial)
{
    pMaterial->m_ID = m_vMaterialList.GetSize();
    m_vMaterialList.Add(pMaterial);
}

void lgObjectMain::AddAtomic(lgObjectAtomic* pAtomic)
{
    m_vSubObjects.Add(pAtomic);
}

// The ID is the list size before the node is added, so it equals the node's index. On a new object
// the first call returns 1, and that node's name becomes the object name.
int32_t lgObjectMain::AddNode(uint32_t uParent, const lgMatrix& rMatrix, const lcStringAlloc& rName)
{
    if (uParent >= m_aNodes.GetSize())
        return -1;
    lgHierarchy* pNode = LC_NEW(lgHierarchy)();
    const uint32_t uID = m_aNodes.GetSize();
    pNode->Init(rMatrix, rName, uID);
    pNode->SetParentID(uParent);
    m_aNodes[uParent]->AddChild(pNode);
    m_aNodes.Add(pNode);
    UpdateObjectName();
    return static_cast<int32_t>(uID);
}

void lgObjectMain::AddInstance(lgObject* pInstance)
{
    m_lpInstances.Add(pInstance);
}

void lgObjectMain::RemoveInstance(lgObject* pInstance)
{
    for (uint32_t i = 0; i < m_lpInstances.GetSize(); ++i)
        if (m_lpInstances[i] == pInstance)
        {
            // The range excludes its end, so this removes one entry. Returning at once avoids
            // walking a list that has just shifted; an unknown instance changes nothing.
            m_lpInstances.RemoveRange(i, i + 1);
            return;
        }
}
