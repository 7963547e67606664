#include "MovieData.h"

#include "InputError.h"
#include "InputFile.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {
const char* const frameRecords[6] = {"x", "y", "z", "ux", "uy", "uz"};
const char* const peakRecords[6] = {"x", "y", "z", "peak displacement", "peak velocity", "peak acceleration"};

uint32_t swapped(uint32_t v)
{
  return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

bool machineBigEndian()
{
  const uint32_t one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 0;
}

// A record's marker as the file's byte order reads it.
uint32_t markerOf(uint32_t raw, bool bigEndian)
{
  return bigEndian == machineBigEndian() ? raw : swapped(raw);
}
} // namespace

MovieData readMovieData(const std::string& path, MovieDataKind kind, bool values, int facePoints)
{
  const char* const* names = kind == MovieDataKind::Frame ? frameRecords : peakRecords;
  InputFile file(path);
  file.requireRegular();
  const long long size = file.size();
  const std::string six = std::string("six Fortran records (") + names[0] + ", " + names[1] + ", " + names[2] + ", " +
                          names[3] + ", " + names[4] + ", " + names[5] + ")";
  const auto fail = [&](const std::string& problem) { throw InputError(path + ": " + problem); };
  const auto record = [&](int r) { return "record " + std::to_string(r + 1) + " (" + names[r] + ")"; };
  if (size < 8)
    fail(std::to_string(size) + " bytes: not " + six);
  std::string error;
  uint32_t raw = 0;
  if (!readAt(file.fd(), 0, &raw, 4, error))
    fail(error);
  // The byte order is the one whose first marker makes the file six
  // records of that length; else the one whose marker fits in the file.
  MovieData data;
  data.file = path;
  const auto fits = [&](bool big) { return 6 * ((long long)markerOf(raw, big) + 8) == size; };
  data.bigEndian = fits(true) && !fits(false);
  if (!fits(false) && !fits(true))
    data.bigEndian = (long long)markerOf(raw, false) + 8 > size;
  const long long length = markerOf(raw, data.bigEndian);
  long long at = 0;
  for (int r = 0; r < 6; ++r) {
    uint32_t start = 0, end = 0;
    if (at + 4 > size)
      fail(std::to_string(size) + " bytes, where " + six + " of " + std::to_string(length) + " bytes take " +
           std::to_string(6 * (length + 8)) + ": it ends before " + record(r));
    if (!readAt(file.fd(), at, &start, 4, error))
      fail(error);
    const long long bytes = markerOf(start, data.bigEndian);
    if (bytes != length)
      fail(record(r) + " of " + std::to_string(bytes) + " bytes, where " + record(0) + " has " +
           std::to_string(length) + ": the six records must be of one length");
    if (at + 8 + bytes > size)
      fail(record(r) + ": its marker says " + std::to_string(bytes) + " bytes, past the file's end (" +
           std::to_string(size) + " bytes)");
    if (!readAt(file.fd(), at + 4 + bytes, &end, 4, error))
      fail(error);
    if (markerOf(end, data.bigEndian) != uint32_t(bytes))
      fail(record(r) + ": its end marker says " + std::to_string(markerOf(end, data.bigEndian)) +
           " bytes, its start " + std::to_string(bytes) + ": the markers lie");
    at += bytes + 8;
  }
  if (at != size)
    fail(std::to_string(size) + " bytes, not the " + std::to_string(at) + " of " + six + " of " +
         std::to_string(length) + " bytes");
  if (length == 0 || length % 4 != 0)
    fail(record(0) + " of " + std::to_string(length) + " bytes: not 32-bit floats, one a point");
  data.points = length / 4;
  if (data.points % facePoints != 0)
    fail(std::to_string(data.points) + (facePoints == 4 ? " points: not the corners of elements' faces, four a face"
                                                        : " points: not faces of " + std::to_string(facePoints) +
                                                            " points each (surface.face_points)"));
  if (data.points > (1LL << 31))
    fail(std::to_string(data.points) + " points: more than a surface this program reads");

  // One record's floats, in the machine's byte order.
  std::vector<float> floats(size_t(data.points));
  const auto readRecord = [&](int r) {
    if (!readAt(file.fd(), r * (length + 8) + 4, floats.data(), size_t(length), error))
      fail(record(r) + ": " + error);
    if (data.bigEndian != machineBigEndian())
      for (float& f : floats) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        v = swapped(v);
        std::memcpy(&f, &v, 4);
      }
  };
  const size_t n = size_t(data.points);
  for (int r = 0; r < 2; ++r) {
    readRecord(r);
    std::vector<double>& axis = r == 0 ? data.cells.x : data.cells.y;
    axis.resize(n);
    for (size_t p = 0; p < n; ++p) {
      if (!std::isfinite(floats[p]))
        fail(record(r) + ": point " + std::to_string(p + 1) + " is at " + std::to_string(floats[p]) +
             ", not a finite coordinate");
      axis[p] = floats[p];
    }
  }
  data.cells.cornersPerCell = 4;
  if (facePoints != 4) {
    // A face's points row by row: its quads between neighbouring rows.
    const int side = int(std::lround(std::sqrt(double(facePoints))));
    std::vector<uint32_t>& corners = data.cells.corners;
    corners.reserve(n / size_t(facePoints) * size_t((side - 1) * (side - 1)) * 4);
    for (size_t face = 0; face < n; face += size_t(facePoints))
      for (int j = 0; j + 1 < side; ++j)
        for (int i = 0; i + 1 < side; ++i)
          for (const int at : {j * side + i, j * side + i + 1, (j + 1) * side + i + 1, (j + 1) * side + i})
            corners.push_back(uint32_t(face + size_t(at)));
  } else {
    data.cells.corners.resize(n);
    for (size_t p = 0; p < n; ++p)
      data.cells.corners[p] = uint32_t(p);
  }
  // Corners on a line are points along a face's edge: the form that
  // writes every point of a face (its first four are its first row).
  const std::vector<double>& x = data.cells.x;
  const std::vector<double>& y = data.cells.y;
  for (size_t q = 0; facePoints == 4 && q < n; q += 4) {
    const double area = (x[q + 2] - x[q]) * (y[q + 3] - y[q + 1]) - (x[q + 3] - x[q + 1]) * (y[q + 2] - y[q]);
    const double extent = std::fabs(x[q + 2] - x[q]) + std::fabs(y[q + 2] - y[q]) + std::fabs(x[q + 3] - x[q + 1]) +
                          std::fabs(y[q + 3] - y[q + 1]);
    if (!(std::fabs(area) > 1e-6 * extent * extent))
      fail("points " + std::to_string(q + 1) + " to " + std::to_string(q + 4) +
           " are not the corners of a face (they lie on a line): a file of every point of a face is read with "
           "surface.face_points = n x n, its points a face (25 for 5 x 5)");
  }
  if (values)
    for (int c = 0; c < 3; ++c) {
      readRecord(3 + c);
      data.values[c] = floats;
    }
  return data;
}

std::vector<float> movieDataSpeed(const MovieData& frame)
{
  const size_t n = frame.values[0].size();
  std::vector<float> speed(n);
  for (size_t p = 0; p < n; ++p) {
    const float a = frame.values[0][p], b = frame.values[1][p], c = frame.values[2][p];
    speed[p] = std::sqrt(a * a + b * b + c * c);
  }
  return speed;
}
