#include "DemoData.h"

#include "FileReplace.h"
#include "Grid.h"
#include "RunDescription.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace demo {
namespace {

constexpr const char* stampName = ".ondalume-demo-complete";
constexpr const char* stampText = "ondalume demo dataset 1\n";

// The stamp of a complete set: for another run than the default, with
// the run's description, so that a set of another run is not taken for it.
std::string stampFor(const RunDescription& run)
{
  if (run.file.empty())
    return stampText;
  std::string text = run.text();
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
    const double u = (dx * std::cos(a) + dy * std::sin(a)) / b.rx;
    const double v = (-dx * std::sin(a) + dy * std::cos(a)) / b.ry;
    const double rho2 = u * u + v * v;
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
  double depthOf(int k) const { return run.spacing * (run.last(2) - k); }
  double floor(int i, int j) const { return floors[size_t(j) * nx + i]; }

  RunDescription run;
  int nx, ny;
  std::vector<float> floors;
};

const Sampling& defaultSampling()
{
  static const Sampling sampling(defaultRun(""));
  return sampling;
}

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

float speed(const Sampling& g, int step, int i, int j, int k)
{
  const double front = 2500.0 * step; // radius of the wave front, m
  const double hz = g.worldZ(g.run.last(2)) - hypoDepth;
  const double dx = g.worldX(i) - hypoX, dy = g.worldY(j) - hypoY, dz = g.worldZ(k) - hz;
  const double r = std::sqrt(dx * dx + dy * dy + dz * dz);

  // Sediments amplify the shaking near the surface and make it last longer.
  const double floor = g.floor(i, j);
  const double basin = floor > 0 ? std::min(1.0, floor / 3000.0) * std::exp(-g.depthOf(k) / 6000.0) : 0.0;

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
    shape = std::max(std::exp(-(offset / width) * (offset / width)), coda);
  }
  return float(std::min(3.2, amplitude * shape + 1e-7));
}
} // namespace

std::vector<int> timeSteps()
{
  std::vector<int> steps;
  for (int s = 10; s <= 220; s += 10)
    steps.push_back(s);
  return steps;
}

float velocityAt(int i, int j, int k)
{
  return velocity(defaultSampling(), i, j, k);
}

float speedAt(int step, int i, int j, int k)
{
  return speed(defaultSampling(), step, i, j, k);
}

namespace {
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
  const int nx = run.samples[0], ny = run.samples[1], nz = run.samples[2];
  std::vector<uint32_t> words(size_t(nx) * ny * nz);
  size_t n = 0;
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const float value = sample(i, j, k);
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        words[n++] = run.bigEndian ? __builtin_bswap32(bits) : bits;
      }

  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  std::FILE* out = std::fopen(file.temporary().c_str(), "wb");
  if (!out)
    throw std::runtime_error(path + ": cannot create: " + std::strerror(errno));
  const size_t written = std::fwrite(words.data(), 4, words.size(), out);
  const bool closed = std::fclose(out) == 0;
  if (written != words.size() || !closed)
    throw std::runtime_error(path + ": write failed: " + std::strerror(errno));
  commitOrThrow(file);
}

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
    const double t = 2 * M_PI * p / points;
    const double wiggle = 1.0 + 0.025 * std::sin(7 * t) + 0.015 * std::sin(19 * t + 1.0);
    const double u = 560000.0 * wiggle * std::cos(t);
    const double v = 330000.0 * wiggle * std::sin(t);
    const double worldXp = u * std::cos(tilt) - v * std::sin(tilt);
    const double worldYp = u * std::sin(tilt) + v * std::cos(tilt);
    const double fileX = (worldYp - run.borderOffset[1]) / run.borderScale[0];
    const double fileY = (worldXp - run.borderOffset[0]) / run.borderScale[1];
    std::snprintf(line, sizeof line, "%.1f %.1f 0\n", fileX, fileY);
    text += line;
  }
  text += "LINES 1 " + std::to_string(points + 2) + "\n" + std::to_string(points + 1);
  for (int p = 0; p < points; ++p)
    text += " " + std::to_string(p);
  text += " 0\n";

  FileReplacement file(path);
  if (file.temporary().empty())
    throw std::runtime_error(path + ": cannot create: " + file.error().message());
  {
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
  std::error_code ec;
  if (fs::file_size(run.path(run.meshFile), ec) != uintmax_t(run.volumeBytes()) || ec)
    return false;
  if (!fs::is_regular_file(run.path(run.borderFile)))
    return false;
  for (size_t i = 0; i < run.steps.size(); ++i)
    if (fs::file_size(run.speedPath(i), ec) != uintmax_t(run.volumeBytes()) || ec)
      return false;
  return true;
}

void writeDataset(const std::string& dir, const std::function<void(int, int)>& progress)
{
  writeDataset(defaultRun(dir), progress);
}

void writeDataset(const RunDescription& run, const std::function<void(int, int)>& progress)
{
  const std::string& dir = run.dataDirectory;
  fs::create_directories(dir);
  fs::remove(fs::path(dir) / stampName);
  const Sampling sampling(run); // the basin floors computed once, before the workers share them

  // One job per file; two workers, one per core.
  std::vector<std::function<void()>> jobs;
  jobs.push_back([&] { writeBorder(run.path(run.borderFile), run); });
  jobs.push_back([&] {
    writeVolume(run.path(run.meshFile), run, [&](int i, int j, int k) { return velocity(sampling, i, j, k); });
  });
  for (size_t index = 0; index < run.steps.size(); ++index)
    jobs.push_back([&, index] {
      const int step = run.steps[index];
      writeVolume(run.speedPath(index), run,
                  [&, step](int i, int j, int k) { return speed(sampling, step, i, j, k); });
    });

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

} // namespace demo
