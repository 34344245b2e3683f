/*
 * Forwards error-channel reports to lcReportAt, with either a fixed message or one formatted here
 * first.
 */
#include "lgcheck.h"

#include <cstdarg>
#include <cstdio>

void lgReportError(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression)
{
    lcReportAt(E_ERRORCHANNEL_ERROR, 0, pSiteFlag, pFile, iLine, pExpression, "No comment");
}

void lgReportError(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression,
                   const char* pFormat, ...)
{
    char aText[512];
    va_list args;
    va_start(args, pFormat);
    // A longer message is cut to 511 characters and the closing zero.
    std::vsnprintf(aText, sizeof(aText), pFormat, args);
    va_end(args);
    // Passed through "%s" so that a percent sign in the finished text is not read as a format
    // again.
    lcReportAt(E_ERRORCHANNEL_ERROR, 0, pSiteFlag, pFile, iLine, pExpression, "%s", aText);
}
