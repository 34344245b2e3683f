/*
 * Serves the entries of a zip archive as files, decoding them with minizip, whose own file access
 * is routed back to a host file system through the Bridge callbacks. MountDataArchive sets the
 * disk root, opens the archive and builds the catalog that OpenEntry later uses to find entries.
 * The reader decodes one entry at a time, and m_pCurrentHandle says whose it is; Read and Seek on
 * another handle close that entry, reopen their own and decode forward to the wanted position.
 * OpenArchive has to come before BuildCatalog, and both before Open. Operations call one another
 * while holding m_pLock, so that lock must be re-entrant.
 */
#include "lzfilesystemzip.h"

#include "lcautolock.h"
#include "lcfilemanager.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstream.h"
#include "lzcatalogzip.h"

#include <windows.h>

#include <unzip.h>

#include <cstring>
#include <string>

namespace
{
// Upper bound of one discarding read in SkipForward and also the size of m_pSkipBuffer; a step
// larger than the buffer would make Read write past its end.
constexpr uint32_t k_SKIP_BYTES = 8192;
// Bit that BridgeOpen tests in the reader's mode word: set, the host opens in mode 2, otherwise in
// mode 1. Opening an archive for reading passes 1 | 4 = 5, so the host gets mode 1.
constexpr int k_CREATE_FLAG = 8;

// The opaque pointer is the host that OpenArchive stored in the function table, so the callbacks
// need no global state.
lcFileSystem* Host(voidpf pOpaque)
{
    return static_cast<lcFileSystem*>(pOpaque);
}

lcFileHandle* Stream(voidpf pStream)
{
    return static_cast<lcFileHandle*>(pStream);
}

// pName is the narrow text that OpenArchive gave to unzOpen2_64, handed on by the reader as an
// untyped pointer, which is why the cast back to const char* holds. A null result tells the reader
// that the open failed.
voidpf BridgeOpen(voidpf pOpaque, const void* pName, int iMode)
{
    const lcStringAlloc sName(static_cast<const char*>(pName));
    return Host(pOpaque)->Open(sName, (iMode & k_CREATE_FLAG) != 0 ? 2 : 1);
}

uLong BridgeRead(voidpf pOpaque, voidpf pStream, void* pBuffer, uLong uSize)
{
    return static_cast<uLong>(Host(pOpaque)->Read(pBuffer, uSize, Stream(pStream)));
}

uLong BridgeWrite(voidpf pOpaque, voidpf pStream, const void* pBuffer, uLong uSize)
{
    return static_cast<uLong>(Host(pOpaque)->Write(pBuffer, uSize, Stream(pStream)));
}

ZPOS64_T BridgeTell(voidpf pOpaque, voidpf pStream)
{
    return static_cast<uint32_t>(Host(pOpaque)->Tell(Stream(pStream)));
}

// The reader expects 0 for success and nonzero for failure, the reverse of the host's bool;
// BridgeClose turns its result round for the same reason.
long BridgeSeek(voidpf pOpaque, voidpf pStream, ZPOS64_T uOffset, int iOrigin)
{
    return Host(pOpaque)->Seek(Stream(pStream), static_cast<int64_t>(uOffset), iOrigin) ? 0 : -1;
}

int BridgeClose(voidpf pOpaque, voidpf pStream)
{
    return Host(pOpaque)->Close(Stream(pStream)) ? 0 : 1;
}

int BridgeError(voidpf pOpaque, voidpf pStream)
{
    return Host(pOpaque)->Error(Stream(pStream));
}

unzFile Reader(void* pDescriptor)
{
    return static_cast<unzFile>(pDescriptor);
}

lcStringAlloc WorkingDirectory()
{
    // The whole working directory, however long.
    std::string sPath(256, '\0');
    DWORD dwLength = GetCurrentDirectoryA(static_cast<DWORD>(sPath.size()), sPath.data());
    // GetCurrentDirectoryA returns the length without the terminator when the path fits, but the
    // needed size including it when it does not. A path of 300 characters gives 301 here, so the
    // second call gets 302 bytes and returns 300.
    if (dwLength >= sPath.size())
    {
        sPath.assign(dwLength + 1, '\0');
        dwLength = GetCurrentDirectoryA(static_cast<DWORD>(sPath.size()), sPath.data());
    }
    // A failed call returns 0, and a path that grew between the two calls returns a size beyond
    // the buffer; both end as an empty string instead of a truncated path.
    sPath.resize(dwLength < sPath.size() ? dwLength : 0);
    lcStringAlloc sResult;
    sResult.AssignText(sPath.c_str());
    sResult.ReplaceChar('\\', '/');
    return sResult;
}
} // namespace

