#pragma once
#include <string>
#include <vector>

class sdModel;

// The grounds of the party levels, each of its place and at a small car's scale: a tray on the
// bistro's table, a helipad on the roofs, the stairs' landing, a roof top, a toy store's play mat,
// a castle's courtyard, an ice canyon and a ballroom's banquet cloth. Sizes in metres, y up, on
// the universes' floor (top at height 0, 200 m square).
namespace sdArenas
{
// The arenas' names; each is the model "geometry/Arena_<name>" and its collision
// "geometry/Arena_<name>_col".
const std::vector<std::string>& Names();
// The arena's model; with bCollision only what stops the cars (walls and props, no flat marks).
// False for an unknown name.
bool Build(sdModel& m, const std::string& sName, bool bCollision);
} // namespace sdArenas
