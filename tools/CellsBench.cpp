// ondalume-cells-bench: the time of sampling a surface of cells onto a
// run's surface grid, as a run's surface of triangles or quads is read: 2
// million triangles onto 1500 x 750 points, a step's values at a time over
// 22 steps, the cells rasterised once and at every step; then the same
// surface as SPECFEM3D moviedata frames of 1 million faces, each read
// from its file and sampled; then the triangles as SeisSol's free-surface
// XDMF over HDF5 arrays, each step read and sampled (written to --work,
// removed afterwards).
#include "CellSurface.h"
#include "DemoSeisSol.h"
#include "DemoSpecfem.h"
#include "InputFormat.h"
#include "VolumeRead.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
double since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr int steps = 22;
const SurfaceGrid grid{1500, 750, 400, -300000, -150000};

// A lattice of na x nb quads over the grid, its inner nodes moved about:
// the quads' corners, four a quad (as moviedata holds them), or each
// split into two triangles over shared points.
struct Lattice {
  int na, nb;
  double nodeX(int a, int b) const
  {
    const double inner = a > 0 && a < na && b > 0 && b < nb ? 0.3 * std::sin(12.9898 * a + 78.233 * b) : 0;
    return grid.x0 + (a + inner) * (grid.nx - 1) * grid.spacing / na;
  }
  double nodeY(int a, int b) const
  {
    const double inner = a > 0 && a < na && b > 0 && b < nb ? 0.3 * std::cos(39.346 * a + 11.135 * b) : 0;
    return grid.y0 + (b + inner) * (grid.ny - 1) * grid.spacing / nb;
  }
};

float valueAt(double x, double y, int step)
{
  return float(1 + std::sin(x * 1e-5 + step * 0.1) * std::cos(y * 2e-5));
}

// The steps of source read in turn onto the grid of shape (choose names
// each on the source), timed; the first read's error ends them.
struct StepTimes {
  double first = 0, total = 0;
  bool ok = true;
};
StepTimes timeSteps(const VolumeSource& source, const VolumeShape& shape, int steps,
                    const std::function<void(int)>& choose)
{
  StepTimes times;
  std::vector<float> into(size_t(shape.nx) * size_t(shape.ny));
  for (int step = 0; step < steps; ++step) {
    choose(step);
    std::string error;
    size_t nonFinite = 0;
    const auto start = Clock::now();
    if (!readVolume(source, shape, into.data(), error, nonFinite)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      times.ok = false;
      return times;
    }
    const double took = since(start);
    times.total += took;
    if (step == 0)
      times.first = took;
  }
  return times;
}

void triangles(const Lattice& lattice)
{
  CellSurface cells;
  cells.cornersPerCell = 3;
  const auto index = [&](int a, int b) { return uint32_t(b * (lattice.na + 1) + a); };
  for (int b = 0; b <= lattice.nb; ++b)
    for (int a = 0; a <= lattice.na; ++a) {
      cells.x.push_back(lattice.nodeX(a, b));
      cells.y.push_back(lattice.nodeY(a, b));
    }
  for (int b = 0; b < lattice.nb; ++b)
    for (int a = 0; a < lattice.na; ++a)
      for (uint32_t corner : {index(a, b), index(a + 1, b), index(a + 1, b + 1), index(a, b), index(a + 1, b + 1),
                              index(a, b + 1)})
        cells.corners.push_back(corner);
  std::vector<float> values(cells.points()), into(grid.points());
  double once = 0, sampling = 0, every = 0;
  size_t covered = 0;
  for (int step = 0; step < steps; ++step) {
    for (size_t p = 0; p < values.size(); ++p)
      values[p] = valueAt(cells.x[p], cells.y[p], step);
    auto start = Clock::now();
    const CellSampling made(cells, grid);
    const double rasterised = since(start);
    every += rasterised;
    if (step == 0)
      once = rasterised;
    covered = made.covered();
    start = Clock::now();
    made.sample(values.data(), false, into.data());
    sampling += since(start);
  }
  every += sampling;
  std::printf("%zu triangles onto %d x %d points (%zu covered), %d steps:\n", cells.cells(), grid.nx, grid.ny, covered,
              steps);
  std::printf("  rasterised once: %.3f s, then %.4f s a step sampling\n", once, sampling / steps);
  std::printf("  rasterised every step: %.3f s a step on average\n", every / steps);
}

