#pragma once
// Per-user folders and screenshot names. The folders end with '/' and the two subfolders
// "Nimbrost/Quorvel/", so relative names are simply appended.
#include "lcstring.h"   // lcStringAlloc, returned by value

// The saved-games folder: profiles, replays, screenshots.
lcStringAlloc GetSavedGamesFolder();
// The local application-data folder: options and settings.
lcStringAlloc GetLocalAppDataFolder();
// rName = "Save/Screenshots/YYMMDD_" + text + a three-digit (or longer) number + ".bmp",
// relative to the saved-games folder. The number starts at the count of the day's files
// with that text and steps up past any name in use, so no file is overwritten.
bool MakeScreenshotName(lcStringAlloc& rName, const lcStringAlloc& rText);
