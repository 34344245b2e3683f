#include "lcstreamfile.h"

#include <filesystem>
#include <system_error>

#include "lcglobals.h"

lcStreamFile::~lcStreamFile()
{
    Close();
}

bool lcStreamFile::Open(const lcStringAlloc& rName, int32_t iMode)
{
    Close();
    m_eMode = iMode;
    lcStringAlloc sPath(rName);
    sPath.ToNarrow();
    if (sPath.IsEmpty())
    {
        return false;
    }
    if (iMode == E_IO_MODE_READ)
    {
        m_pFile = std::fopen(sPath.GetText(), "rb");
    }
    else
    {
        const std::filesystem::path tFolder = std::filesystem::path(sPath.GetText()).parent_path();
        std::error_code tError;
        if (!tFolder.empty())
        {
            std::filesystem::create_directories(tFolder, tError);
        }
        m_pFile = std::fopen(sPath.GetText(), "wb");
    }
    if (m_pFile == nullptr)
    {
        return false;
    }
    m_sName = rName;
    return true;
}

void lcStreamFile::Close()
{
    if (m_pFile != nullptr)
    {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
}

uint32_t lcStreamFile::Read(void* pDestination, uint32_t uBytes)
{
    if (m_pFile == nullptr)
    {
        return 0;
    }
    return static_cast<uint32_t>(std::fread(pDestination, 1, uBytes, m_pFile));
}

uint32_t lcStreamFile::Write(const void* pSource, uint32_t uBytes)
{
    const uint32_t uWritten =
        m_pFile != nullptr ? static_cast<uint32_t>(std::fwrite(pSource, 1, uBytes, m_pFile)) : 0;
    if (uWritten != uBytes)
    {
        LC_ERROR("%s: size written = %d, size asked = %d", m_sName.GetText(),
                 static_cast<int32_t>(uWritten), static_cast<int32_t>(uBytes));
    }
    return uWritten;
}

uint32_t lcStreamFile::Size()
{
    if (m_pFile == nullptr)
    {
        return 0;
    }
    const long iPosition = std::ftell(m_pFile);
    std::fseek(m_pFile, 0, SEEK_END);
    const long iSize = std::ftell(m_pFile);
    std::fseek(m_pFile, iPosition, SEEK_SET);
    return iSize > 0 ? static_cast<uint32_t>(iSize) : 0;
}

int32_t lcStreamFile::Tell()
{
    return m_pFile != nullptr ? static_cast<int32_t>(std::ftell(m_pFile)) : 0;
}

bool lcStreamFile::Seek(int32_t iOffset, int32_t iOrigin)
{
    if (m_pFile == nullptr || iOrigin < 0 || iOrigin > 2)
    {
        return false;
    }
    const int aOrigins[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    return std::fseek(m_pFile, iOffset, aOrigins[iOrigin]) == 0;
}