struct lzFileSystemZip::sBridge
{
    zlib_filefunc64_def m_sFunctions;
};

lzFileHandleZip::lzFileHandleZip(int32_t iFileSystem, const lcStringAlloc& rName, uint64_t uSize)
    : lcFileHandle(iFileSystem, rName, nullptr), m_uSize(uSize)
{
}

lzFileSystemZip::lzFileSystemZip()
{
    m_sName.AssignText("ZIP");
}

// The archive is closed before the host is deleted, because unzClose still goes through
// BridgeClose to close the archive's stream on the host.
lzFileSystemZip::~lzFileSystemZip()
{
    if (m_ZipFileDescriptor != nullptr)
    {
        if (m_bEntryOpen)
        {
            unzCloseCurrentFile(Reader(m_ZipFileDescriptor));
        }
        unzClose(Reader(m_ZipFileDescriptor));
        m_ZipFileDescriptor = nullptr;
    }
    LC_FREE(m_pSkipBuffer);
    if (m_bOwnsHost)
    {
        LC_DELETE(m_pHost);
    }
    LC_DELETE(m_pCatalog);
    LC_DELETE(m_pBridge);
}

// Fills the callback table, opens the archive for reading and registers with the file manager as
// the last step, so a failed open leaves the object unregistered and MountDataArchive can delete
// it. A second archive on the same object is refused. pHost must outlive the open archive, since
// reads go through it.
bool lzFileSystemZip::OpenArchive(const lcStringAlloc& rName, lcFileSystem* pHost)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor == NULL, "a zip file was already opened");
    if (m_ZipFileDescriptor != nullptr)
    {
        return false;
    }
    if (m_pBridge == nullptr)
    {
        m_pBridge = LC_NEW(sBridge)();
    }
    zlib_filefunc64_def& rFunctions = m_pBridge->m_sFunctions;
    rFunctions.zopen64_file = BridgeOpen;
    rFunctions.zread_file = BridgeRead;
    rFunctions.zwrite_file = BridgeWrite;
    rFunctions.ztell64_file = BridgeTell;
    rFunctions.zseek64_file = BridgeSeek;
    rFunctions.zclose_file = BridgeClose;
    rFunctions.zerror_file = BridgeError;
    rFunctions.opaque = pHost;
    m_Mode = lcStream::E_IO_MODE_READ;
    lcStringAlloc sName(rName);
    sName.ToNarrow();
    m_ZipFileDescriptor = unzOpen2_64(sName.GetText(), &rFunctions);
    m_bOwnsHost = false;
    if (m_ZipFileDescriptor == nullptr)
    {
        m_Mode = 0;
        return false;
    }
    m_sArchiveName = sName;
    m_sArchiveName.MakeOwned();
    m_pHost = pHost;
    g_pFileManager->Register(this);
    return true;
}

// The returned count can be lower than the archive's own entry count: of equal upper-cased names
// the first stays, and a directory that ends early leaves the entries read so far. It is also 0
// when the archive's global info cannot be read.
uint32_t lzFileSystemZip::BuildCatalog()
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor, "Zip file must be opened before getting catalog");
    unz_global_info64 sInfo;
    const int iError = m_ZipFileDescriptor != nullptr
                           ? unzGetGlobalInfo64(Reader(m_ZipFileDescriptor), &sInfo)
                           : UNZ_PARAMERROR;
    if (iError != UNZ_OK)
    {
        LC_ERROR("BuildCatalog : Error %d using unzGetGlobalInfo", iError);
        return 0;
    }
    if (m_pCatalog == nullptr)
    {
        m_pCatalog = LC_NEW(lzCatalogZip)();
    }
    m_pCatalog->BuildCatalog(m_ZipFileDescriptor, sInfo.number_entry);
    return m_pCatalog->GetSize();
}

