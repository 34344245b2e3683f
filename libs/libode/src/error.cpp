#include "memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "lcglobals.h"
#include <windows.h>

void dDebug(int num, const char* msg, ...)
{
    char title[100];
    lcSnprintf(title, sizeof(title), "ODE INTERNAL ERROR %d", num);
    char text[1000];
    va_list ap;
    va_start(ap, msg);
    vsnprintf(text, sizeof(text), msg, ap);
    va_end(ap);
    text[sizeof(text) - 1] = 0;
    MessageBoxA(nullptr, text, title, MB_OK | MB_ICONERROR);
    // A broken invariant of the library: end at once, cleaning nothing up.
    std::_Exit(3);
}

// The library's one writer to the standard error stream.
void dMessage(int num, const char* msg, ...)
{
    fflush(stderr);
    fflush(stdout);
    if (num)
        fprintf(stderr, "\n%s %d: ", "ODE Message", num);
    else
        fprintf(stderr, "\n%s: ", "ODE Message");
    va_list ap;
    va_start(ap, msg);
    vfprintf(stderr, msg, ap);
    va_end(ap);
    fprintf(stderr, "\n");
    fflush(stderr);
}
