/*
 * Assembles an INI text line by line and hands it over whole to a file, a caller's stream or the
 * Steam remote storage. Open starts an in-memory stream, the Write methods format one line into
 * m_sLine and append it through WriteLine, and one of the three saves ends the text. m_pText is
 * the state they share: while it is null, writing does nothing and saving returns false. A save
 * frees the text whether or not it succeeded, so a second try needs a new Open and the lines
 * again.
 */
#include "lciniwriter.h"

#include <windows.h>
#include <steam_api.h>

#include "lcfilemanager.h"
#include "lcfilesystem.h"
#include "lcglobals.h"
#include "lcmemorymanager.h"
#include "lcstreammem.h"
#include "p3d.h"

namespace
{
constexpr uint32_t k_INITIAL_TEXT = 2048;
} // namespace

// A text still open is saved here and the result is dropped; call Save directly to learn of a
// failure.
lcIniWriter::~lcIniWriter()
{
    if (m_pText != nullptr)
    {
        Save();
    }
}

void lcIniWriter::Open(const lcStringAlloc& rPath)
{
    // Text left from an earlier Open is discarded, not saved, so save before opening again.
    CloseText();
    m_pText = LC_NEW(lcStreamMem)();
    if (m_pText != nullptr)
    {
        m_pText->Open(k_INITIAL_TEXT, 0, true);
        m_pText->m_eMode = lcStream::E_IO_MODE_WRITE;
    }
    m_sPath = rPath;
}

void lcIniWriter::CloseText()
{
    LC_DELETE(m_pText);
}

void lcIniWriter::WriteLine()
{
    if (m_pText != nullptr)
    {
        m_pText->Write(m_sLine.GetText(), m_sLine.GetLength());
    }
}

void lcIniWriter::WriteSection(const char* pName)
{
    // The leading CR LF makes the empty line before a section, the first section included.
    m_sLine.Format("\r\n[%s]\r\n", pName);
    WriteLine();
}

void lcIniWriter::WriteInt(const char* pKey, int32_t iValue)
{
    m_sLine.Format("%s = %d\r\n", pKey, iValue);
    WriteLine();
}

void lcIniWriter::WriteFloat(const char* pKey, float fValue)
{
    m_sLine.Format("%s = %f\r\n", pKey, static_cast<double>(fValue));
    WriteLine();
}

void lcIniWriter::WriteVector3(const char* pKey, const P3d& rValue)
{
    m_sLine.Format("%s = %f,%f,%f\r\n", pKey, static_cast<double>(rValue.x),
                   static_cast<double>(rValue.y), static_cast<double>(rValue.z));
    WriteLine();
}

void lcIniWriter::WriteVector2(const char* pKey, float fX, float fY)
{
    m_sLine.Format("%s = %f,%f\r\n", pKey, static_cast<double>(fX), static_cast<double>(fY));
    WriteLine();
}

void lcIniWriter::WriteInt4(const char* pKey, const int32_t* pValues)
{
    m_sLine.Format("%s = %d,%d,%d,%d\r\n", pKey, pValues[0], pValues[1], pValues[2], pValues[3]);
    WriteLine();
}

void lcIniWriter::WriteString(const char* pKey, const char* pText)
{
    // A null text becomes an empty pair of quotes.
    m_sLine.Format("%s = \"%s\"\r\n", pKey, pText != nullptr ? pText : "");
    WriteLine();
}

void lcIniWriter::WriteString(const char* pKey, const lcStringAlloc& rText)
{
    // Converts a copy, as ToNarrow changes the string it is called on.
    lcStringAlloc sNarrow(rText);
    sNarrow.ToNarrow();
    WriteString(pKey, sNarrow.GetText());
}

bool lcIniWriter::Save()
{
    if (m_pText == nullptr)
    {
        return false;
    }
    m_pText->Write("\r\n", 2);
    // Read after the closing line end is written, so that the length covers it.
    const auto uLength = static_cast<uint32_t>(m_pText->Tell());
    const bool bSaved = ReplaceFile(m_pText->GetBuffer(), uLength);
    // The buffer belongs to m_pText, so it can be freed only once ReplaceFile has returned.
    CloseText();
    return bSaved;
}

bool lcIniWriter::SaveTo(lcStream& rStream)
{
    if (m_pText == nullptr)
    {
        return false;
    }
    m_pText->Write("\r\n", 2);
    const auto uLength = static_cast<uint32_t>(m_pText->Tell());
    const bool bWritten = rStream.Write(m_pText->GetBuffer(), uLength) == uLength;
    CloseText();
    return bWritten;
}

bool lcIniWriter::ReplaceFile(const void* pText, uint32_t uLength)
{
    lcFileSystem* pSystem = g_pFileManager != nullptr ? g_pFileManager->GetWriteFileSystem() : nullptr;
    if (pSystem == nullptr && g_pFileManager != nullptr)
    {
        // File system 0 stands in when there is no write file system; with neither, the outcome
        // counts as a file that can't be opened.
        pSystem = g_pFileManager->GetFileSystem(0);
    }
    const lcFileSystem::E_REPLACE eResult = pSystem != nullptr
                                                 ? pSystem->ReplaceFile(m_sPath, pText, uLength)
                                                 : lcFileSystem::E_REPLACE_NOT_OPENED;
    if (eResult == lcFileSystem::E_REPLACE_NOT_OPENED)
    {
        LC_ERROR("Can't open file %s for writing", m_sPath.GetText());
    }
    else if (eResult == lcFileSystem::E_REPLACE_FAILED)
    {
        LC_ERROR("Can't write file %s", m_sPath.GetText());
    }
    return eResult == lcFileSystem::E_REPLACE_DONE;
}

bool lcIniWriter::SaveRemote(const lcStringAlloc& rName)
{
    if (m_pText == nullptr)
    {
        return false;
    }
    m_pText->Write("\r\n", 2);
    const auto uLength = static_cast<int32>(m_pText->Tell());
    lcStringAlloc sName(rName);
    sName.ToNarrow();
    ISteamRemoteStorage* pStorage = SteamRemoteStorage();
    const bool bStored =
        pStorage != nullptr && pStorage->FileWrite(sName.GetText(), m_pText->GetBuffer(), uLength);
    CloseText();
    return bStored;
}