// Moves the reader to the entry through the catalog, takes the size from its header and starts
// decoding at its first byte. The caller closes the entry that was open before, and sets
// m_pCurrentHandle and the handle's position itself.
uint64_t lzFileSystemZip::OpenEntry(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_pCatalog);
    if (m_pCatalog == nullptr || !m_pCatalog->FileExist(rName))
    {
        LC_ERROR("file %s not found in the zipfile", rName.GetText());
        return 0;
    }
    unzFile pReader = Reader(m_ZipFileDescriptor);
    unz_file_info64 sInfo;
    char aName[256];
    int iError = m_pCatalog->GoToEntry(pReader, rName) ? UNZ_OK : UNZ_PARAMERROR;
    if (iError == UNZ_OK)
    {
        iError = unzGetCurrentFileInfo64(pReader, &sInfo, aName, sizeof(aName), nullptr, 0,
                                         nullptr, 0);
    }
    if (iError != UNZ_OK)
    {
        LC_ERROR("Open : Error %d using unzGetCurrentFileInfo", iError);
        return 0;
    }
    iError = unzOpenCurrentFile(pReader);
    if (iError != UNZ_OK)
    {
        LC_ERROR("Open : Error %d using unzOpenCurrentFile", iError);
        return 0;
    }
    m_bEntryOpen = true;
    return sInfo.uncompressed_size;
}

bool lzFileSystemZip::CloseCurrentEntry(const char* pMessage)
{
    // After the current handle was closed no entry is open: closing again would fail.
    if (!m_bEntryOpen)
    {
        return true;
    }
    // Cleared before the call so that a failed close is not tried again. The reader also reports
    // an error here when a fully read entry does not match its CRC.
    m_bEntryOpen = false;
    if (unzCloseCurrentFile(Reader(m_ZipFileDescriptor)) != UNZ_OK)
    {
        LC_ERROR("%s", pMessage);
        return false;
    }
    return true;
}

// Opening takes the reader away from the handle that was current: its entry is closed, but the
// handle stays valid and gets its entry back through ActivateHandle on its next Read. The new
// handle starts at position 0 and lives until Close deletes it.
lcFileHandle* lzFileSystemZip::Open(const lcStringAlloc& rName, int32_t iMode)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor);
    if (iMode == 2 || m_ZipFileDescriptor == nullptr)
    {
        return nullptr;
    }
    if (m_pCurrentHandle != nullptr)
    {
        LC_ASSERT(_GetCurrentHandle()->IsOpen() == true);
        CloseCurrentEntry("Close : error in closing current file in zipfile");
        m_pCurrentHandle = nullptr;
    }
    const char* _szFilename = rName.GetText();
    LC_ASSERT(m_pCatalog->FileExist(rName), "%s not in zip ???", _szFilename);
    const uint64_t TotalUncompressedSized = OpenEntry(rName);
    LC_ASSERT(TotalUncompressedSized > 0);
    const int32_t iSlot = FindFreeSlot();
    if (iSlot < 0)
    {
        LC_ERROR("Too much files already opened on FS %s", m_sName.GetText());
        return nullptr;
    }
    lzFileHandleZip* pHandle = LC_NEW(lzFileHandleZip)(m_iIndex, rName, TotalUncompressedSized);
    StoreHandle(iSlot, pHandle);
    m_pCurrentHandle = pHandle;
    return pHandle;
}

bool lzFileSystemZip::ActivateHandle(lzFileHandleZip* pHandle)
{
    lcAutoLock tLock(m_pLock);
    if (m_pCurrentHandle != nullptr)
    {
        LC_ASSERT(_GetCurrentHandle()->IsOpen() == true);
        CloseCurrentEntry("Close : error in closing file in zipfile");
        m_pCurrentHandle = nullptr;
    }
    const bool bResult = OpenEntry(pHandle->m_sName) != 0;
    LC_ASSERT(bResult);
    // The handle becomes current before Seek runs, so Seek takes its forward path and the Read
    // calls inside it do not come back here. With a saved position of 5000 the position restarts
    // at 0 and 5000 bytes are decoded and dropped.
    m_pCurrentHandle = pHandle;
    const uint64_t uSaved = pHandle->m_uPosition;
    pHandle->m_uPosition = 0;
    if (uSaved > 0)
    {
        Seek(pHandle, static_cast<int64_t>(uSaved), 0);
    }
    return true;
}

