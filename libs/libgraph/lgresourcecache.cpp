/*
 * Keeps loaded object definitions and textures so that later requests share them. An object
 * request looks for a line with the file and object name, has the device load or build the
 * definitions when there is none, files them, and makes an instance that the line lists. Releasing
 * goes from the instance to its definition's cache index and so to the line, which is freed with
 * its last instance. Textures are kept apart, in hash buckets with reference counts. File and
 * texture names that failed are remembered until FreeObjects, so repeated requests neither load
 * nor report again.
 */
#include "lgresourcecache.h"

#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstring.h"
#include "lgbillboard.h"
#include "lgcheck.h"
#include "lgdevice.h"
#include "lglensflare.h"
#include "lgobject.h"
#include "lgobjectmain.h"
#include "lgtexture.h"

lgResourceCache* g_pCache = nullptr;
lgResourceCache* g_pResourceCache = nullptr;

namespace
{
bool ModelExists(const lcStringAlloc& rFile)
{
    lcStringAlloc sPath("GFX/models/");
    sPath.Append(rFile);
    return g_pFileManager != nullptr && g_pFileManager->FindFileSystem(sPath) != nullptr;
}
} // namespace

// The definition stores the index of its line, which is how ReleaseObject finds the way back here.
struct lgResourceCache::sCacheLine
{
    lgObjectMain* m_pDefinition = nullptr; // owned
    lcArray<lgObject*> m_ObjectsList;      // live instances, creation order
};

// The count is the number of GetTexture calls not yet matched by ReleaseTexture.
struct lgResourceCache::sTextureLine
{
    lgTexture* m_pTexture = nullptr; // owned
    uint32_t m_uCount = 0;
};

namespace
{
// Same width and length, letters compared ignoring case.
bool SameName(const lcStringAlloc& a, const lcStringAlloc& b)
{
    return a.IsWide() == b.IsWide() && a.GetLength() == b.GetLength() && a.EqualsNoCase(b);
}
} // namespace

lgResourceCache::lgResourceCache(lgDevice* pDevice) : m_pDevice(pDevice)
{
    g_pCache = this;
    g_pResourceCache = this;
}

lgResourceCache::~lgResourceCache()
{
    FreeObjects();
    // Textures go whatever their count, so pointers to them must not be used after this.
    for (lcArray<sTextureLine*>& rBucket : m_aBuckets)
    {
        for (uint32_t i = 0; i < rBucket.GetSize(); ++i)
        {
            LC_DELETE(rBucket[i]->m_pTexture);
            LC_DELETE(rBucket[i]);
        }
        rBucket.FreeAll();
    }
    m_aLines.FreeAll();
    if (g_pCache == this)
        g_pCache = nullptr;
    if (g_pResourceCache == this)
        g_pResourceCache = nullptr;
}

lgObject* lgResourceCache::GetObject(const lcStringAlloc& rFile, const lcStringAlloc& rObject)
{
    int32_t iLine = FindLine(rFile, rObject);
    if (iLine == -1)
    {
        if (HasFailed(rFile))
            return nullptr; // reported when its load failed
        if (!LoadObjectFile(rFile))
        {
            m_aFailedFiles.Add(LC_NEW(lcStringAlloc)(rFile));
            // A file that exists but was refused has had its report from the reader.
            if (!ModelExists(rFile))
                LC_ERROR("not found %s:%s", rFile.GetText(), rObject.GetText());
            return nullptr;
        }
        iLine = FindLine(rFile, rObject);
    }
    // Either the file holds no such object (-2), or its load gave no definition under that file
    // name (-1).
    if (iLine < 0)
    {
        LC_ERROR("No object %s in file %s", rObject.GetText(), rFile.GetText());
        return nullptr;
    }
    lgObject* pObject = nullptr;
    MakeInstance(static_cast<uint32_t>(iLine), pObject);
    return pObject;
}

int32_t lgResourceCache::MakeInstance(uint32_t uLine, lgObject*& rpObject)
{
    sCacheLine* pLine = m_aLines[uLine];
    rpObject = pLine->m_pDefinition->Instantiate();
    if (rpObject == nullptr)
        return -1;
    // The position is the size before the add, hence the new instance's own slot: 0 for the first.
    rpObject->SetCachePosition(static_cast<int32_t>(pLine->m_ObjectsList.GetSize()));
    pLine->m_ObjectsList.Add(rpObject);
    return static_cast<int32_t>(uLine);
}

