#include "DemoData.h"

#include "DemoSeisSol.h"
#include "DemoSpecfem.h"

#include "FileReplace.h"
#include "InputCheck.h"
#include "GridFile.h"
#include "Sw4Image.h"
#include "RunDescription.h"
#include "SavedData.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <hdf5.h>
#include <netcdf.h>

namespace fs = std::filesystem;

namespace demo {
namespace {

constexpr const char* stampName = ".ondalume-demo-complete";
// Compared byte for byte by isComplete, so changing this text makes each set already on disk count
// as incomplete and be written again.
constexpr const char* stampText = "ondalume demo dataset 1\n";

// The stamp of a complete set: for another run than the default, with
// the run's description, so that a set of another run is not taken for it.
std::string stampFor(const RunDescription& run)
{
  // A run that came from no file is the built-in one, and its stamp is the bare text.
  if (run.file.empty())
    return stampText;
  std::string text = run.text();
  // Keeps the text from the first section heading on, so the same run loaded from elsewhere gives
  // the same stamp. Without a heading, find returns npos, adding 1 wraps it to 0, and nothing is
  // erased.
  text.erase(0, text.find("\n[") + 1); // without where the run came from
  return stampText + text;
}

// A sedimentary basin: an elliptic bowl in plan view, deepest at its centre.
struct Basin {
  double cx, cy;   // centre, m
  double rx, ry;   // semi-axes, m
  double angle;    // degrees, anticlockwise from x
  double depth;    // floor depth at the centre, m
};

// Basins may overlap, since basinFloor takes the deepest floor at a point and not the sum.
const Basin basins[] = {
  {-180000, 60000, 60000, 32000, 20, 5000},
  {-60000, -70000, 70000, 28000, -15, 4000},
  {40000, 40000, 45000, 40000, 0, 6000},
  {150000, -40000, 80000, 24000, 30, 3500},
  {230000, 90000, 40000, 28000, -40, 4500},
  {-240000, -100000, 35000, 25000, 60, 3000},
  {100000, 110000, 32000, 20000, 10, 3000},
};

// Floor depth of the deepest basin under (x, y), 0 outside every basin.
double basinFloor(double x, double y)
{
  double floor = 0;
  for (const Basin& b : basins) {
    const double a = b.angle * M_PI / 180.0;
    const double dx = x - b.cx, dy = y - b.cy;
    // Turns the offset from the centre into the ellipse's own axes and divides by the semi-axes,
    // so the rim lies at u² + v² = 1 whatever the size or angle.
    const double u = (dx * std::cos(a) + dy * std::sin(a)) / b.rx;
    const double v = (-dx * std::sin(a) + dy * std::cos(a)) / b.ry;
    const double rho2 = u * u + v * v;
    // The floor is a paraboloid that reaches 0 at the rim, so there is no step at the edge.
    // Halfway along an axis of the first basin, rho2 is 0.25 and the floor is 5000 * 0.75 = 3750
    // m.
    if (rho2 < 1)
      floor = std::max(floor, b.depth * (1 - rho2));
  }
  return floor;
}

// Hypocentre: 15 km below the surface, south of the centre of the region.
constexpr double hypoX = 0, hypoY = -20000, hypoDepth = 15000;

// The world sampled on a run's grid, with the basin floors of its plan
// computed once.
struct Sampling {
  // Copies the run, so a Sampling may be built from a temporary as defaultSampling does. The
  // initialisers read the parameter; the body already uses the members through worldX and worldY.
  // After construction nothing changes, which lets two threads read one Sampling without a lock.
  explicit Sampling(const RunDescription& run) : run(run), nx(run.samples[0]), ny(run.samples[1])
  {
    floors.resize(size_t(nx) * ny);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        floors[size_t(j) * nx + i] = float(basinFloor(worldX(i), worldY(j)));
  }
  double worldX(int i) const { return run.origin[0] + run.spacing * i; }
  double worldY(int j) const { return run.origin[1] + run.spacing * j; }
  double worldZ(int k) const { return run.origin[2] + run.spacing * k; }
  // Layers count upwards from the bottom, so the last layer is the surface at depth 0 and k = 0 is
  // the deepest.
  double depthOf(int k) const { return run.spacing * (run.last(2) - k); }
  double floor(int i, int j) const { return floors[size_t(j) * nx + i]; }

  RunDescription run;
  int nx, ny;
  std::vector<float> floors;
};

const Sampling& defaultSampling()
{
  // Built on the first call and kept, so the basin floors are not recomputed for each point asked
  // for. The directory is empty because only the grid of the run is used.
  static const Sampling sampling(defaultRun(""));
  return sampling;
}

// Bedrock rises from 3000 at the surface towards 4500 at depth; above a basin floor a power curve
// replaces it, meeting the bedrock value at the floor. With a floor at 4000 m and d = 1000 m, the
// background is about 3097 and the result 600 + 2497 * 0.25^0.7, about 1546. Outside the basins
// the floor is 0, so the first return is taken and d / floor never divides by zero.
float velocity(const Sampling& g, int i, int j, int k)
{
  const double d = g.depthOf(k);
  const double background = 3000.0 + 1500.0 * (1.0 - std::exp(-d / 15000.0));
  const double floor = g.floor(i, j);
  if (d >= floor)
    return float(background);
  // Soft sediments: slow at the surface, reaching the bedrock at the floor.
  return float(600.0 + (background - 600.0) * std::pow(d / floor, 0.7));
}

// Multiplies an amplitude, which falls with distance and grows over basins, by a pulse shape
// centred on the wave front. For step 10 the front is at 25 km; a point 50 km from the hypocentre
// and outside the basins has offset 25000, shape about 0.0136 and amplitude 1.5, giving about
// 0.020. At step 20 the front reaches that point, the shape is 1 and the speed 1.5.
float speed(const Sampling& g, int step, int i, int j, int k)
{
  const double front = 2500.0 * step; // radius of the wave front, m
  // The hypocentre is given as a depth, so its height is taken from the grid's top layer, not from
  // z = 0.
  const double hz = g.worldZ(g.run.last(2)) - hypoDepth;
  const double dx = g.worldX(i) - hypoX, dy = g.worldY(j) - hypoY, dz = g.worldZ(k) - hz;
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz);

  // Sediments amplify the shaking near the surface and make it last longer.
  const double floor = g.floor(i, j);
  // Runs from 0 outside the basins to 1 at the surface over a floor of 3000 m or deeper. It
  // multiplies the amplitude by up to 3.5 and stretches the coda's decay length from 30 km to 120
  // km.
  const double basin = floor > 0 ? std::min(1.0, floor / 3000.0) * std::exp(-g.depthOf(k) / 6000.0) : 0.0;

  // Full strength within 25 km, then falling as 1/r: 0.5 at 50 km. The lower limit on r also
  // prevents a division by zero at the hypocentre.
  const double spreading = 25000.0 / std::max(r, 25000.0);
  const double amplitude = 3.0 * spreading * (1.0 + 2.5 * basin);
  const double width = 12000.0;
  const double offset = r - front;
  double shape;
  if (offset > 0) {
    // Ahead of the front: the pulse's leading edge and faint precursors.
    shape = std::exp(-(offset / width) * (offset / width)) + 1e-3 * std::exp(-offset / 40000.0);
  } else {
    // Behind it: the pulse's trailing edge and a decaying coda.
    const double coda = 0.2 * std::exp(offset / (30000.0 * (1.0 + 3.0 * basin)));
    // The larger of the two wins, so the pulse keeps its peak of 1 at the front and the coda takes
    // over further behind. Outside the basins at offset -20000 the pulse is 0.062 and the coda
    // 0.103, so the coda is used.
    shape = std::max(std::exp(-(offset / width) * (offset / width)), coda);
  }
  // The small addend keeps the speed above zero everywhere, and the cap holds strong basin shaking
  // near the source at 3.2.
  return float(std::min(3.2, amplitude * shape + 1e-7));
}
} // namespace