// A handle that is not current has no open entry in the reader, so closing it just deletes the
// handle and leaves the current entry undisturbed.
bool lzFileSystemZip::Close(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor);
    bool bResult = true;
    if (pHandle == m_pCurrentHandle)
    {
        bResult = CloseCurrentEntry("Close : error in closing current file in zipfile");
        m_pCurrentHandle = nullptr;
    }
    pHandle->MarkClosed();
    DeleteHandle(pHandle);
    return bResult;
}

// Returns the bytes delivered, which can be fewer than asked near the end of the entry; 0 means
// its end or an error. Advancing the position by that same number keeps Tell, Eof and relative
// seeks in step with the decoder.
uint64_t lzFileSystemZip::Read(void* pDestination, uint64_t uBytes, lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor && (m_Mode == lcStream::E_IO_MODE_READ),
              "Zip File wasn't opened for reading");
    if (uBytes == 0)
    {
        LC_TRACE("Performance warning : don't read 0 byte on zip file");
        return 0;
    }
    lzFileHandleZip* pZip = static_cast<lzFileHandleZip*>(pHandle);
    if (pZip != m_pCurrentHandle)
    {
        ActivateHandle(pZip);
    }
    const int iRead = unzReadCurrentFile(Reader(m_ZipFileDescriptor), pDestination,
                                         static_cast<uint32_t>(uBytes));
    if (iRead < 0)
    {
        LC_ERROR("Read : Error %d using unzReadCurrentFile", iRead);
        return 0;
    }
    pZip->m_uPosition += static_cast<uint64_t>(iRead);
    return static_cast<uint64_t>(iRead);
}

uint64_t lzFileSystemZip::Write(const void*, uint64_t, lcFileHandle*)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor && (m_Mode == lcStream::E_IO_MODE_WRITE),
              "File in zip wasn't opened for reading");
    return 0; // nothing writes into the archive
}

uint64_t lzFileSystemZip::Tell(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor);
    return static_cast<lzFileHandleZip*>(pHandle)->m_uPosition;
}

uint64_t lzFileSystemZip::GetSize(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor);
    return static_cast<lzFileHandleZip*>(pHandle)->GetSize();
}

// Moves forward by decoding into the scratch buffer, as compressed data cannot be entered in the
// middle: 20,000 bytes go as 8192, 8192 and 3616. Seek must have allocated the buffer and made
// pHandle current. A short read ends the skip with false.
bool lzFileSystemZip::SkipForward(lzFileHandleZip* pHandle, uint64_t uBytes)
{
    while (uBytes > 0)
    {
        const uint64_t uStep = uBytes < k_SKIP_BYTES ? uBytes : k_SKIP_BYTES;
        if (Read(m_pSkipBuffer, uStep, pHandle) != uStep)
        {
            return false;
        }
        uBytes -= uStep;
    }
    return true;
}

