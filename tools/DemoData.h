// The built-in demo dataset: a synthetic simulation output in the exact
// layout of the real one (velocity mesh, speed volumes of steps 10 to 220 and
// the state border), physically plausible enough for the movies to mean
// something.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace demo {

// Time steps the dataset holds: 10, 20, ..., 220.
std::vector<int> timeSteps();

// Shear-wave velocity (m/s) at grid index (i, j, k).
float velocityAt(int i, int j, int k);

// Speed magnitude at grid index (i, j, k) for a time step.
float speedAt(int step, int i, int j, int k);

// Writes one volume in the file layout: big-endian floats, x fastest.
// The value of grid index (i, j, k) comes from sample(i, j, k).
void writeVolume(const std::string& path, const std::function<float(int, int, int)>& sample);

// Writes the border outline in the legacy VTK poly-data format.
void writeBorder(const std::string& path);

// True when dir holds a complete set written by this generator.
bool isComplete(const std::string& dir);

// Writes the whole set into dir (created if needed), each file under a
// temporary name first. progress(done, total) is called after each file.
void writeDataset(const std::string& dir, const std::function<void(int, int)>& progress = {});

} // namespace demo
