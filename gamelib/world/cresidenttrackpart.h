#pragma once

#include "cresidentgenerictrackpart.h" // cResidentGenericTrackPart, the base

struct sOrderTrackPartCreate;

// An ordinary track part: the world calls the generic Init, then MarkInit.
class cResidentTrackPart : public cResidentGenericTrackPart
{
public:
    ~cResidentTrackPart() override; // "close before destroy"
    void MarkInit() { m_bInit = true; }
    // The generic Init from creation order 18, then MarkInit; an initialised part closes first.
    void Init(cWorldControllers* pWorldControllers, const sOrderTrackPartCreate& rOrder);
    void Close() override;
    void ProcessOrder(const sOrder* pOrder) override;

private:
    bool m_bInit = false;
};