int32_t lgResourceCache::FindLine(const lcStringAlloc& rFile, const lcStringAlloc& rObject) const
{
    bool bFileSeen = false;
    for (uint32_t i = 0; i < m_aLines.GetSize(); ++i)
    {
        const lgObjectMain* pDefinition = m_aLines[i] != nullptr ? m_aLines[i]->m_pDefinition : nullptr;
        if (pDefinition == nullptr || !SameName(pDefinition->GetFileName(), rFile))
            continue;
        bFileSeen = true;
        // An empty name takes the first line of the file, so a search by key alone gives an index
        // or -1, not -2.
        if (rObject.IsEmpty() || (!pDefinition->GetObjectName().IsEmpty() &&
                                  SameName(pDefinition->GetObjectName(), rObject)))
            return static_cast<int32_t>(i);
    }
    // The -2 keeps GetObject from loading a file again while definitions of it are still filed.
    return bFileSeen ? -2 : -1;
}

bool lgResourceCache::LoadObjectFile(const lcStringAlloc& rFile)
{
    // The device fills the array and ownership passes with it: each definition ends up in a line
    // or deleted, and only the array itself is freed at the end.
    lcArray<lgObjectMain*> aDefinitions;
    const bool bLoaded = m_pDevice != nullptr && m_pDevice->LoadObjectFile(rFile, aDefinitions);
    for (uint32_t i = 0; i < aDefinitions.GetSize(); ++i)
    {
        // A failed load yields nothing: what was read before the failure goes too.
        if (bLoaded)
            FileDefinition(aDefinitions[i]);
        else
            LC_DELETE(aDefinitions[i]);
    }
    aDefinitions.FreeAll();
    return bLoaded;
}

lgObject* lgResourceCache::GetLensFlareObject(const lgLensFlare& rFlare)
{
    const lcStringAlloc sKey = rFlare.GetKey();
    // A failed build is not remembered as a failed file is: the next request asks the device
    // again.
    if (FindLine(sKey, lcStringAlloc("")) < 0)
        LoadLensFlare(rFlare);
    return InstanceOfKey(sKey);
}

bool lgResourceCache::LoadLensFlare(const lgLensFlare& rFlare)
{
    lcArray<lgObjectMain*> aDefinitions;
    return FileBuilt(m_pDevice != nullptr && m_pDevice->LoadLensFlareObject(rFlare, aDefinitions),
                     aDefinitions);
}

lgObject* lgResourceCache::GetBillboardObject(const lgBillboard& rBillboard)
{
    lcStringAlloc sKey;
    rBillboard.MakeKey(sKey);
    if (FindLine(sKey, lcStringAlloc("")) < 0)
    {
        lcArray<lgObjectMain*> aDefinitions;
        FileBuilt(m_pDevice != nullptr && m_pDevice->LoadBillboardObject(rBillboard, aDefinitions),
                  aDefinitions);
    }
    return InstanceOfKey(sKey);
}

bool lgResourceCache::FileBuilt(bool bBuilt, lcArray<lgObjectMain*>& rDefinitions)
{
    for (uint32_t i = 0; i < rDefinitions.GetSize(); ++i)
    {
        if (bBuilt && rDefinitions[i] != nullptr)
            FileDefinition(rDefinitions[i]);
        else
            LC_DELETE(rDefinitions[i]);
    }
    rDefinitions.FreeAll();
    return bBuilt;
}

lgObject* lgResourceCache::InstanceOfKey(const lcStringAlloc& rKey)
{
    const int32_t iLine = FindLine(rKey, lcStringAlloc(""));
    if (iLine < 0)
    {
        LC_ERROR("not found %s:", rKey.GetText());
        return nullptr;
    }
    lgObject* pObject = nullptr;
    MakeInstance(static_cast<uint32_t>(iLine), pObject);
    return pObject;
}

