// The lengths a grid on Earth can have, for every source of its geometry:
// the run file's [grid], a NetCDF or HDF5 file's coordinates, an SW4
// image's spacing and depth. Beyond them a value is a damaged or
// misunderstood one (a NaN, 1e-300, 1e300), and the grid cannot be drawn.
#pragma once

#include <string>

struct GridBounds {
  // A sample every millimetre at the finest, every 1000 km at the coarsest.
  static constexpr double smallestSpacing = 1e-3, largestSpacing = 1e6;
  // Every sample's position, on every axis, within 100,000 km of 0: far
  // beyond the Earth in any projection.
  static constexpr double farthest = 1e8;

  // "" when the spacing may be drawn, else what is wrong with it:
  // "nan m: expected a spacing from 0.001 to 1e+06 m".
  static std::string spacingProblem(double spacing);
  // "" when the position may be drawn, else what is wrong with it:
  // "1e+300 m: expected a position within ±1e+08 m".
  static std::string positionProblem(double position);
  // The positions of a line of samples: its first and its last, each
  // within bounds; what is wrong otherwise.
  static std::string extentProblem(double first, double spacing, long long samples);
};
