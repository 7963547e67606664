#include "DemoSpecfem.h"

#include "FileReplace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace demo {

void writeMovieData(const std::string& path, const std::vector<float> records[6])
{
  std::string bytes;
  for (int r = 0; r < 6; ++r) {
    const uint32_t length = uint32_t(records[r].size() * 4);
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(reinterpret_cast<const char*>(records[r].data()), length);
    bytes.append(reinterpret_cast<const char*>(&length), 4);
  }
  FileReplacement file(path);
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

namespace {
// A node's offset, from -0.3 to 0.3, the same each time.
double jitter(int a, int b, int axis)
{
  uint32_t h = uint32_t(a) * 73856093u ^ uint32_t(b) * 19349663u ^ uint32_t(axis + 1) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return 0.6 * (double(h % 10001) / 10000.0 - 0.5);
}
} // namespace

SpecfemFaces specfemFaces(int nx, int ny, double spacing, double x0, double y0)
{
  const int na = std::max(1, nx / 2), nb = std::max(1, ny / 2);
  const double du = double(nx - 1) / na, dv = double(ny - 1) / nb;
  const auto node = [&](int a, int b, double& u, double& v) {
    u = a * du + (a > 0 && a < na ? jitter(a, b, 0) * du : 0);
    v = b * dv + (b > 0 && b < nb ? jitter(a, b, 1) * dv : 0);
  };
  SpecfemFaces faces;
  for (int b = 0; b < nb; ++b)
    for (int a = 0; a < na; ++a) {
      // Around the face, as SPECFEM3D takes an element's corners.
      const int corner[4][2] = {{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}};
      for (const auto& c : corner) {
        double u, v;
        node(c[0], c[1], u, v);
        faces.u.push_back(u);
        faces.v.push_back(v);
        faces.x.push_back(float(x0 + u * spacing));
        faces.y.push_back(float(y0 + v * spacing));
      }
    }
  return faces;
}

std::vector<float> atCorners(const SpecfemFaces& faces, const std::vector<float>& surface, int nx, int ny)
{
  std::vector<float> values(faces.u.size());
  for (size_t p = 0; p < values.size(); ++p) {
    const int i = std::min(nx - 2, int(faces.u[p])), j = std::min(ny - 2, int(faces.v[p]));
    const double s = faces.u[p] - i, t = faces.v[p] - j;
    const auto at = [&](int di, int dj) { return double(surface[size_t(j + dj) * size_t(nx) + size_t(i + di)]); };
    values[p] = float((1 - t) * ((1 - s) * at(0, 0) + s * at(1, 0)) + t * ((1 - s) * at(0, 1) + s * at(1, 1)));
  }
  return values;
}

void writeSpecfemSurface(const std::string& path, const std::vector<float>& surface, int nx, int ny, double spacing,
                         double x0, double y0, bool peaks)
{
  static const double directions[3][3] = {{0.6, 0.48, 0.64}, {0.8, 0.0, 0.6}, {0.0, 0.28, 0.96}};
  const SpecfemFaces faces = specfemFaces(nx, ny, spacing, x0, y0);
  const std::vector<float> speed = atCorners(faces, surface, nx, ny);
  std::vector<float> records[6] = {faces.x, faces.y, std::vector<float>(speed.size(), 0.0f), {}, {}, {}};
  for (int c = 0; c < 3; ++c) {
    records[3 + c].resize(speed.size());
    for (size_t p = 0; p < speed.size(); ++p)
      records[3 + c][p] = peaks ? speed[p] * float(c == 0 ? 0.4 : c == 1 ? 1 : 3)
                                : float(speed[p] * directions[p % 3][c]);
  }
  writeMovieData(path, records);
}

} // namespace demo