// Takes ownership of the definition and gives it a line, filling the known hole before growing the
// array. The other lines do not move, since their definitions hold their indices.
void lgResourceCache::FileDefinition(lgObjectMain* pDefinition)
{
    sCacheLine* pLine = LC_NEW(sCacheLine)();
    pLine->m_pDefinition = pDefinition;
    if (m_iFreeLine == -1)
    {
        pDefinition->SetCacheIndex(static_cast<int32_t>(m_aLines.GetSize()));
        m_aLines.Add(pLine);
        return;
    }
    m_aLines[static_cast<uint32_t>(m_iFreeLine)] = pLine;
    pDefinition->SetCacheIndex(m_iFreeLine);
    m_iFreeLine = -1;
    for (uint32_t i = 0; i < m_aLines.GetSize(); ++i)
        if (m_aLines[i] == nullptr)
        {
            m_iFreeLine = static_cast<int32_t>(i);
            break;
        }
}

void lgResourceCache::ReleaseObject(lgObject* pObject)
{
    if (pObject == nullptr)
        return;
    lgObjectMain* pDefinition = pObject->GetMainObject();
    const int32_t iLine = pDefinition != nullptr ? pDefinition->GetCacheIndex() : -1;
    // The definition has no line here: the device deletes the instance and no list changes.
    if (iLine < 0 || static_cast<uint32_t>(iLine) >= m_aLines.GetSize() ||
        m_aLines[static_cast<uint32_t>(iLine)] == nullptr)
    {
        m_pDevice->DeleteObject(pObject);
        return;
    }
    sCacheLine* pLine = m_aLines[static_cast<uint32_t>(iLine)];
    for (uint32_t i = 0; i < pLine->m_ObjectsList.GetSize(); ++i)
    {
        if (pLine->m_ObjectsList[i] != pObject)
            continue;
        // The instance goes before its definition, which FreeLine deletes once the list is empty.
        m_pDevice->DeleteObject(pObject);
        pLine->m_ObjectsList.RemoveRange(i, i + 1);
        if (pLine->m_ObjectsList.GetSize() == 0)
        {
            FreeLine(static_cast<uint32_t>(iLine));
            // This may replace the index of an earlier hole; FileDefinition finds that one again
            // by its search.
            m_iFreeLine = iLine;
        }
        return;
    }
    LC_ERROR("cannot find object");
}

// Leaves a null hole instead of closing up the array, because definitions hold the indices of the
// later lines. The instances must have been deleted already, and the caller sets m_iFreeLine.
void lgResourceCache::FreeLine(uint32_t uLine)
{
    sCacheLine* pLine = m_aLines[uLine];
    LC_DELETE(pLine->m_pDefinition);
    pLine->m_ObjectsList.FreeAll();
    LC_DELETE(pLine);
    m_aLines[uLine] = nullptr;
}

// Empties the object side for a level change. Textures stay filed with their counts; only the
// record of failed ones is dropped, so they are tried again.
void lgResourceCache::FreeObjects()
{
    for (uint32_t i = 0; i < m_aLines.GetSize(); ++i)
    {
        sCacheLine* pLine = m_aLines[i];
        if (pLine == nullptr)
            continue;
        // Each instance leaves the list as it is deleted, so the line ends empty.
        while (pLine->m_ObjectsList.GetSize() > 0)
        {
            lgObject* pObject = pLine->m_ObjectsList.Last();
            pLine->m_ObjectsList.RemoveRange(pLine->m_ObjectsList.GetSize() - 1,
                                             pLine->m_ObjectsList.GetSize());
            m_pDevice->DeleteObject(pObject);
        }
        LG_CHECK_ERROR(pLine->m_ObjectsList.GetSize() == 0, "m_ObjectsList.size() == 0");
        FreeLine(i);
    }
    m_aLines.RemoveAll();
    // With no lines left, an old hole index would lie outside the array.
    m_iFreeLine = -1;
    // The next level may bring the file mended.
    for (uint32_t i = 0; i < m_aFailedFiles.GetSize(); ++i)
        LC_DELETE(m_aFailedFiles[i]);
    m_aFailedFiles.FreeAll();
    for (uint32_t i = 0; i < m_aFailedTextures.GetSize(); ++i)
        LC_DELETE(m_aFailedTextures[i]);
    m_aFailedTextures.FreeAll();
}

bool lgResourceCache::HasFailed(const lcStringAlloc& rFile) const
{
    for (uint32_t i = 0; i < m_aFailedFiles.GetSize(); ++i)
        if (SameName(*m_aFailedFiles[i], rFile))
            return true;
    return false;
}

