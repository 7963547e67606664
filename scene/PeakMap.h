// The peak of the ground's speed: the largest speed each place of the
// surface has had over the saved steps read so far. The simulation is seen
// only at its saved steps, so this is the peak at those steps, not between
// them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct RunDescription;
struct Scene;

class PeakField {
public:
  // Takes one step's surface layer (SurfaceLayer.h) into the peak. A NaN
  // sample leaves the peak there as it was; a place whose every sample was
  // NaN stays NaN.
  void raise(const std::vector<float>& layer);
  const std::vector<float>& values() const { return peak_; }
  size_t steps() const { return steps_; }

private:
  std::vector<float> peak_;
  size_t steps_ = 0;
};

// The peak over the run's saved steps from the first to run.steps[last].
PeakField peakUpTo(const RunDescription& run, size_t last);
// The peak of the whole run: the running maximum its surface saved, where
// it names one (surface.peak), else the peak over every saved step.
PeakField runPeak(const RunDescription& run);

// The peak legend's title: the quantity, its unit and how it was sampled.
std::string peakLegendTitle(const RunDescription& run);

// The range of the peak map's colour scale: the top three decades of the
// speed scale (peaks are near its top), or for the ShakeMap palette 0.02 to
// 300 cm/s in the run's unit, so that the classes from white to dark red
// all show.
void peakRange(const RunDescription& run, double range[2]);

// Makes the scene's peak objects the first time (internal/Scene.h), and
// shows a peak field on the peak sheet.
void buildPeakMap(Scene& s);
void showPeak(Scene& s, const PeakField& peak);
