#pragma once
#include <cstdint>

#include "lcstream.h"
#include "lcstring.h"

// A read of one graphics file through another stream. It keeps why the read failed, so the
// file's loader gives one report naming the file and the fault: a short read notes where the
// file ends, and the record routines add their checks (lgRefuse) from the innermost outward.
class lgRecordStream : public lcStream
{
public:
    explicit lgRecordStream(lcStream& rSource);
    ~lgRecordStream() override;
    lgRecordStream(const lgRecordStream&) = delete;
    lgRecordStream& operator=(const lgRecordStream&) = delete;

    void Close() override;
    uint32_t Read(void* pDestination, uint32_t uBytes) override;
    uint32_t Write(const void* pSource, uint32_t uBytes) override;
    uint32_t Size() override;
    int32_t Tell() override;
    bool Seek(int32_t iOffset, int32_t iOrigin) override;

    void AddRefusal(const char* pText);
    // "file cut short" when nothing else was noted.
    const char* GetRefusal() const;
    // One error report "<kind> file <name> refused: <why>".
    void ReportRefusal(const char* pKind, const char* pFileName) const;

private:
    lcStream& m_rSource;
    lcStringAlloc m_sRefusal;
};
