#pragma once
#include <string>
#include <vector>

class sdModel;

// The roads laid along a level's route and the tables of the ball games, at a small car's scale.
// Sizes in metres, y up, on the universes' floor (top at height 0, 200 m square).
namespace sdRoads
{
enum E_ROADLOOK
{
    E_ROADLOOK_ROAD,    // asphalt with edge lines, kerbs at the bends, striped barriers
    E_ROADLOOK_FAIRWAY, // a mini-golf lane of felt between wooden boards
    E_ROADLOOK_MAX
};

// The layouts that get a routed road (their road model "geometry/Road_<layout>" and its
// collision "geometry/Road_<layout>_col"), each with its look.
struct sRouted
{
    const char* m_pLayout;
    E_ROADLOOK m_eLook;
};
const std::vector<sRouted>& RoutedLayouts();
// Half the lane's width of a look, in metres.
float HalfWidth(E_ROADLOOK eLook);

// Signs of three arrow heads on two posts, facing across the road from beside it at (x, z),
// their arrows along the driving direction (tx, tz).
void Chevrons(sdModel& m, float x, float z, float tx, float tz);

// The road of a level's route (the points its road graph passes, from behind the start grid
// through the gates to its end): a lane with round joins, a pad under the start grid with a mark
// in front of each place, kerbs at the bends, arrow signs beyond the sharp ones, and barriers
// beside it wherever no other stretch of the road and no grid lies, within the floor.
void Routed(sdModel& m, const std::string& sLayout, E_ROADLOOK eLook);
// The same road's collision: its barriers only (the floor carries the cars).
void RoutedBarriers(sdModel& m, const std::string& sLayout, E_ROADLOOK eLook);

// Barriers round a ring road about the origin, outside its outer kerb and inside its inner one,
// except over the box afKeepOut (x0, z0, x1, z1: the grid and the straights that join the ring).
// With bCollision a little taller and reaching under the floor.
void RingBarriers(sdModel& m, float fInner, float fOuter, const float* afKeepOut, bool bCollision);

// A pool table at car scale, fHalfX by fHalfZ of felt on the floor: cushions round it with gaps
// at the six pockets (the four corners and the middle of the long sides), dark pockets, a
// wooden frame, and the spots. With bCollision only the cushions and the frame.
void PoolTable(sdModel& m, float fHalfX, float fHalfZ, bool bCollision);

// A table football's pitch at car scale (the floor under it holds the cars): green felt from
// touchline to touchline (x = +-fHalfX) and goal line to goal line (z = +-fHalfZ) with a margin
// round it, chalk lines (halfway line, centre circle and spot, penalty and goal areas) and dark
// wooden walls round it all that keep the ball in play; bCollision: the walls alone.
void FootballPitch(sdModel& m, float fHalfX, float fHalfZ, bool bCollision);

// A bowling lane at car scale along z, drawn only: maple boards fHalfX to each side of the middle
// from z0 to z1, a dark gutter along each side, the foul line at zFoul, the aiming arrows and
// dots a little past it, and the pin deck's spots round zPins.
void BowlingLane(sdModel& m, float fHalfX, float z0, float z1, float zFoul, float zPins);
} // namespace sdRoads
