/*
 * Passes stream calls through to the source while collecting in m_sRefusal the reasons a read
 * failed. A short read is noted only if the text is still empty, whereas AddRefusal appends, so
 * the first fault stays in front. The source is held by reference and must outlive this object.
 */
#include "lgrecordstream.h"

#include "lcglobals.h"

lgRecordStream::lgRecordStream(lcStream& rSource) : m_rSource(rSource)
{
    // lgIsReading looks at this copy, so it answers here as it would for the source.
    m_eMode = rSource.m_eMode;
}

lgRecordStream::~lgRecordStream() = default;

void lgRecordStream::Close()
{
    m_rSource.Close();
}

uint32_t lgRecordStream::Read(void* pDestination, uint32_t uBytes)
{
    // Taken before the read moves the position, so the report names where the read began.
    const int32_t iAt = m_rSource.Tell();
    const uint32_t uRead = m_rSource.Read(pDestination, uBytes);
    if (uRead != uBytes && m_sRefusal.GetLength() == 0)
        m_sRefusal.Format("file cut short: %u bytes wanted at byte %d, %u there", uBytes, iAt,
                          uRead);
    return uRead;
}

uint32_t lgRecordStream::Write(const void* pSource, uint32_t uBytes)
{
    return m_rSource.Write(pSource, uBytes);
}

uint32_t lgRecordStream::Size()
{
    return m_rSource.Size();
}

int32_t lgRecordStream::Tell()
{
    return m_rSource.Tell();
}

bool lgRecordStream::Seek(int32_t iOffset, int32_t iOrigin)
{
    return m_rSource.Seek(iOffset, iOrigin);
}

void lgRecordStream::AddRefusal(const char* pText)
{
    if (m_sRefusal.GetLength() == 0)
    {
        m_sRefusal.AssignText(pText);
        return;
    }
    m_sRefusal.AppendText("; ");
    m_sRefusal.AppendText(pText);
}

const char* lgRecordStream::GetRefusal() const
{
    return m_sRefusal.GetLength() > 0 ? m_sRefusal.GetText() : "file cut short";
}

void lgRecordStream::ReportRefusal(const char* pKind, const char* pFileName) const
{
    LC_ERROR("%s file %s refused: %s", pKind, pFileName, GetRefusal());
}
