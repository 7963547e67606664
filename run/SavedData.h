// Whether a run has what a movie draws from: the mesh; the surface of the
// steps it plays; the wall of those steps; the volume of the step it
// sweeps. A run saves the whole volume at its saved steps (the speed's
// files) or some of them, and planes as file sets of their own (PlaneSet.h).
#pragma once

#include "VolumeLayout.h"

#include <string>
#include <vector>

struct PlaneSet;
struct RunDescription;

// Whether the run saved, at a saved step, the whole volume; the surface
// layer (from the volume or a surface set); the wall at x index column
// (from the volume or a section set there; of y with axis 1).
bool savesVolume(const RunDescription& run, int step);
bool savesSurface(const RunDescription& run, int step);
bool savesWall(const RunDescription& run, int step, int column, int axis = 0);

// The plane set that holds the surface (the wall at column) of a step, or
// null when none does (the volume may still).
const PlaneSet* surfaceSetOf(const RunDescription& run, int step);
const PlaneSet* wallSetOf(const RunDescription& run, int step, int column, int axis = 0);

// "x = 240 km": where a vertical plane normal to axis (0: x, 1: y) at that
// grid index stands, in the grid's kilometres.
std::string sectionPlaceText(const RunDescription& run, int axis, int index);

// What the run saves, for a message: "the volume at every step", "the
// surface and a section at x = 240 km", "the surface, and the volume of
// step 30".
std::string savedText(const RunDescription& run);

// A plane set's steps: its own, or every saved step of the run.
const std::vector<int>& planeSteps(const RunDescription& run, const PlaneSet& set);
// The names of its file-th file (one a component), as the run gives them.
std::vector<std::string> planeNames(const RunDescription& run, const PlaneSet& set, size_t file);
// Every file of the set, each once, in the order of the steps they hold.
std::vector<std::string> planeFileNames(const RunDescription& run, const PlaneSet& set);
// The plane of a step the set holds, as a volume one sample thick
// (VolumeLayout.h): its files' paths and where in them it is.
VolumeSource planeSource(const RunDescription& run, const PlaneSet& set, int step);

// What run.steps[index] is read from: the speed's files (speedSource),
// its surface from the set that holds it, if any, and, when the run did
// not save its volume, the message that refuses a volume or a wall of it.
// Readers, caches and read-ahead tell steps apart by it.
VolumeSource stepSource(const RunDescription& run, size_t index);
