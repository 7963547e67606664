// The surface layer of a saved step's speed: all a map of the ground needs,
// read without the rest of the volume. Where the surface lies in a step's
// file, and how its values are stored, is known here only.
#pragma once

#include <cstddef>
#include <vector>

struct RunDescription;

// The speeds of the surface layer of run.steps[stepIndex], samples[0] x
// samples[1] floats in grid row order as the scene shows them: x fastest,
// the rows y = 0, 1, ... in the order the file holds them; from the
// step's surface set where one holds it (stepSource). Throws
// InputError naming the file when it cannot be read whole.
std::vector<float> readSurfaceLayer(const RunDescription& run, size_t stepIndex);

// The surface's running maximum of the speed the run names (PlaneSet's
// peakFile), onto the grid's layer as readSurfaceLayer; empty when it names
// none. InputError naming the file and surface.peak when it is not a
// running maximum of the surface's points.
std::vector<float> readSurfacePeak(const RunDescription& run);
