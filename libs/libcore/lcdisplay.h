#pragma once

// Base of the display settings object that the Windows layer attaches to the application.
class lcDisplay
{
public:
    virtual ~lcDisplay();
};
