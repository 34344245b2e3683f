#pragma once

// Abstract game-pad manager; the Windows layer derives its own. The creator publishes it in
// g_pPadManager and the application owns it.
class lcPadManager
{
public:
    virtual ~lcPadManager();    // clears g_pPadManager
    virtual void Release() = 0; // called when the application shuts down
    virtual bool IsReady() = 0;
};

extern lcPadManager* g_pPadManager;
