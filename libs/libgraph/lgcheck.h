#pragma once

#include <cstdint>

#include "lcglobals.h" // lcReportAssert

// Checks of the graphics library whose failed expression is the check's own text, written the
// way the files' authors know it, rather than the C++ condition that tests it. LG_CHECK reports on
// the assertion channel, LG_CHECK_ERROR on the error channel; both take an optional printf
// message ("No comment" when none), evaluate cond once and switch their site off on a disable
// answer.
// An error-channel report with a failed expression; "No comment" without a message.
void lgReportError(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression);
void lgReportError(bool* pSiteFlag, const char* pFile, int32_t iLine, const char* pExpression,
                   const char* pFormat, ...) __attribute__((format(printf, 5, 6)));

#define LG_CHECK(cond, pExpression, ...)                                                           \
    do                                                                                             \
    {                                                                                              \
        static bool s_bLgSiteEnabled = true;                                                       \
        if (!(cond) && s_bLgSiteEnabled)                                                           \
            lcReportAssert(&s_bLgSiteEnabled, __FILE__, __LINE__,                                  \
                           pExpression __VA_OPT__(, ) __VA_ARGS__);                                \
    } while (0)

#define LG_CHECK_ERROR(cond, pExpression, ...)                                                     \
    do                                                                                             \
    {                                                                                              \
        static bool s_bLgSiteEnabled = true;                                                       \
        if (!(cond) && s_bLgSiteEnabled)                                                           \
            lgReportError(&s_bLgSiteEnabled, __FILE__, __LINE__,                                   \
                          pExpression __VA_OPT__(, ) __VA_ARGS__);                                 \
    } while (0)
