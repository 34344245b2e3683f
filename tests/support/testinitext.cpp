/*
 * Copies INI text into a memory stream and passes it to the global INI manager.
 */
#include "testinitext.h"

#include <cstring>

#include "lcini.h"
#include "lcinimanager.h"
#include "lcstreammem.h"

lcIni* ParseIniText(const std::string& sBytes)
{
    lcStreamMem tStream;
    tStream.Open(static_cast<uint32_t>(sBytes.size()), 0, false);
    if (!sBytes.empty())
    {
        std::memcpy(tStream.GetBuffer(), sBytes.data(), sBytes.size());
    }
    // The buffer was filled directly, so the stream is switched to reading by hand before Load.
    tStream.m_eMode = lcStream::E_IO_MODE_READ;
    return g_pIniManager != nullptr ? g_pIniManager->Load(tStream) : nullptr;
}

lcIni* ParseIniObjectSection(const std::string& sBody)
{
    lcIni* p = ParseIniText("[Object]\r\n" + sBody);
    if (p != nullptr)
        p->FindSection("Object");
    return p;
}
