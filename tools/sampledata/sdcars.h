#pragma once
#include <string>

class sdModel;

// The sample cars' models: a shaped body of the car's own silhouette (bonnet, cabin with
// windows, lamps, bumpers) and wheels with tyres and rims.
namespace sdCars
{
// The body ("Body" node, with the "Bonus" dummy on the roof) of the car of that model name
// ("Bug", "Hunter", ...): a white car paint that the team colour paints in the game.
void Body(sdModel& rModel, const std::string& sCar);
// A wheel object: a tyre with a rim on both faces, round the x axis, centred on the origin.
void Wheel(sdModel& rModel);
} // namespace sdCars