std::vector<int> timeSteps()
{
  // Gives 22 steps, 10 to 220 with both ends included.
  std::vector<int> steps;
  for (int s = 10; s <= 220; s += 10)
    steps.push_back(s);
  return steps;
}

// Indices are those of the default run's grid, with k = 0 at the bottom. It calls the function
// writeDataset samples from, so an expected value can be had without reading a file.
float velocityAt(int i, int j, int k)
{
  return velocity(defaultSampling(), i, j, k);
}

float speedAt(int step, int i, int j, int k)
{
  return speed(defaultSampling(), step, i, j, k);
}

namespace {
// A velocity component's share of the speed: the components point one of
// three ways, by the point, always of length 1 (in x and y alone for the
// horizontal speed, whose vertical component is half the speed).
double componentShare(SpeedFrom from, size_t component, int way)
{
  // Each row's squares add up to 1, as in 0.36 + 0.2304 + 0.4096, so the length of the three
  // components gives back the speed. In the horizontal table only x and y do; adding its z of 0.5
  // would give 1.118 times the speed, so a reader that wrongly includes z shows.
  static const double spatial[3][3] = {{0.6, 0.48, 0.64}, {0.8, 0.0, 0.6}, {0.0, 0.28, 0.96}};
  static const double horizontal[3][3] = {{0.6, 0.8, 0.5}, {0.8, -0.6, 0.5}, {-1.0, 0.0, 0.5}};
  return (from == SpeedFrom::Horizontal ? horizontal : spatial)[way % 3][component];
}

// The last step of the writers that fill the temporary file themselves. They must have closed it
// by then, so that all its bytes are written before it takes the target's name.
void commitOrThrow(FileReplacement& file)
{
  if (!file.commit())
    throw std::runtime_error(file.target() + ": cannot rename into place: " + file.error().message());
}
} // namespace

void writeVolume(const std::string& path, const std::function<float(int, int, int)>& sample)
{
  writeVolume(path, defaultRun(""), sample);
}

void writeVolume(const std::string& path, const RunDescription& run, const std::function<float(int, int, int)>& sample)
{
  // The lambda refers to sample by reference, which holds because writeVolumes has finished with
  // it before this call returns.
  writeVolumes(path, run, run.speedLayout, {[&](int i, int j, int k) { return sample(i, j, k); }});
}

namespace {
// A value of the layout's type and byte order, appended to bytes.
void putValue(std::vector<char>& bytes, size_t at, double value, const VolumeLayout& layout)
{
  // True when the file's byte order differs from this machine's. The swap is done on integer bits,
  // so a reversed pattern is never handled as a floating-point number.
  const bool swap = layout.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__);
  if (layout.valueBytes == 8) {
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    bits = swap ? __builtin_bswap64(bits) : bits;
    // Writes over the bytes from at on and does not grow the vector, so the caller must have sized
    // it to at least at + 8, or at + 4 for the narrower type.
    std::memcpy(bytes.data() + at, &bits, 8);
  } else {
    const float f = float(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    bits = swap ? __builtin_bswap32(bits) : bits;
    std::memcpy(bytes.data() + at, &bits, 4);
  }
}

void putMarker(std::FILE* out, long long record, const VolumeLayout& layout)
{
  uint32_t marker = uint32_t(record);
  if (layout.bigEndian != (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__))
    marker = __builtin_bswap32(marker);
  std::fwrite(&marker, 4, 1, out);
}
// The grid point of a plane set's kept point (i, j, k) of its files: the
// surface's (i, j) at the top, an x section's (j, k) at its column, a y
// section's (i, k) at its row.
void gridPointOf(const RunDescription& run, const PlaneSet& set, int i, int j, int k, int point[3])
{
  if (set.holds == PlaneHolds::Surface) {
    point[0] = i * set.decimation[0];
    point[1] = j * set.decimation[1];
    point[2] = run.last(2);
    return;
  }
  point[set.axis] = set.index;
  point[1 - set.axis] = (set.axis == 0 ? j : i) * set.decimation[0];
  point[2] = k * set.decimation[1];
}

std::vector<float> volumeOf(const RunDescription& run, const std::function<float(int, int, int)>& sample);

void writeNetcdfPlane(const std::string& path, const RunDescription& run, const PlaneSet& set,
                      const std::vector<std::vector<float>>& steps, const std::vector<double>& times);
void writeHdf5Plane(const std::string& path, const RunDescription& run, const PlaneSet& set,
                    const std::vector<std::vector<float>>& steps, const std::vector<double>& times);

// One job a file of a plane set: raw volumes one sample thick of the
// plane's kept points, each file whole as the codes write it (a last file
// the run's evenly spaced steps end part-way through goes on past them by
// the stride); also SW4 plane images of a step each (a section's in two
// patches with refinedTop above 0, as writeSw4Section); a NetCDF variable
// or an HDF5 dataset of every step of any plane.
void addPlaneJobs(std::vector<std::function<void()>>& jobs, const RunDescription& run, const PlaneSet& set,
                  const Sampling& sampling, int refinedTop)
{
  const std::vector<int>& steps = planeSteps(run, set);
  const size_t perFile = size_t(set.layout.stepsPerFile);
  for (size_t first = 0; first < steps.size(); first += perFile)
    jobs.push_back([&run, &set, &sampling, &steps, first, perFile, refinedTop] {
      RunDescription plane = run;
      const bool surface = set.holds == PlaneHolds::Surface;
      const int across = surface ? 2 : set.axis;
      for (int axis = 0, along = 0; axis < 3; ++axis)
        plane.samples[axis] = axis == across ? 1 : set.samplesAlong(along++, run.samples[axis]);
      const VolumeSource source = planeSource(run, set, steps[first]);
      const int stride = steps.size() > 1 ? steps[1] - steps[0] : 1;
      for (size_t c = 0; c < source.files.size(); ++c) {
        std::vector<std::function<float(int, int, int)>> planes;
        for (size_t index = first; index < first + perFile; ++index) {
          const int step = index < steps.size() ? steps[index] : steps.back() + int(index + 1 - steps.size()) * stride;
          planes.push_back([&run, &set, &sampling, step, c](int i, int j, int k) {
            int p[3];
            gridPointOf(run, set, i, j, k, p);
            const float magnitude = speed(sampling, step, p[0], p[1], p[2]);
            if (set.from == SpeedFrom::Magnitude)
              return magnitude;
            return float(magnitude * componentShare(set.from, c, p[0] + p[1] + p[2]));
          });
        }
        const std::string format = set.layout.formatName();
        if (format == "raw") {
          writeVolumes(source.files[c], plane, set.layout, planes);
          continue;
        }
        std::vector<std::vector<float>> values;
        std::vector<double> times;
        for (size_t index = first; index < std::min(first + perFile, steps.size()); ++index) {
          values.push_back(volumeOf(plane, planes[index - first]));
          times.push_back(run.timeOf(size_t(run.stepIndex(steps[index]))));
        }
        const int mode =
          set.from == SpeedFrom::Magnitude ? sw4PlaneMode("magdudt") : sw4PlaneMode(std::string("u") + "xyz"[c]);
        const double h = run.spacing * set.decimation[0];
        // A section's top is its highest kept point, kept from the bottom up.
        const int topKept = (run.samples[2] - 1) / set.decimation[1] * set.decimation[1];
        if (format == "sw4" && surface)
          writeSw4Surface(source.files[c], plane.samples[0], plane.samples[1], h, mode, times.front(), values.front());
        else if (format == "sw4")
          writeSw4Section(source.files[c], set.axis, set.index * run.spacing, plane.samples[1 - set.axis],
                          plane.samples[2], h, -(run.origin[2] + topKept * run.spacing), mode, times.front(),
                          values.front(), refinedTop);
        else if (format == "netcdf")
          writeNetcdfPlane(source.files[c], run, set, values, times);
        else if (format == "hdf5")
          writeHdf5Plane(source.files[c], run, set, values, times);
        else if (format == "seissol" && surface)
          writeSeisSolSurface(source.files[c], values, times, plane.samples[0], plane.samples[1], run.spacing,
                              run.origin[0], run.origin[1]);
        else if (format == "specfem" && surface)
          writeSpecfemSurface(source.files[c], values.front(), plane.samples[0], plane.samples[1], run.spacing,
                              run.origin[0], run.origin[1]);
        else
          throw std::runtime_error(source.files[c] + ": the demo writes no " + format + " surface");
      }
    });
}
// The running maximum of the surface's kept points over the saved steps,
// as an SW4 hmaxdudt plane image at the last step's time: the demo's
// world changes only at its steps.
void writeSurfacePeak(const RunDescription& run, const PlaneSet& set, const Sampling& sampling)
{
  const int nx = set.samplesAlong(0, run.samples[0]), ny = set.samplesAlong(1, run.samples[1]);
  std::vector<float> peak(size_t(nx) * size_t(ny), 0.0f);
  for (int step : planeSteps(run, set))
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        float& at = peak[size_t(j) * size_t(nx) + size_t(i)];
        at = std::max(at, speed(sampling, step, i * set.decimation[0], j * set.decimation[1], run.last(2)));
      }
  if (set.layout.formatName() == std::string("specfem"))
    writeSpecfemSurface(run.path(set.peakFile), peak, nx, ny, run.spacing, run.origin[0], run.origin[1], true);
  else
    writeSw4Surface(run.path(set.peakFile), nx, ny, run.spacing * set.decimation[0], sw4PlaneMode("hmaxdudt"),
                    run.timeOf(run.steps.size() - 1), peak);
}
} // namespace

