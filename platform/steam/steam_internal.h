#pragma once
// Shared by the stand-in's sources only.
#include <cstddef>
#include <string>

// Queues a callback payload for the next SteamAPI_RunCallbacks.
void SteamQueueCallback(int iCallback, const void* pData, size_t uSize);
// Drops what the user statistics hold (at init and shutdown).
void SteamResetUserStats();
// "<XDG data home>/Nimbrost/Quorvel/Save/"; empty when no home is known.
std::string SteamUserFolder();
// Writes the bytes to sPath + ".tmp", flushes them to the disk and moves them over sPath,
// flushing the folder: a crash or a full disk keeps the previous file and leaves no temporary.
bool SteamReplaceFile(const std::string& sPath, const void* pData, size_t uSize);
