#include "lcinimanager.h"

lcIniManager* g_pIniManager = nullptr;

lcIniManager::lcIniManager() = default;

lcIniManager::~lcIniManager()
{
    if (g_pIniManager == this)
    {
        g_pIniManager = nullptr;
    }
}