void writeVolumes(const std::string& path, const RunDescription& run, const VolumeLayout& layout,
                  const std::vector<std::function<float(int, int, int)>>& volumes)
{
  const int nx = run.samples[0], ny = run.samples[1], nz = run.samples[2];
  const size_t pointBytes = size_t(layout.valuesPerPoint) * layout.valueBytes;
  const long long record = layout.recordBytes(run.samplesPerVolume());

  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  std::FILE* out = std::fopen(file.temporary().c_str(), "wb");
  if (!out)
    throw std::runtime_error(path + ": cannot create: " + std::strerror(errno));
  // A header of its own words, as a code's would be, padded with zeros.
  std::string header = "ondalume demo volume header";
  // Cuts or pads the 27 characters to the exact header length: 1024 leaves 997 zeros behind them,
  // and 0 leaves an empty string, for which no write is made.
  header.resize(size_t(layout.headerBytes), '\0');
  bool good = header.empty() || std::fwrite(header.data(), 1, header.size(), out) == header.size();

  // One horizontal layer is gathered and written at a time, so memory use does not grow with the
  // number of layers or volumes.
  std::vector<char> layer(size_t(nx) * ny * pointBytes);
  for (const auto& sample : volumes) {
    if (layout.recordMarkers)
      putMarker(out, record, layout);
    for (int fileLayer = 0; fileLayer < nz && good; ++fileLayer) {
      // The samplers always count k from the bottom. For a surface-first file, layer 0 is
      // therefore k = nz - 1 and the last layer is k = 0.
      const int k = layout.surfaceFirst ? nz - 1 - fileLayer : fileLayer;
      size_t at = 0;
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i, at += pointBytes) {
          // Sampled once a point and then spread over its values. With three values a point,
          // layout.value at 1 and a sample of 2000, the file gets 4400, 2000 and 6400.
          const float value = sample(i, j, k);
          // The other values of a point: numbers of their own, so that
          // the wrong one read shows.
          for (int v = 0; v < layout.valuesPerPoint; ++v)
            putValue(layer, at + size_t(v) * layout.valueBytes,
                     v == layout.value ? double(value) : 1.7 * value + 1000.0 * (v + 1), layout);
        }
      good = std::fwrite(layer.data(), 1, layer.size(), out) == layer.size();
    }
    if (layout.recordMarkers)
      putMarker(out, record, layout);
  }
  // Closing flushes what is still buffered, so a full disk may show only here. The file is closed
  // after a failed write too, and the throw below comes before the rename, so a partial file does
  // not take the target's name.
  const bool closed = std::fclose(out) == 0;
  if (!good || !closed)
    throw std::runtime_error(path + ": write failed: " + std::strerror(errno));
  commitOrThrow(file);
}

namespace {
// Appends the value in this machine's byte order and without padding. Callers name T outright,
// since it sets the width of the field in the file.
template <class T> void put(std::string& bytes, T value)
{
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}
} // namespace

double curvilinearDepth(const RunDescription& run, const Sw4Patches& patches, int i, int j, int k)
{
  const int nx = run.samples[0], ny = run.samples[1], nz = run.samples[2], c = patches.curvilinear;
  const double h = run.spacing, topDepth = -(run.origin[2] + (nz - 1) * h), cartesianTop = topDepth + c * h;
  if (k == c)
    return cartesianTop;
  // Hills on a plain relief spacings below the grid's top, each summit on
  // a grid point: the highest, the first, at the top itself.
  double hill = 0;
  const double centres[][3] = {{0.3, 0.4, 1.0}, {0.65, 0.6, 0.8}, {0.85, 0.25, 0.6}};
  const double width = 0.07 * (nx - 1);
  for (const auto& centre : centres) {
    const double di = i - std::round(centre[0] * (nx - 1)), dj = j - std::round(centre[1] * (ny - 1));
    hill = std::max(hill, centre[2] * std::exp(-(di * di + dj * dj) / (width * width)));
  }
  const double ground = topDepth + patches.relief * h * (1 - hill);
  return ground + k * (cartesianTop - ground) / c;
}