// Refuses a target outside the entry, then takes the shortest way: forward on the open entry
// continues decoding, while backward or on another handle restarts at byte 0. From position 100, a
// seek to 150 skips 50 bytes; a seek to 60 reopens the entry and skips 60.
bool lzFileSystemZip::Seek(lcFileHandle* pHandle, int64_t iOffset, int32_t iOrigin)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor && (m_Mode == lcStream::E_IO_MODE_READ),
              "File in zip wasn't opened for reading");
    lzFileHandleZip* pZip = static_cast<lzFileHandleZip*>(pHandle);
    const int64_t iCurrent = static_cast<int64_t>(pZip->m_uPosition);
    const int64_t iSize = static_cast<int64_t>(pZip->m_uSize);
    int64_t iTarget = 0;
    switch (iOrigin)
    {
    case 0:
        iTarget = iOffset;
        break;
    case 1: // sums wrap instead of overflowing; the bounds test below rejects the result
        iTarget = static_cast<int64_t>(pZip->m_uPosition + static_cast<uint64_t>(iOffset));
        break;
    case 2:
        iTarget = static_cast<int64_t>(pZip->m_uSize + static_cast<uint64_t>(iOffset));
        break;
    default:
        LC_ERROR("Unknown seek mode %d", iOrigin);
        return false;
    }
    if (iTarget < 0 || iTarget > iSize)
    {
        LC_ERROR("Seek is going outside boundaries of file");
        return false;
    }
    const int64_t iDelta = iTarget - iCurrent;
    // Tested before the reader is touched, so a seek to the present position does not reopen the
    // entry of a handle that is not current; its next Read does.
    if (iDelta == 0)
    {
        return true;
    }
    if (m_pSkipBuffer == nullptr)
    {
        m_pSkipBuffer = static_cast<uint8_t*>(LC_ALLOC(k_SKIP_BYTES));
        if (m_pSkipBuffer == nullptr)
        {
            return false;
        }
    }
    const bool bCurrent = pZip == m_pCurrentHandle;
    if ((iDelta < 0 || !bCurrent) &&
        !CloseCurrentEntry("Open : Error -102 using unzGetCurrentFileInfo"))
    {
        return false;
    }
    // Valid for a forward move on the open entry. Both branches below replace it with the distance
    // from the entry's start, so a negative delta is not used as a length.
    uint64_t uSkip = static_cast<uint64_t>(iDelta);
    if (!bCurrent)
    {
        const uint64_t s = OpenEntry(pZip->m_sName);
        LC_ASSERT(s == pZip->GetSize());
        m_pCurrentHandle = pZip;
        pZip->m_uPosition = 0;
        uSkip = static_cast<uint64_t>(iTarget);
    }
    else if (iDelta < 0)
    {
        // Closing the entry leaves the reader positioned on it, so it can be opened again without
        // a catalog lookup.
        const int iError = unzOpenCurrentFile(Reader(m_ZipFileDescriptor));
        if (iError != UNZ_OK)
        {
            LC_ERROR("Open : Error %d using unzOpenCurrentFile", iError);
            return false;
        }
        m_bEntryOpen = true;
        pZip->m_uPosition = 0;
        uSkip = static_cast<uint64_t>(iTarget);
    }
    if (!SkipForward(pZip, uSkip))
    {
        return false;
    }
    pZip->m_uPosition = static_cast<uint64_t>(iTarget);
    return true;
}

int32_t lzFileSystemZip::Error(lcFileHandle*)
{
    lcAutoLock tLock(m_pLock);
    LC_ERROR("Attempting to ferror the zip file %s", m_sArchiveName.GetText());
    return 0;
}

// The current handle's name is compared first, which spares the catalog lookup for the file being
// read.
bool lzFileSystemZip::FileExists(const lcStringAlloc& rName)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor);
    if (m_pCurrentHandle != nullptr && m_pCurrentHandle->m_sName.EqualsNoCase(rName))
    {
        return true;
    }
    LC_ASSERT(m_pCatalog);
    return m_pCatalog != nullptr && m_pCatalog->FileExist(rName);
}

bool lzFileSystemZip::Eof(lcFileHandle* pHandle)
{
    lcAutoLock tLock(m_pLock);
    LC_ASSERT(m_ZipFileDescriptor && (m_Mode == lcStream::E_IO_MODE_READ),
              "File in zip wasn't opened for reading");
    return Tell(pHandle) == GetSize(pHandle);
}

// The root is set before the lookup, because the archive name, "DATA." plus the file system's own
// name, is relative to it. After success the new file system stays registered with the file
// manager; after a failed open it was not registered and is deleted here.
bool MountDataArchive(const lcStringAlloc& rFolder)
{
    lcFileSystem* pDisk = g_pFileManager->GetFileSystemByName(lcStringAlloc("ANSI"));
    if (pDisk == nullptr)
    {
        return false;
    }
    lcStringAlloc sRoot = WorkingDirectory();
    sRoot.AppendText("/");
    lcStringAlloc sFolder(rFolder);
    sFolder.ToNarrow();
    sRoot.Append(sFolder);
    pDisk->SetRoot(sRoot);

    lcStringAlloc sArchive;
    sArchive.AssignText("DATA.");
    lzFileSystemZip* pZip = LC_NEW(lzFileSystemZip)();
    sArchive.Append(pZip->GetName());
    const bool bBinFileFound = pDisk->FileExists(sArchive);
    LC_ASSERT(bBinFileFound, "%s file not found (will retry once after this message)",
              sArchive.GetText());
    // The system's reader library allocates its decoding state from the C heap: it has no
    // allocation hooks to point at lcMemExternAlloc and lcMemExternFree.
    if (pZip->OpenArchive(sArchive, pDisk))
    {
        pZip->BuildCatalog();
        return true;
    }
    LC_REPORT(E_ERRORCHANNEL_ERROR, -2, "Cannot load file %s", sArchive.GetText());
    LC_DELETE(pZip);
    return false;
}
