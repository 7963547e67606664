// SW4's volume and plane images: a header, a table of patches, then each patch's
// values. The header holds the precision (4 or 8 bytes), the number of
// patches, the simulation time, a plane and a coordinate (-1: a volume),
// the mode (the quantity), a grid-info flag and a 25-character date; each
// patch its spacing h, the depth of its top (zmin, z down) and its sizes
// (1, ni, 1, nj, 1, nk). Values are x fastest, then y, then z from the top
// down, patch after patch; with grid info 1 the z coordinates of the
// curvilinear top patch (the last) follow, point for point: its k = 1 on
// the topography, its deepest points on the top of the Cartesian patch
// below. Its header's zmin means nothing. The byte order is the writing machine's:
// the precision, 4 or 8, tells which it is. A plane image's header names
// its plane (0: x = const, 1: y = const, 2: z = const) and the plane's
// coordinate, and each of its patches has two sizes (ni, nj): a surface
// one patch (x, y), a section patches of (y, z) or (x, z) stacked in
// depth as a volume's are, the top one curvilinear with grid info 1. It is
// held as a volume one sample thick across the plane. A surface with grid
// info 1 lies on the topography: its values are the surface's, as one of
// z = 0 is, its points' z coordinates checked and left.
#pragma once

#include <string>
#include <vector>

#include "VolumeLayout.h"

struct Sw4Patch {
  double h = 0, zmin = 0;
  int ni = 0, nj = 0, nk = 0;
  long long offset = 0; // of its first value in the file
  bool curvilinear = false; // its points' z coordinates after every patch's values
  long long zOffset = 0;    // of the first of them
  long long values() const { return (long long)ni * nj * nk; }
  double zmax() const { return zmin + (nk - 1) * h; }
};

struct Sw4Image {
  std::string file;
  int precision = 4;
  bool bigEndian = false;
  double time = 0;
  int mode = 0;
  int gridInfo = 0;
  int plane = -1; // -1: a volume; else the axis the plane is normal to
  double coordinate = -1;
  std::string created;
  std::vector<Sw4Patch> patches; // in the file's order
  // With a curvilinear patch: the least z of its points, the topography's
  // highest.
  double groundTop = 0;

  // The Cartesian patch at the top (the least zmin) and the finest spacing.
  const Sw4Patch& top() const;
  double finest() const;
  // The curvilinear patch, or none.
  const Sw4Patch* curvilinear() const;
  // The depth of the regular grid's top: the top patch's; above a
  // curvilinear one, the grid's first layer at or above the topography's
  // highest point.
  double gridTop() const;
  // The regular grid they make together at the finest spacing, from
  // gridTop down to the deepest patch's bottom.
  int samples(int axis) const;
  // What the file's size must be.
  long long fileBytes() const;
  // "4-byte floats, little-endian, mode s, 1 patch: h 800 m, 750 x 375 x 100
  // from depth -39200 m; time 10 s".
  std::string text() const;
  // "a volume image", "a plane image (z = 0)".
  std::string planeName() const;
};

// The mode's name as SW4 writes it ("ux", "s", ...), or "mode N".
std::string sw4ModeName(int mode);
// The mode of a name ("ux" -> 1), or -1.
int sw4Mode(const std::string& name);

// A plane image's mode names ("magdudt", "hmaxdudt", ...), or "mode N";
// the mode of a name, or -1.
std::string sw4PlaneModeName(int mode);
int sw4PlaneMode(const std::string& name);

// Reads and checks a volume image's header and patches: InputError naming
// the file and what is wrong (a truncated header, a precision that is
// neither 4 nor 8, a plane image, patches whose sizes do not add up to the
// file, patches that do not stack into one grid, a curvilinear patch's z
// that is not a number, does not grow down a column or goes below the
// Cartesian patch beneath).
Sw4Image readSw4Image(const std::string& path);
// The same of a plane image of that plane (0, 1, 2): InputError too for a
// volume image or an image of another plane, naming the plane.
Sw4Image readSw4Plane(const std::string& path, int plane);

// The raw layout of an image of one patch: its values after the table,
// the surface first.
VolumeLayout sw4Layout(const Sw4Image& image);

// Reads the image's values onto its regular grid (samples() along each
// axis, x fastest, z up to the surface), into into: one patch as it is,
// several with the coarser ones interpolated onto the finest spacing
// (trilinear; the last row or column a coarse patch cannot reach takes its
// nearest value). A curvilinear patch's columns are resampled in z onto
// the grid's layers: linearly between its points, between its deepest
// point and the Cartesian patch's top from those two; a point above the
// topography is NaN (no data). false with error naming the file when it
// cannot.
bool readSw4Values(const Sw4Image& image, float* into, std::string& error);