void writeSw4Image(const std::string& path, const RunDescription& run, int mode, double time,
                   const std::function<float(int, int, int)>& sample, const Sw4Patches& shape)
{
  // The patches, bottom first as SW4 writes them: below a curvilinear
  // patch's c spacings, the top refinedTop spacings at the grid's own,
  // the rest at twice it (or one patch).
  const int nx = run.samples[0], ny = run.samples[1], nz = run.samples[2], c = shape.curvilinear;
  const double h = run.spacing, topDepth = -(run.origin[2] + (nz - 1) * h);
  if (c < 0 || c >= nz - 1 || shape.relief < 0 || shape.relief >= std::max(c, 1) ||
      (c > 0 && shape.refinedTop > 0 && shape.refinedTop <= c))
    throw std::invalid_argument(path + ": no SW4 patches of a curvilinear top of " + std::to_string(c) +
                                " spacings, a relief of " + std::to_string(shape.relief) + " and a refined top of " +
                                std::to_string(shape.refinedTop) + " on " + std::to_string(nz) + " layers");
  struct Patch {
    int ratio, top, intervals; // in the grid's layers from the top
  };
  std::vector<Patch> patches;
  const int refinedTop = shape.refinedTop;
  if (refinedTop > 0 && refinedTop < nz - 1) {
    patches.push_back({2, refinedTop, (nz - 1 - refinedTop) / 2});
    patches.push_back({1, c, refinedTop - c});
  } else {
    patches.push_back({1, c, nz - 1 - c});
  }
  std::string bytes;
  put<int32_t>(bytes, 4);
  put<int32_t>(bytes, int32_t(patches.size() + (c > 0)));
  put<double>(bytes, time);
  put<int32_t>(bytes, -1);
  put<double>(bytes, -1);
  put<int32_t>(bytes, mode);
  put<int32_t>(bytes, c > 0);
  bytes.append("Fri Dec 18 00:00:00 2026\n", 25);
  for (const Patch& p : patches) {
    put<double>(bytes, h * p.ratio);
    put<double>(bytes, topDepth + p.top * h);
    for (const int size : {1, (nx - 1) / p.ratio + 1, 1, (ny - 1) / p.ratio + 1, 1, p.intervals + 1})
      put<int32_t>(bytes, size);
  }
  if (c > 0) {
    put<double>(bytes, h);
    put<double>(bytes, topDepth); // SW4 gives it no meaning
    for (const int size : {1, nx, 1, ny, 1, c + 1})
      put<int32_t>(bytes, size);
  }
  for (const Patch& p : patches)
    for (int k = 0; k <= p.intervals; ++k) // from the patch's top down
      for (int j = 0; j < ny; j += p.ratio)
        for (int i = 0; i < nx; i += p.ratio)
          put<float>(bytes, sample(i, j, nz - 1 - p.top - k * p.ratio));
  if (c > 0) {
    const auto depth = [&](int i, int j, int k) {
      return shape.depth ? shape.depth(i, j, k) : curvilinearDepth(run, shape, i, j, k);
    };
    // The world at each point's depth: a grid layer's values as they are,
    // between two layers linearly.
    for (int k = 0; k <= c; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
          const double below = std::max(0.0, (depth(i, j, k) - topDepth) / h);
          const int layer = std::min(int(below), nz - 2);
          const double w = below - layer;
          const float upper = sample(i, j, nz - 1 - layer);
          put<float>(bytes, w == 0 ? upper : float((1 - w) * upper + w * sample(i, j, nz - 2 - layer)));
        }
    for (int k = 0; k <= c; ++k)
      for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i)
          put<float>(bytes, float(depth(i, j, k)));
  }

  FileReplacement file(path);
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