void moviedata(const Lattice& lattice, const std::string& work)
{
  std::filesystem::create_directories(work);
  std::vector<float> records[6];
  for (int b = 0; b < lattice.nb; ++b)
    for (int a = 0; a < lattice.na; ++a)
      for (const auto& [u, v] : {std::pair{a, b}, {a + 1, b}, {a + 1, b + 1}, {a, b + 1}}) {
        records[0].push_back(float(lattice.nodeX(u, v)));
        records[1].push_back(float(lattice.nodeY(u, v)));
      }
  const size_t points = records[0].size();
  records[2].assign(points, 0.0f);
  std::vector<std::string> paths;
  for (int step = 0; step < steps; ++step) {
    for (int c = 0; c < 3; ++c) {
      records[3 + c].resize(points);
      for (size_t p = 0; p < points; ++p)
        records[3 + c][p] = valueAt(records[0][p], records[1][p], step + c);
    }
    char name[32];
    std::snprintf(name, sizeof name, "/moviedata%06d", step * 100);
    paths.push_back(work + name);
    demo::writeMovieData(paths.back(), records);
  }
  VolumeSource source;
  source.layout.format = findInputFormat("specfem");
  source.placement = {grid.spacing, grid.x0, grid.y0};
  const VolumeShape shape{grid.nx, grid.ny, 1, true};
  const StepTimes times = timeSteps(source, shape, steps, [&](int step) { source.files = {paths[size_t(step)]}; });
  for (const std::string& path : paths)
    std::filesystem::remove(path);
  std::printf("%zu moviedata faces (%zu MB a frame) onto %d x %d points, %d frames:\n", points / 4,
              points * 24 >> 20, grid.nx, grid.ny, steps);
  if (times.ok)
    std::printf("  read and sampled: %.3f s the first, %.3f s a frame on average\n", times.first, times.total / steps);
}
// The XDMF's arrays of two rows, its steps reading them in turn: every
// step's read as large as a run's, the files a tenth of its size.
void seissol(const Lattice& lattice, const std::string& work)
{
  std::filesystem::create_directories(work);
  demo::SeisSolCells cells;
  const auto index = [&](int a, int b) { return uint64_t(b * (lattice.na + 1) + a); };
  for (int b = 0; b <= lattice.nb; ++b)
    for (int a = 0; a <= lattice.na; ++a)
      for (double c : {lattice.nodeX(a, b), lattice.nodeY(a, b), 0.0})
        cells.geometry.push_back(c);
  for (int b = 0; b < lattice.nb; ++b)
    for (int a = 0; a < lattice.na; ++a)
      for (uint64_t corner : {index(a, b), index(a + 1, b), index(a + 1, b + 1), index(a, b), index(a + 1, b + 1),
                              index(a, b + 1)})
        cells.connect.push_back(corner);
  const size_t count = cells.connect.size() / 3;
  cells.rows = 2;
  for (int k = 0; k < 3; ++k)
    for (size_t row = 0; row < cells.rows; ++row)
      for (size_t c = 0; c < count; ++c) {
        const uint64_t p = cells.connect[3 * c];
        cells.velocity[k].push_back(valueAt(cells.geometry[3 * p], cells.geometry[3 * p + 1], int(row) + k));
      }
  for (int step = 0; step < steps; ++step) {
    cells.rowOf.push_back(size_t(step % 2));
    cells.times.push_back(step);
  }
  const std::string path = work + "/bench-surface.xdmf";
  demo::writeSeisSolCells(path, cells);
  VolumeSource source;
  source.layout.format = findInputFormat("seissol");
  source.layout.stepsPerFile = steps;
  source.files = {path};
  source.placement = {grid.spacing, grid.x0, grid.y0};
  const VolumeShape shape{grid.nx, grid.ny, 1, true};
  const StepTimes times = timeSteps(source, shape, steps, [&](int step) { source.volume = step; });
  for (const char* file : {"/bench-surface.xdmf", "/bench-surface_cell.h5", "/bench-surface_vertex.h5"})
    std::filesystem::remove(work + file);
  std::printf("%zu triangles of SeisSol's XDMF over HDF5 onto %d x %d points, %d steps:\n", count, grid.nx, grid.ny,
              steps);
  if (times.ok)
    std::printf("  read and sampled: %.3f s the first, %.3f s a step on average\n", times.first, times.total / steps);
}
} // namespace

int main(int argc, char** argv)
{
  std::string work = "/tmp/ondalume-cells-bench";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc)
      work = argv[++i];
    else {
      std::fprintf(stderr, "usage: ondalume-cells-bench [--work DIR]\n");
      return 2;
    }
  }
  // 1415 x 707 quads: 2.0 million triangles, 1.0 million faces.
  const Lattice lattice{1415, 707};
  triangles(lattice);
  moviedata(lattice, work);
  seissol(lattice, work);
  return 0;
}