// Multiplies by 5 and adds each char as a signed value, then keeps the low 8 bits, which needs
// k_BUCKETS to be a power of two. For "ab" that is 5 * 97 + 98 = 583, and 583 & 255 gives bucket
// 71.
uint32_t lgResourceCache::Hash(const lcStringAlloc& rName)
{
    uint32_t h = 0;
    for (const char* p = rName.GetText(); *p != 0; ++p)
        h = 5 * h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
    return h & (k_BUCKETS - 1);
}

// pBucket and pSlot are optional and written only on a match; ReleaseTexture needs them to remove
// the line.
lgResourceCache::sTextureLine* lgResourceCache::FindTexture(const lcStringAlloc& rName,
                                                            uint32_t* pBucket, uint32_t* pSlot) const
{
    const uint32_t uBucket = Hash(rName);
    const lcArray<sTextureLine*>& rBucket = m_aBuckets[uBucket];
    for (uint32_t i = 0; i < rBucket.GetSize(); ++i)
    {
        if (!rBucket[i]->m_pTexture->GetName().EqualsNoCase(rName))
            continue;
        if (pBucket != nullptr)
            *pBucket = uBucket;
        if (pSlot != nullptr)
            *pSlot = i;
        return rBucket[i];
    }
    return nullptr;
}

lgTexture* lgResourceCache::GetTexture(const lcStringAlloc& rName, uint32_t uDimension,
                                       bool bMipMap)
{
    // A texture already filed is returned as it was first made: dimension and mip setting count
    // only at creation.
    sTextureLine* pLine = FindTexture(rName, nullptr, nullptr);
    if (pLine != nullptr)
    {
        ++pLine->m_uCount;
        return pLine->m_pTexture;
    }
    // The folder is part of the key, so a name that failed in one folder is still tried in
    // another.
    lcStringAlloc sKey;
    sKey.AssignText(m_pDevice != nullptr ? m_pDevice->GetTextureFolder().GetText() : "");
    sKey.AppendText("|");
    sKey.AppendText(rName.GetText());
    for (uint32_t i = 0; i < m_aFailedTextures.GetSize(); ++i)
        if (SameName(*m_aFailedTextures[i], sKey))
            return nullptr; // reported when it failed
    lgTexture* pTexture =
        m_pDevice != nullptr ? m_pDevice->CreateTexture(rName, uDimension, bMipMap) : nullptr;
    LG_CHECK_ERROR(pTexture != nullptr, "pTexture", "%s not found", rName.GetText());
    if (pTexture == nullptr)
    {
        m_aFailedTextures.Add(LC_NEW(lcStringAlloc)(sKey));
        return nullptr;
    }
    pLine = LC_NEW(sTextureLine)();
    pLine->m_pTexture = pTexture;
    pLine->m_uCount = 1;
    m_aBuckets[Hash(pTexture->GetName())].Add(pLine);
    return pTexture;
}

void lgResourceCache::ReleaseTexture(lgTexture* pTexture)
{
    if (pTexture == nullptr)
        return;
    uint32_t uBucket = 0, uSlot = 0;
    sTextureLine* pLine = FindTexture(pTexture->GetName(), &uBucket, &uSlot);
    // Another texture of the same name may be filed; its count must not drop for this one.
    if (pLine == nullptr || pLine->m_pTexture != pTexture)
        return;
    // Counts start at 1 and the line goes at 0, so the decrement cannot wrap.
    if (--pLine->m_uCount > 0)
        return;
    LC_DELETE(pLine->m_pTexture);
    LC_DELETE(pLine);
    m_aBuckets[uBucket].RemoveRange(uSlot, uSlot + 1);
}

const lgObjectMain* lgResourceCache::GetLineDefinition(uint32_t uLine) const
{
    return uLine < m_aLines.GetSize() && m_aLines[uLine] != nullptr ? m_aLines[uLine]->m_pDefinition
                                                                   : nullptr;
}

uint32_t lgResourceCache::GetLineInstanceCount(uint32_t uLine) const
{
    return uLine < m_aLines.GetSize() && m_aLines[uLine] != nullptr
               ? m_aLines[uLine]->m_ObjectsList.GetSize()
               : 0u;
}

uint32_t lgResourceCache::GetTextureCount(const lcStringAlloc& rName) const
{
    const sTextureLine* pLine = FindTexture(rName, nullptr, nullptr);
    return pLine != nullptr ? pLine->m_uCount : 0u;
}
