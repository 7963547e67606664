// The colour maps a run can choose for the speed sheet, the wall and the
// peak map: the program's own hue ramp, two perceptually uniform maps
// (viridis, batlow) and the ShakeMap intensity palette of peak ground
// velocity. The tables themselves, with their sources and licences, are in
// ColourMaps.cpp.
#pragma once

#include "ColourMapNames.h"

#include <array>
#include <string>
#include <vector>

class vtkLookupTable;

struct Rgb {
  double r, g, b; // 0 to 1
};

// The 256 entries of a ramp ("viridis" or "batlow"), low to high.
const std::array<Rgb, 256>& rampTable(const std::string& name);

// The ShakeMap palette: nine intensity classes of peak ground velocity,
// split at these velocities in cm/s, each class with its colour.
constexpr std::array<double, 8> shakeMapBreakpoints = {0.1, 1.1, 3.4, 8.1, 16, 31, 60, 116};
const std::array<Rgb, 9>& shakeMapColours();
// The colour of a velocity in cm/s: the class it falls in (a breakpoint
// starts the class above it).
Rgb shakeMapColour(double centimetresPerSecond);

// Colours a log-scale table over range (in the run's speed unit) with the
// named map. "default" is the hue ramp from blue (0.667) to red (0), built
// by VTK as it always was; the ramps are their 256 entries; "shakemap"
// is 1024 entries, each the class of the speed at its middle, so the
// breakpoints fall within a thousandth of the range's decades of their
// place. unitInCm is centimetresPerSecond of the run's unit.
void applyColourMap(vtkLookupTable* table, const std::string& name, const double range[2], double unitInCm);
