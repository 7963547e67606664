// SPECFEM3D's surface movie frames (moviedata, one a frame) and its peak
// map (shakingdata): six Fortran unformatted records of 32-bit floats in
// the machine's byte order, x, y, z and three values at each of the
// surface's points, the points of an element's face four at a time, its
// corners in order. moviedata's values are the velocity's components (or
// the displacement's); shakingdata's the peak displacement, velocity and
// acceleration.
#pragma once

#include "CellSurface.h"

#include <string>
#include <vector>

struct MovieData {
  std::string file;
  bool bigEndian = false;
  long long points = 0;
  CellSurface cells; // quads of the points, x and y
  std::vector<float> values[3];
};

// The names of the records: moviedata's x, y, z, ux, uy, uz, or
// shakingdata's.
enum class MovieDataKind { Frame, Peaks };

// Reads and checks a file: the markers around each record against each
// other and the file's size, the six records of one length, points in
// faces of facePoints, finite x and y. Faces of 4 are their corners in
// order around them, not on a line (else the file is of every point of a
// face, refused naming surface.face_points); faces of n x n points (the
// high-resolution form) their points row by row, each of their (n - 1)^2
// quads a cell. With values false, x and y alone are read. InputError
// naming the file and the record otherwise.
MovieData readMovieData(const std::string& path, MovieDataKind kind, bool values = true, int facePoints = 4);

// The speed |(ux, uy, uz)| at each point of a frame.
std::vector<float> movieDataSpeed(const MovieData& frame);
