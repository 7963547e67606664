// The demo world's surface as SPECFEM3D writes its surface movies: faces
// of four corners over the grid's surface, a moviedata file a frame.
#pragma once

#include <string>
#include <vector>

namespace demo {

// Six Fortran unformatted records of 32-bit floats in the machine's byte
// order (x, y, z and three values a point), each framed by its length.
void writeMovieData(const std::string& path, const std::vector<float> records[6]);

// The faces' corners, four a face: a lattice of about twice the grid's
// spacing from the grid's first point to its last, its inner nodes moved
// off the grid's points by up to 0.3 of the lattice's spacing (always the
// same way), its edge's along the edge alone. x and y in metres, u and v
// in grid spacings from the first point.
struct SpecfemFaces {
  std::vector<float> x, y;
  std::vector<double> u, v;
};
SpecfemFaces specfemFaces(int nx, int ny, double spacing, double x0, double y0);

// A surface of the grid (nx x ny, x fastest) at each corner, bilinear
// between the grid's points.
std::vector<float> atCorners(const SpecfemFaces& faces, const std::vector<float>& surface, int nx, int ny);

// A frame of the grid's surface of speeds (nx x ny, x fastest, point (i,
// j) at (x0 + i spacing, y0 + j spacing)) as moviedata at the faces'
// corners: ux, uy, uz of each corner's speed, their directions turning
// from corner to corner. With peaks, shakingdata of a peak map instead:
// the peak displacement, velocity (the map) and acceleration.
void writeSpecfemSurface(const std::string& path, const std::vector<float>& surface, int nx, int ny, double spacing,
                         double x0, double y0, bool peaks = false);

} // namespace demo