void writeSw4Surface(const std::string& path, int nx, int ny, double h, int mode, double time,
                     const std::vector<float>& values)
{
  std::string bytes;
  const auto put = [&bytes](const auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
  put(int32_t(4));
  put(int32_t(1));
  put(double(time));
  put(int32_t(2));
  put(double(0));
  put(int32_t(mode));
  put(int32_t(0));
  bytes.append("Fri Dec 18 00:00:00 2026\n", 25);
  put(double(h));
  put(double(0));
  for (const int size : {nx, ny}) {
    put(int32_t(1));
    put(int32_t(size));
  }
  for (const float value : values)
    put(value);
  FileReplacement file(path);
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

void writeSw4Section(const std::string& path, int axis, double coordinate, int na, int nk, double h, double top,
                     int mode, double time, const std::vector<float>& values, int refinedTop)
{
  // The patches, bottom first as SW4 writes them, in layers from the top:
  // the top refinedTop at h, the rest at 2h (or one patch).
  struct Patch {
    int ratio, top, intervals;
  };
  std::vector<Patch> patches;
  if (refinedTop > 0 && refinedTop < nk - 1) {
    patches.push_back({2, refinedTop, (nk - 1 - refinedTop) / 2});
    patches.push_back({1, 0, refinedTop});
  } else {
    patches.push_back({1, 0, nk - 1});
  }
  std::string bytes;
  put<int32_t>(bytes, 4);
  put<int32_t>(bytes, int32_t(patches.size()));
  put<double>(bytes, time);
  put<int32_t>(bytes, axis);
  put<double>(bytes, coordinate);
  put<int32_t>(bytes, mode);
  put<int32_t>(bytes, 0);
  bytes.append("Fri Dec 18 00:00:00 2026\n", 25);
  for (const Patch& p : patches) {
    put<double>(bytes, h * p.ratio);
    put<double>(bytes, top + p.top * h);
    for (const int size : {1, (na - 1) / p.ratio + 1, 1, p.intervals + 1})
      put<int32_t>(bytes, size);
  }
  for (const Patch& p : patches)
    for (int k = 0; k <= p.intervals; ++k) // from the patch's top down
      for (int a = 0; a < na; a += p.ratio)
        put<float>(bytes, values[size_t(nk - 1 - p.top - k * p.ratio) * size_t(na) + size_t(a)]);
  FileReplacement file(path);
  if (!file.write(bytes.data(), bytes.size()) || !file.commit())
    throw std::runtime_error(path + ": cannot write: " + file.error().message());
}

namespace {
void check(int status, const std::string& path)
{
  if (status != NC_NOERR)
    throw std::runtime_error(path + ": cannot write NetCDF: " + nc_strerror(status));
}

// The grid's coordinates along an axis, in metres (z up).
std::vector<double> coordinatesOf(const RunDescription& run, int axis)
{
  // Uses the same origin and spacing as Sampling's world functions, so the coordinates stored in a
  // file belong to the points that were sampled.
  std::vector<double> values(size_t(run.samples[axis]));
  for (size_t i = 0; i < values.size(); ++i)
    values[i] = run.origin[axis] + run.spacing * double(i);
  return values;
}

// One volume of the world in the grid's order (x fastest, z up).
std::vector<float> volumeOf(const RunDescription& run, const std::function<float(int, int, int)>& sample)
{
  // Holds a whole volume in memory, with z varying slowest. This is the row-major order of the (z,
  // y, x) dimensions that the NetCDF and HDF5 writers declare.
  std::vector<float> values(size_t(run.samplesPerVolume()));
  size_t n = 0;
  for (int k = 0; k < run.samples[2]; ++k)
    for (int j = 0; j < run.samples[1]; ++j)
      for (int i = 0; i < run.samples[0]; ++i)
        values[n++] = sample(i, j, k);
  return values;
}

void writeNetcdf(const std::string& path, const RunDescription& run, const std::string& variable,
                 const std::vector<std::function<float(int, int, int)>>& volumes, const std::vector<double>& times)
{
  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  // Held until the function returns, because the two workers of writeDataset may both reach these
  // libraries, which cannot be assumed to be thread-safe. Sampling happens under the lock here, so
  // another grid-file job waits for it.
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  int id, dims[4], coordinate[4], var;
  check(nc_create(file.temporary().c_str(), NC_NETCDF4 | NC_CLOBBER, &id), path);
  // Without times the variable has only z, y and x. Entry 0 of the arrays then stays unset, and
  // the code starts at index 1 or passes the array plus one.
  const bool timed = !times.empty();
  const char* names[4] = {"time", "z", "y", "x"};
  const size_t lengths[4] = {times.size(), size_t(run.samples[2]), size_t(run.samples[1]), size_t(run.samples[0])};
  for (int d = timed ? 0 : 1; d < 4; ++d) {
    check(nc_def_dim(id, names[d], lengths[d], &dims[d]), path);
    check(nc_def_var(id, names[d], NC_DOUBLE, 1, &dims[d], &coordinate[d]), path);
    const std::string axis(1, "TZYX"[d]);
    check(nc_put_att_text(id, coordinate[d], "axis", 1, axis.c_str()), path);
    if (d > 0)
      check(nc_put_att_text(id, coordinate[d], "units", 1, "m"), path);
  }
  check(nc_put_att_text(id, coordinate[1], "positive", 2, "up"), path);
  check(nc_def_var(id, variable.c_str(), NC_FLOAT, timed ? 4 : 3, timed ? dims : dims + 1, &var), path);
  check(nc_enddef(id), path);
  // Dimensions are ordered z, y, x while the run's axes are x, y, z, so dimension d belongs to
  // axis 3 - d.
  for (int d = 1; d < 4; ++d)
    check(nc_put_var_double(id, coordinate[d], coordinatesOf(run, 3 - d).data()), path);
  if (timed)
    check(nc_put_var_double(id, coordinate[0], times.data()), path);
  for (size_t t = 0; t < volumes.size(); ++t) {
    const std::vector<float> values = volumeOf(run, volumes[t]);
    // Selects one whole volume at time index t: for t = 2, start is {2, 0, 0, 0} and count {1, nz,
    // ny, nx}. Untimed files skip the first entry, leaving no index to tell volumes apart, so they
    // take a single volume.
    const size_t start[4] = {t, 0, 0, 0}, count[4] = {1, lengths[1], lengths[2], lengths[3]};
    check(nc_put_vara_float(id, var, timed ? start : start + 1, timed ? count : count + 1, values.data()), path);
  }
  // Checked like the writes, since closing writes out what the library still holds, and done
  // before the rename.
  check(nc_close(id), path);
  commitOrThrow(file);
}

// A plane set's axes, the slower first as its files order them: the
// surface's y and x, a section x = const's z and y, y = const's z and x;
// and the coordinates of its kept points along each (z up).
struct PlaneAxes {
  int axis[2];
  std::vector<double> coordinates[2];
};

PlaneAxes planeAxesOf(const RunDescription& run, const PlaneSet& set)
{
  const bool surface = set.holds == PlaneHolds::Surface;
  PlaneAxes axes{{surface ? 1 : 2, surface ? 0 : 1 - set.axis}, {}};
  for (int d = 0; d < 2; ++d) {
    // decimation[0] along the plane's first axis (x, or a section's
    // horizontal one), decimation[1] along its second.
    const int every = set.decimation[1 - d];
    axes.coordinates[d].resize(size_t(set.samplesAlong(1 - d, run.samples[axes.axis[d]])));
    for (size_t i = 0; i < axes.coordinates[d].size(); ++i)
      axes.coordinates[d][i] = run.origin[axes.axis[d]] + run.spacing * every * double(i);
  }
  return axes;
}

// Where a section stands across its plane, in metres.
double sectionPlace(const RunDescription& run, const PlaneSet& set)
{
  return run.origin[set.axis] + run.spacing * set.index;
}

// A plane's kept points as the variable (time, y, x), (time, z, y) or
// (time, z, x) with the coordinates of the points kept and the steps'
// times; a section's place as a scalar coordinate variable.
void writeNetcdfPlane(const std::string& path, const RunDescription& run, const PlaneSet& set,
                      const std::vector<std::vector<float>>& steps, const std::vector<double>& times)
{
  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  const PlaneAxes axes = planeAxesOf(run, set);
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  int id, dims[3], coordinate[3], var;
  check(nc_create(file.temporary().c_str(), NC_NETCDF4 | NC_CLOBBER, &id), path);
  const std::string names[3] = {"time", std::string(1, "xyz"[axes.axis[0]]), std::string(1, "xyz"[axes.axis[1]])};
  const size_t lengths[3] = {times.size(), axes.coordinates[0].size(), axes.coordinates[1].size()};
  for (int d = 0; d < 3; ++d) {
    check(nc_def_dim(id, names[d].c_str(), lengths[d], &dims[d]), path);
    check(nc_def_var(id, names[d].c_str(), NC_DOUBLE, 1, &dims[d], &coordinate[d]), path);
    const std::string axis(1, char(std::toupper(names[d][0])));
    check(nc_put_att_text(id, coordinate[d], "axis", 1, axis.c_str()), path);
    if (d > 0)
      check(nc_put_att_text(id, coordinate[d], "units", 1, "m"), path);
    if (names[d] == "z")
      check(nc_put_att_text(id, coordinate[d], "positive", 2, "up"), path);
  }
  int place = -1;
  if (set.holds == PlaneHolds::Section) {
    const std::string name(1, "xy"[set.axis]);
    check(nc_def_var(id, name.c_str(), NC_DOUBLE, 0, nullptr, &place), path);
    check(nc_put_att_text(id, place, "axis", 1, name == "x" ? "X" : "Y"), path);
    check(nc_put_att_text(id, place, "units", 1, "m"), path);
  }
  check(nc_def_var(id, set.layout.variable.c_str(), NC_FLOAT, 3, dims, &var), path);
  check(nc_enddef(id), path);
  for (int d = 1; d < 3; ++d)
    check(nc_put_var_double(id, coordinate[d], axes.coordinates[d - 1].data()), path);
  if (place >= 0) {
    const double at = sectionPlace(run, set);
    check(nc_put_var_double(id, place, &at), path);
  }
  check(nc_put_var_double(id, coordinate[0], times.data()), path);
  for (size_t t = 0; t < steps.size(); ++t) {
    const size_t start[3] = {t, 0, 0}, count[3] = {1, lengths[1], lengths[2]};
    check(nc_put_vara_float(id, var, start, count, steps[t].data()), path);
  }
  check(nc_close(id), path);
  commitOrThrow(file);
}

// The same as an HDF5 dataset beside the datasets of its axes' and its
// times; a section's place as an attribute of the dataset.
void writeHdf5Plane(const std::string& path, const RunDescription& run, const PlaneSet& set,
                    const std::vector<std::vector<float>>& steps, const std::vector<double>& times)
{
  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  const PlaneAxes axes = planeAxesOf(run, set);
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  const hid_t h5 = H5Fcreate(file.temporary().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (h5 < 0)
    throw std::runtime_error(path + ": cannot write HDF5");
  bool good = true;
  const auto create = [&](const char* name, int rank, const hsize_t* dims, hid_t type) {
    const hid_t space = H5Screate_simple(rank, dims, nullptr);
    const hid_t set = H5Dcreate2(h5, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    H5Sclose(space);
    good = good && set >= 0;
    return set;
  };
  const hsize_t plane = hsize_t(axes.coordinates[0].size() * axes.coordinates[1].size());
  const hsize_t dims[3] = {hsize_t(times.size()), hsize_t(axes.coordinates[0].size()),
                           hsize_t(axes.coordinates[1].size())};
  const hid_t data = create(set.layout.variable.c_str(), 3, dims, H5T_NATIVE_FLOAT);
  const hid_t space = H5Dget_space(data);
  const hid_t memory = H5Screate_simple(1, &plane, nullptr);
  for (size_t t = 0; t < steps.size(); ++t) {
    const hsize_t start[3] = {hsize_t(t), 0, 0}, count[3] = {1, dims[1], dims[2]};
    good = good && H5Sselect_hyperslab(space, H5S_SELECT_SET, start, nullptr, count, nullptr) >= 0 &&
           H5Dwrite(data, H5T_NATIVE_FLOAT, memory, space, H5P_DEFAULT, steps[t].data()) >= 0;
  }
  H5Sclose(memory);
  H5Sclose(space);
  if (set.holds == PlaneHolds::Section) {
    const double at = sectionPlace(run, set);
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const hid_t attribute = H5Acreate2(data, set.axis == 0 ? "x" : "y", H5T_NATIVE_DOUBLE, scalar, H5P_DEFAULT,
                                       H5P_DEFAULT);
    good = good && attribute >= 0 && H5Awrite(attribute, H5T_NATIVE_DOUBLE, &at) >= 0;
    H5Aclose(attribute);
    H5Sclose(scalar);
  }
  H5Dclose(data);
  const auto write = [&](const char* name, const std::vector<double>& values) {
    const hsize_t length = values.size();
    const hid_t set = create(name, 1, &length, H5T_NATIVE_DOUBLE);
    good = good && H5Dwrite(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
    H5Dclose(set);
  };
  for (int d = 0; d < 2; ++d)
    write(std::string(1, "xyz"[axes.axis[d]]).c_str(), axes.coordinates[d]);
  write("time", times);
  good = H5Fclose(h5) >= 0 && good;
  if (!good)
    throw std::runtime_error(path + ": cannot write HDF5");
  commitOrThrow(file);
}

void writeHdf5(const std::string& path, const RunDescription& run, const std::string& dataset,
               const std::function<float(int, int, int)>& volume, const double* time)
{
  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  // Sampled before the lock is taken, so the slow part can run beside the other worker's library
  // calls.
  const std::vector<float> values = volumeOf(run, volume);
  const std::lock_guard<std::mutex> hold(gridLibraryLock());
  quietHdf5();
  const hid_t h5 = H5Fcreate(file.temporary().c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT);
  if (h5 < 0)
    throw std::runtime_error(path + ": cannot write HDF5");
  // Failures are gathered here instead of thrown at once, so the handles and the file are still
  // closed before the error is raised.
  bool good = true;
  const auto write = [&](const char* name, int rank, const hsize_t* dims, hid_t type, const void* values) {
    const hid_t space = H5Screate_simple(rank, dims, nullptr);
    const hid_t set = H5Dcreate2(h5, name, type, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT);
    // After one failure the later writes are skipped, but the data set's handle is still returned
    // because the caller closes it.
    good = good && set >= 0 && H5Dwrite(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, values) >= 0;
    H5Sclose(space);
    return set;
  };
  const hsize_t dims[3] = {hsize_t(run.samples[2]), hsize_t(run.samples[1]), hsize_t(run.samples[0])};
  const hid_t set = write(dataset.c_str(), 3, dims, H5T_NATIVE_FLOAT, values.data());
  // The mesh passes null and gets no time attribute; a speed file carries its step's time on the
  // data set itself.
  if (time) {
    const hid_t scalar = H5Screate(H5S_SCALAR);
    const hid_t attribute = H5Acreate2(set, "time", H5T_NATIVE_DOUBLE, scalar, H5P_DEFAULT, H5P_DEFAULT);
    good = good && attribute >= 0 && H5Awrite(attribute, H5T_NATIVE_DOUBLE, time) >= 0;
    H5Aclose(attribute);
    H5Sclose(scalar);
  }
  H5Dclose(set);
  for (int axis = 0; axis < 3; ++axis) {
    const std::vector<double> coordinates = coordinatesOf(run, axis);
    const hsize_t length = coordinates.size();
    H5Dclose(write(std::string(1, "xyz"[axis]).c_str(), 1, &length, H5T_NATIVE_DOUBLE, coordinates.data()));
  }
  // H5Fclose stands first so that it runs even when good is already false.
  good = H5Fclose(h5) >= 0 && good;
  if (!good)
    throw std::runtime_error(path + ": cannot write HDF5");
  commitOrThrow(file);
}
} // namespace

void writeBorder(const std::string& path)
{
  writeBorder(path, defaultRun(""));
}

void writeBorder(const std::string& path, const RunDescription& run)
{
  // A state-sized outline (about 1100 km by 650 km, tilted like a west
  // coast) drawn in world coordinates around the simulated box, then taken
  // back into the border file's own frame (the run's border scale and
  // offset).
  const int points = 360;
  const double tilt = -20 * M_PI / 180.0;
  std::string text = "# vtk DataFile Version 3.0\nstate border (demo)\nASCII\nDATASET POLYDATA\n";
  text += "POINTS " + std::to_string(points) + " float\n";
  char line[96];
  for (int p = 0; p < points; ++p) {
    // The wiggles have whole numbers of waves around the circle (7 and 19), so the outline meets
    // itself without a jump. They change the radius by at most 4 percent.
    const double t = 2 * M_PI * p / points;
    const double wiggle = 1.0 + 0.025 * std::sin(7 * t) + 0.015 * std::sin(19 * t + 1.0);
    const double u = 560000.0 * wiggle * std::cos(t);
    const double v = 330000.0 * wiggle * std::sin(t);
    const double worldXp = u * std::cos(tilt) - v * std::sin(tilt);
    const double worldYp = u * std::sin(tilt) + v * std::cos(tilt);
    // The file's axes are crossed: its x runs along world y and its y along world x. This inverts
    // world y = file x * scale[0] + offset[1] and world x = file y * scale[1] + offset[0], so the
    // index pairs are meant to differ.
    const double fileX = (worldYp - run.borderOffset[1]) / run.borderScale[0];
    const double fileY = (worldXp - run.borderOffset[0]) / run.borderScale[1];
    std::snprintf(line, sizeof line, "%.1f %.1f 0\n", fileX, fileY);
    text += line;
  }
  // VTK wants the number of lines, then the count of integers that follow. One closed line of 360
  // points has 361 indices, the last being point 0 again, and with its own length in front that
  // makes 362.
  text += "LINES 1 " + std::to_string(points + 2) + "\n" + std::to_string(points + 1);
  for (int p = 0; p < points; ++p)
    text += " " + std::to_string(p);
  text += " 0\n";

  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  {
    // The inner block closes the stream before the file is renamed.
    std::ofstream out(file.temporary(), std::ios::binary);
    out << text;
    if (!out.flush())
      throw std::runtime_error(path + ": write failed");
  }
  commitOrThrow(file);
}

bool isComplete(const std::string& dir)
{
  return isComplete(defaultRun(dir));
}

bool isComplete(const RunDescription& run)
{
  std::ifstream stamp(fs::path(run.dataDirectory) / stampName);
  std::string text((std::istreambuf_iterator<char>(stamp)), std::istreambuf_iterator<char>());
  if (text != stampFor(run))
    return false;
  if (!fs::is_regular_file(run.path(run.borderFile)))
    return false;
  try {
    if (run.hasMesh())
      checkVolumeSource(run.meshSource(), run);
    for (size_t i = 0; i < run.steps.size(); ++i)
      checkVolumeSource(stepSource(run, i), run);
  } catch (const InputError&) {
    return false;
  }
  return true;
}

void writeDataset(const std::string& dir, const std::function<void(int, int)>& progress)
{
  writeDataset(defaultRun(dir), progress);
}

void writeDataset(const RunDescription& run, const std::function<void(int, int)>& progress, const Sw4Patches& patches)
{
  const int refinedTop = patches.refinedTop;
  const std::string& dir = run.dataDirectory;
  fs::create_directories(dir);
  fs::remove(fs::path(dir) / stampName);
  const Sampling sampling(run); // the basin floors computed once, before the workers share them

  // One job per file; two workers, one per core.
  std::vector<std::function<void()>> jobs;
  jobs.push_back([&] { writeBorder(run.path(run.borderFile), run); });
  jobs.push_back([&] {
    const auto mesh = [&](int i, int j, int k) { return velocity(sampling, i, j, k); };
    if (!run.hasMesh())
      return; // a run without a mesh
    if (run.meshLayout.formatName() == std::string("sw4"))
      writeSw4Image(run.path(run.meshFile), run, sw4Mode(run.meshQuantity), 0, mesh, patches);
    else if (run.meshLayout.formatName() == std::string("netcdf"))
      writeNetcdf(run.path(run.meshFile), run, run.meshLayout.variable, {mesh}, {});
    else if (run.meshLayout.formatName() == std::string("hdf5"))
      writeHdf5(run.path(run.meshFile), run, run.meshLayout.variable, mesh, nullptr);
    else
      writeVolumes(run.path(run.meshFile), run, run.meshLayout, {mesh});
  });
  // One job a speed file (with its components).
  const size_t perFile = size_t(run.speedLayout.stepsPerFile);
  for (size_t first = 0; first < run.steps.size(); first += perFile) {
    // A file of no step whose volume the run saves is not written.
    bool saved = false;
    for (size_t index = first; index < std::min(first + perFile, run.steps.size()); ++index)
      saved = saved || savesVolume(run, run.steps[index]);
    if (!saved)
      continue;
    jobs.push_back([&, first] {
      const VolumeSource source = run.speedSource(first);
      const size_t count = std::min(perFile, run.steps.size() - first);
      std::vector<std::vector<std::function<float(int, int, int)>>> components(source.files.size());
      for (size_t index = first; index < first + count; ++index) {
        const int step = run.steps[index];
        const auto magnitude = [&, step](int i, int j, int k) { return speed(sampling, step, i, j, k); };
        if (source.files.size() == 1) {
          components[0].push_back(magnitude);
          continue;
        }
        for (size_t c = 0; c < source.files.size(); ++c)
          components[c].push_back([&, magnitude, c](int i, int j, int k) {
            return float(magnitude(i, j, k) * componentShare(run.speedFrom, c, i + j + k));
          });
      }
      for (size_t c = 0; c < source.files.size(); ++c) {
        std::vector<double> times;
        for (size_t index = first; index < first + count; ++index)
          times.push_back(run.timeOf(index));
        if (run.speedLayout.formatName() == std::string("netcdf"))
          writeNetcdf(source.files[c], run, run.speedLayout.variable, components[c], times);
        else if (run.speedLayout.formatName() == std::string("hdf5"))
          writeHdf5(source.files[c], run, run.speedLayout.variable, components[c].front(), &times.front());
        else if (run.speedLayout.formatName() == std::string("sw4"))
          writeSw4Image(source.files[c], run, sw4Mode(std::string("u") + "xyz"[c]), run.timeOf(first),
                        components[c].front(), patches);
        else
          writeVolumes(source.files[c], run, run.speedLayout, components[c]);
      }
    });
  }
  for (const PlaneSet& set : run.planeSets) {
    addPlaneJobs(jobs, run, set, sampling, refinedTop);
    if (set.holds == PlaneHolds::Surface && !set.peakFile.empty())
      jobs.push_back([&] { writeSurfacePeak(run, set, sampling); });
  }

  std::atomic<size_t> next{0};
  std::atomic<int> done{0};
  std::mutex failureLock;
  std::string failure;
  auto worker = [&] {
    for (size_t job; (job = next++) < jobs.size();) {
      try {
        jobs[job]();
      } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(failureLock);
        failure = e.what();
        next = jobs.size();
      }
      const int finished = ++done;
      if (progress) {
        std::lock_guard<std::mutex> lock(failureLock);
        progress(finished, int(jobs.size()));
      }
    }
  };
  std::thread second(worker);
  worker();
  second.join();
  if (!failure.empty())
    throw std::runtime_error(failure);

  std::ofstream(fs::path(dir) / stampName) << stampFor(run);
}

const std::vector<std::string>& layoutNames()
{
  static const std::vector<std::string> names{"plain",   "float64-surface-first", "fortran", "components",
                                              "components-last", "interleaved-mesh", "sw4", "sw4-refined",
                                              "sw4-topo-flat", "sw4-topo-relief",
                                              "netcdf",  "hdf5", "awp-surface", "awp-surface-full", "awp-surface-nomesh",
                                              "awp-sections", "awp-sections-volume", "sw4-surface",
                                              "sw4-sections", "netcdf-surface", "hdf5-surface",
                                              "netcdf-sections", "hdf5-sections", "specfem-surface",
                                              "seissol-hdf5", "seissol-binary"};
  return names;
}

bool leavesVolumesOut(const std::string& name)
{
  return name.rfind("awp-", 0) == 0 || name == "sw4-surface" || name == "sw4-sections" || name == "specfem-surface" ||
         name.rfind("seissol-", 0) == 0 ||
         name.rfind("netcdf-s", 0) == 0 || name.rfind("hdf5-s", 0) == 0;
}

int refinedTopOf(const std::string& name)
{
  // The run texts of sw4 and sw4-refined differ only in their opening comment, so the split is not
  // part of the run description. A caller has to pass this number to writeDataset along with the
  // run. The 19 must agree with that comment.
  return name == "sw4-refined" ? 19 : 0;
}

Sw4Patches sw4PatchesOf(const std::string& name)
{
  Sw4Patches patches(refinedTopOf(name));
  if (name.rfind("sw4-topo-", 0) == 0)
    patches.curvilinear = 10;
  if (name == "sw4-topo-relief")
    patches.relief = 3;
  return patches;
}

std::string layoutRunText(const std::string& name)
{
  const std::string region = "\n[region]\ntitle = \"State of California\"\n";
  if (name == "plain")
    return "# The demo world as the built-in run reads it.\n[values]\nbyte_order = \"big\"\n" + region;
  const std::string surfaceFirst = "[values]\nbyte_order = \"little\"\ntype = \"float64\"\nheader = 1024\n"
                                   "layers = \"surface_first\"\n";
  if (name == "float64-surface-first")
    return "# The demo world in 64-bit values, surface first, behind a 1024-byte header.\n" + surfaceFirst + region;
  if (name == "fortran")
    return "# The demo world in 64-bit values, surface first, behind a 1024-byte header, each volume a Fortran\n"
           "# record.\n" +
           surfaceFirst + "records = \"fortran\"\n" + region;
  if (name == "components")
    return "# The demo world's speed as three velocity components, five steps a file, little-endian.\n"
           "[values]\nbyte_order = \"little\"\n\n[files]\n"
           "velocity = [\"MZ47z_VX_R2_{step:04}00.bin\", \"MZ47z_VY_R2_{step:04}00.bin\", "
           "\"MZ47z_VZ_R2_{step:04}00.bin\"]\n\n"
           "[speed]\nsteps_per_file = 5\n" +
           region;
  if (name == "components-last")
    return "# The demo world's speed as three velocity components, two steps a file, each file named by the last\n"
           "# step it holds.\n"
           "[values]\nbyte_order = \"little\"\n\n[files]\n"
           "velocity = [\"SX96PS{last:07}\", \"SY96PS{last:07}\", \"SZ96PS{last:07}\"]\n\n"
           "[speed]\nsteps_per_file = 2\n" +
           region;
  const std::string sw4 = "[values]\nformat = \"sw4\"\n\n[files]\nmesh = \"demo.cycle=0000.s.3Dimg\"\n"
                          "velocity = [\"demo.cycle={step:04}.ux.3Dimg\", \"demo.cycle={step:04}.uy.3Dimg\", "
                          "\"demo.cycle={step:04}.uz.3Dimg\"]\n";
  if (name == "sw4")
    return "# The demo world as SW4 volume images of one patch: the mesh as a vs image, each step as its\n"
           "# velocity's ux, uy and uz.\n" +
           sw4 + region;
  if (name == "sw4-refined")
    return "# The demo world as SW4 volume images of two patches: the top 19 spacings at 800 m, the rest at\n"
           "# 1600 m.\n" +
           sw4 + region;
  if (name == "sw4-topo-flat")
    return "# The demo world as SW4 volume images with topography over flat ground: the top 10 spacings a\n"
           "# curvilinear patch, its z evenly spread from the surface to the Cartesian patch below.\n" +
           sw4 + region;
  if (name == "sw4-topo-relief")
    return "# The demo world as SW4 volume images with topography: the top 10 spacings a curvilinear patch over\n"
           "# hills up to three spacings high, their summits at the grid's top, the air above the ground no\n"
           "# data.\n" +
           sw4 + region;
  if (name == "netcdf")
    return "# The demo world in NetCDF: the mesh as the variable vs, the speed of every step as the variable\n"
           "# speed along a time dimension, with coordinates x, y, z and time.\n"
           "[values]\nformat = \"netcdf\"\n\n[files]\nmesh = \"demo_mesh.nc\"\nspeed = \"demo_speed.nc\"\n\n"
           "[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n" +
           region;
  if (name == "hdf5")
    return "# The demo world in HDF5: the mesh as the dataset vs, each step's speed as the dataset speed of a\n"
           "# file of its own, with its time.\n"
           "[values]\nformat = \"hdf5\"\n\n[files]\nmesh = \"demo_mesh.h5\"\nspeed = \"demo_{step:04}.h5\"\n\n"
           "[mesh]\nvariable = \"vs\"\n\n[speed]\nvariable = \"speed\"\n" +
           region;
  // Three little-endian 32-bit component files, five steps a file, each
  // named by the last step it holds; 22 steps end part-way through the
  // fifth file, written whole to step 250.
  const std::string awp = "[volume]\nsteps = []\n\n[surface]\nvelocity = [\"SX96PS{last:07}\", \"SY96PS{last:07}\", \"SZ96PS{last:07}\"]\n"
                          "byte_order = \"little\"\nsteps_per_file = 5\n";
  if (name == "awp-surface")
    return "# The demo world's mesh and its surface alone, as AWP-ODC saves them for movies: the velocity's\n"
           "# components at every second point along x and y.\n" +
           awp + "decimate = [2, 2]\n" + region;
  if (name == "awp-surface-nomesh")
    return "# awp-surface without a velocity mesh, as a code that keeps its model in a mesh of its own saves\n"
           "# it: the grid from the run file, no basin drawn.\n"
           "[files]\nmesh = \"\"\n\n" +
           awp + "decimate = [2, 2]\n" + region;
  if (name == "awp-surface-full")
    return "# The demo world's mesh and its surface alone, as AWP-ODC saves them for movies: the velocity's\n"
           "# components at every point.\n" +
           awp + region;
  // The wall the close ups draw, x index 300 of 750, as a section of its
  // own in the surface's layout.
  const std::string sections = awp + "decimate = [2, 2]\n\n[[sections]]\nx_index = 300\nvelocity = "
                               "[\"WX96PS{last:07}\", \"WY96PS{last:07}\", \"WZ96PS{last:07}\"]\n"
                               "byte_order = \"little\"\nsteps_per_file = 5\n";
  if (name == "awp-sections")
    return "# The demo world's mesh, its surface (every second point) and the section at x = -60 km alone, as\n"
           "# AWP-ODC saves them for movies.\n" +
           sections + region;
  if (name == "awp-sections-volume") {
    // The steps the depth sweep and the zoom-in draw whole.
    std::string text = "# The demo world's mesh, its surface (every second point), the section at x = -60 km, and the\n"
                       "# volume of steps 30 and 90 alone.\n" +
                       sections + region;
    text.replace(text.find("[volume]\nsteps = []"), 19, "[volume]\nsteps = [30, 90]");
    return text;
  }
  const std::string sw4Surface =
    "[values]\nformat = \"sw4\"\n\n[files]\nmesh = \"demo.cycle=0000.s.3Dimg\"\n\n[volume]\nsteps = []\n\n"
    "[surface]\nspeed = \"demo.cycle={step:04}.z=0.magdudt.sw4img\"\npeak = \"demo.z=0.hmaxdudt.sw4img\"\n";
  if (name == "sw4-surface")
    return "# The demo world's mesh as an SW4 vs image and its surface alone, as SW4 saves it for movies: one\n"
           "# plane image z = 0 of the speed (magdudt) a step, and its running maximum (hmaxdudt).\n" +
           sw4Surface + region;
  // The wall of the close ups, x index 300, and a plane no movie draws.
  if (name == "sw4-sections")
    return "# sw4-surface and two sections as SW4 saves them: plane images x = 240000 (the wall of the close\n"
           "# ups, x = -60 km) and y = 200000 (y = 50 km) of the speed (magdudt), one a step each.\n" +
           sw4Surface +
           "\n[[sections]]\nx_index = 300\nspeed = \"demo.cycle={step:04}.x=240000.magdudt.sw4img\"\n"
           "\n[[sections]]\ny_index = 250\nspeed = \"demo.cycle={step:04}.y=200000.magdudt.sw4img\"\n" +
           region;
  const std::string netcdfSurface =
    "[files]\nmesh = \"demo_mesh.nc\"\n\n[mesh]\nformat = \"netcdf\"\nvariable = \"vs\"\n\n"
    "[volume]\nsteps = []\n\n[surface]\nformat = \"netcdf\"\nspeed = \"demo_surface.nc\"\nvariable = \"speed\"\n";
  if (name == "netcdf-surface")
    return "# The demo world's mesh in NetCDF and its surface alone: the speed of every step as the variable\n"
           "# speed (time, y, x), with coordinates x, y and time.\n" +
           netcdfSurface + region;
  if (name == "netcdf-sections")
    return "# The demo world's mesh in NetCDF, its surface and the section at x = -60 km alone: the speed of\n"
           "# every step as the variables speed (time, y, x) and (time, z, y), with coordinates x, y, z and\n"
           "# time, the section's place as a scalar x.\n" +
           netcdfSurface +
           "\n[[sections]]\nx_index = 300\nformat = \"netcdf\"\nspeed = \"demo_section.nc\"\n"
           "variable = \"speed\"\n" +
           region;
  // The mesh as the hdf5 layout's; the planes each one dataset of every
  // step in a file of its own.
  const std::string hdf5Surface =
    "[files]\nmesh = \"demo_mesh.h5\"\n\n[mesh]\nformat = \"hdf5\"\nvariable = \"vs\"\n\n"
    "[volume]\nsteps = []\n\n[surface]\nformat = \"hdf5\"\nspeed = \"demo_surface.h5\"\nvariable = \"speed\"\n";
  if (name == "hdf5-surface")
    return "# The demo world's mesh in HDF5 and its surface alone: the speed of every step as the dataset speed\n"
           "# (time, y, x), beside the datasets x, y and time.\n" +
           hdf5Surface + region;
  if (name == "hdf5-sections")
    return "# The demo world's mesh in HDF5, its surface and the section at x = -60 km alone: the speed of\n"
           "# every step as the datasets speed (time, y, x) and (time, z, y), beside their axes' and time's,\n"
           "# the section's place as the attribute x.\n" +
           hdf5Surface +
           "\n[[sections]]\nx_index = 300\nformat = \"hdf5\"\nspeed = \"demo_section.h5\"\n"
           "variable = \"speed\"\n" +
           region;
  if (name == "specfem-surface")
    return "# The demo world's mesh and its surface alone, as SPECFEM3D saves it for movies: a moviedata file a\n"
           "# frame of the velocity at the corners of faces about twice the grid's spacing across, their corners\n"
           "# off the grid's points, and the shakingdata of the peaks.\n"
           "[volume]\nsteps = []\n\n[surface]\nformat = \"specfem\"\nspeed = \"moviedata{step:06}\"\n"
           "peak = \"shakingdata\"\n" +
           region;
  if (name == "seissol-hdf5" || name == "seissol-binary") {
    const bool binary = name == "seissol-binary";
    return std::string("# The demo world's mesh and its surface alone, as SeisSol saves its free-surface output: one\n"
                       "# XDMF of every step naming triangles about twice the grid's spacing across, their corners\n"
                       "# off the grid's points, and the velocity's v1, v2, v3 a triangle, ") +
           (binary ? "in raw binary files\n# (demo-binary-surface_cell/mesh0/v1.bin ...).\n"
                   : "in HDF5 files\n# (demo-surface_cell.h5, demo-surface_vertex.h5).\n") +
           "[volume]\nsteps = []\n\n[surface]\nformat = \"seissol\"\nspeed = \"" +
           (binary ? "demo-binary-surface.xdmf" : "demo-surface.xdmf") + "\"\n" + region;
  }
  if (name == "interleaved-mesh")
    return "# The demo world's mesh as three values a point (vp, vs, density), vs the second.\n"
           "[mesh]\nvalues_per_point = 3\nvalue = 2\n" +
           region;
  std::string known;
  for (const std::string& n : layoutNames())
    known += (known.empty() ? "" : ", ") + n;
  throw std::invalid_argument("unknown layout '" + name + "' (known: " + known + ")");
}

} // namespace demo
