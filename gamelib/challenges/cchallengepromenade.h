#pragma once
#include "cchallenge.h" // cChallenge, the base

// Free driving: nobody wins, nothing is scored, and every player ranks level with the others.
class cChallengePromenade : public cChallenge
{
public:
    void GetScoring(sChallengeScoring& rScoring) override; // ranking by time, respawns allowed
    bool IsAhead(uint32_t eA, uint32_t eB) override { return true; }
};
