#pragma once
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

// Road graphs (".gra") of the sample levels, written through the game's road-graph writers.
namespace sdRoadGraphs
{
bool Handles(const std::string& sKind); // "roadgraph", "ghost"
// "roadgraph <layout>": the road of the level object file "<layout>.ini": from its start (a
// Start or StartFinish object, else the level's first start position) through its checkpoints
// in file order to its end (Finish, FinishArea, Hole or JumpTarget; else 120 units ahead),
// nodes at most 20 units apart. The road begins with one link from behind the start grid (the
// level's start places) to the start, so that every car starts on the road. A lap (StartFinish,
// or a finish near the start) ends beside its start, where the computer drivers' road wraps to
// that first link. False with a message.
bool Generate(const std::string& sKind, std::istream& rArguments, std::vector<uint8_t>& rBytes,
              std::string& rError);
// "ghost <layout> <seconds>": a ghost file (".ght") of one car that drives the same road from
// the level's first start place to its end in the given seconds at an even pace, its place set
// every fourth simulation step; the seconds are the file's best time.
// The same from the level files of a folder ("<folder><layout>.ini", ".dam"); the race tests
// and benchmarks read the sample levels' road graphs through it.
bool Write(const std::string& sLevelsFolder, const std::string& sLayout,
           std::vector<uint8_t>& rBytes, std::string& rError);
// The points the road of "<folder><layout>.ini" passes in driving order (x, y, z each), from
// behind the start grid to its end, as the road graph runs; false when the layout is missing.
bool RoutePoints(const std::string& sLevelsFolder, const std::string& sLayout,
                 std::vector<float>& rXyz);
// The level's start places (x, y, z each) as the player manager computes them from
// "<folder><layout>.dam" and, where the cars start at its start checkpoint, ".ini"; empty
// without a definition.
void GridPlaces(const std::string& sLevelsFolder, const std::string& sLayout, std::vector<float>& rXyz);
bool WriteGhost(const std::string& sLevelsFolder, const std::string& sLayout, double dSeconds,
                std::vector<uint8_t>& rBytes, std::string& rError);
} // namespace sdRoadGraphs
