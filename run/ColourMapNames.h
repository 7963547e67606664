// The colour maps a run file may name for its speed, and whether one can
// colour the run's speeds: what reading a run file needs of them. The
// tables and the colouring are the scene's (ColourMaps.h).
#pragma once

#include <string>
#include <vector>

// "default", "viridis", "batlow", "shakemap".
const std::vector<std::string>& colourMapNames();
bool isColourMapName(const std::string& name);
// "default, viridis, batlow or shakemap", for messages.
std::string colourMapNameList();

// Centimetres per second in one unit of the run's speed: 100 for "m/s" or
// no unit named (the speeds are then taken to be in metres per second), 1
// for "cm/s", 0.1 for "mm/s"; 0 for any other unit, which the ShakeMap
// palette cannot place.
double centimetresPerSecond(const std::string& speedUnit);

// Why a colour map cannot colour a run's speeds ("unknown colour map
// ..."), or "" when it can.
std::string colourMapProblem(const std::string& name, const std::string& speedUnit);
