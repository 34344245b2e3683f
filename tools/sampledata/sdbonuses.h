#pragma once
#include <cstdint>
#include <string>
#include <vector>

class sdModel;

// The models of the car bonuses and of the pick-ups, each a shape a player tells apart at a
// glance: a crate with a question mark, a rocket, an oil drum, a traffic cone, a shield dome and
// so on. Sizes in metres, y up, the front along +z.
namespace sdBonuses
{
// The bonus crate of the levels, fSize on a side, floating fLift above the ground.
void Crate(sdModel& m, float fSize, float fLift);
// The mesh a car carries for a bonus type (the type's section name in CarBonus.ini, "Rocket" to
// "Flash"), at fScale: 1 loaded, smaller once used.
void Mount(sdModel& m, const std::string& sType, float fScale);
// A flying rocket of the length given, its nose along +z.
void Rocket(sdModel& m, float fLength);
// The marker on an EMP's target: a red ring and cross-hairs.
void Target(sdModel& m);
// The burst of ice where a freeze bonus hits.
void Impact(sdModel& m);
// The pick-ups of the challenge modes: a treasure chest, a wrapped candy, the battle marker's
// flag on its pole, and the arrow over the chased car.
void Treasure(sdModel& m);
void Candy(sdModel& m);
void Flag(sdModel& m);
void Indicator(sdModel& m);
// The pictures these models name ("bonus_crate.png"); false for another name.
bool Texture(const std::string& sName, uint32_t& rSize, std::vector<uint8_t>& rRgba);
} // namespace sdBonuses
