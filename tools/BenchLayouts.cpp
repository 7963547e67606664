#include "BenchLayouts.h"

#include "DemoData.h"
#include "Grid.h"
#include "RunFile.h"
#include "Sw4Image.h"
#include "VolumeLayout.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include <vtkSmartPointer.h>

namespace fs = std::filesystem;

namespace {

// The reading bound of the demo run, for every layout.
constexpr double readingBound = 1.5;

// The mesh and the first six saved steps of the demo world: enough volumes
// to time, a sixth of the disk space.
RunDescription layoutSet(const std::string& name, const std::string& dir)
{
  const std::string text = demo::layoutRunText(name) + "\n[steps]\nfirst = 10\nlast = 60\nstride = 10\n";
  fs::create_directories(dir);
  std::ofstream(dir + "/" + runFileName) << text;
  const RunDescription written = loadRunFile(dir);
  if (!demo::isComplete(written)) {
    std::printf("  writing the demo world as %s into %s ...\n", name.c_str(), dir.c_str());
    demo::writeDataset(written, {}, demo::sw4PatchesOf(name));
  }
  return loadRun(dir);
}

// The processor seconds of the scene's reader over the mesh and the
// steps, in order, each next step read ahead on the second core.
double readerSeconds(const RunDescription& run)
{
  auto reader = vtkSmartPointer<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(reader, run, run.speedLayout);
  gridRowsInFileOrder(reader);
  const double before = vtkOndalumeVolumeFileReader::SecondsReading();
  const auto read = [&reader] {
    reader->Update();
    const std::string failure = reader->TakeFailure();
    if (!failure.empty())
      throw std::runtime_error(failure);
  };
  reader->SetSource(run.meshSource());
  read();
  for (size_t i = 0; i < run.steps.size(); ++i) {
    reader->SetSource(run.speedSource(i));
    reader->SetNextSourceHint(i + 1 < run.steps.size() ? run.speedSource(i + 1) : VolumeSource());
    read();
  }
  return vtkOndalumeVolumeFileReader::SecondsReading() - before;
}

double processorSeconds()
{
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// A plain read() of the bytes of one volume from each of its files, and a
// byte swap of their words, into one buffer that is reused.
double plainSeconds(const RunDescription& run)
{
  std::vector<VolumeSource> sources{run.meshSource()};
  for (size_t i = 0; i < run.steps.size(); ++i)
    sources.push_back(run.speedSource(i));
  // One buffer, touched before the clock starts, as the reader's pooled
  // volumes are.
  static std::vector<uint64_t> buffer;
  if (buffer.empty())
    buffer.assign(size_t(run.samplesPerVolume()) * 12 / 8 + 1, 1); // 12 bytes a point: three 32-bit values
  const double start = processorSeconds();
  for (const VolumeSource& source : sources) {
    for (size_t c = 0; c < source.filesRead(); ++c) {
      // The values' bytes: where the layout puts them, or after an
      // image's header and patches.
      VolumeLayout l = source.layout;
      size_t bytes = size_t(l.recordBytes(run.samplesPerVolume()));
      off_t at = off_t(l.valuesOffset(run.samplesPerVolume(), source.volume));
      if (l.formatName() == std::string("sw4")) {
        const Sw4Image image = readSw4Image(source.files[c]);
        l.valueBytes = image.precision;
        at = off_t(image.patches.front().offset);
        bytes = size_t(image.fileBytes() - image.patches.front().offset);
      }
      if (buffer.size() < bytes / 8 + 1)
        buffer.resize(bytes / 8 + 1, 1);
      const int fd = ::open(source.files[c].c_str(), O_RDONLY);
      char* into = reinterpret_cast<char*>(buffer.data());
      size_t done = 0;
      while (fd >= 0 && done < bytes) {
        const ssize_t got = ::pread(fd, into + done, bytes - done, at + off_t(done));
        if (got <= 0)
          break;
        done += size_t(got);
      }
      if (fd >= 0)
        ::close(fd);
      if (l.valueBytes == 8)
        for (uint64_t* w = buffer.data(), *end = w + bytes / 8; w < end; ++w)
          *w = __builtin_bswap64(*w);
      else
        for (uint32_t* w = reinterpret_cast<uint32_t*>(buffer.data()), *end = w + bytes / 4; w < end; ++w)
          *w = __builtin_bswap32(*w);
    }
  }
  return processorSeconds() - start;
}

} // namespace

bool benchLayouts(const std::string& work)
{
  std::printf("reading each layout: the mesh and six steps of the demo world, processor seconds of the reader\n"
              "(both threads) against a plain read() and byte swap of the same bytes; the best of three\n");
  std::printf("%-24s %8s %8s %6s\n", "layout", "reader", "plain", "ratio");
  bool within = true;
  for (const std::string& name : demo::layoutNames()) {
    if (demo::leavesVolumesOut(name))
      continue; // no volume to time
    const RunDescription run = layoutSet(name, work + "/layouts/" + name);
    double ours = 1e30, plain = 1e30;
    for (int round = 0; round < 3; ++round) {
      plain = std::min(plain, plainSeconds(run));
      ours = std::min(ours, readerSeconds(run));
    }
    const double ratio = ours / plain;
    // Patches of several spacings are interpolated onto the grid, a
    // curvilinear one resampled: work beyond reading, measured but not
    // bound.
    const bool interpolated = demo::refinedTopOf(name) > 0 || demo::sw4PatchesOf(name).curvilinear > 0;
    within = within && (interpolated || ratio <= readingBound);
    if (interpolated)
      std::printf("%-24s %8.3f %8.3f %6.2f  (interpolated onto the finest spacing: no bound)\n", name.c_str(), ours,
                  plain, ratio);
    else
      std::printf("%-24s %8.3f %8.3f %6.2f  (bound %.2f)  %s\n", name.c_str(), ours, plain, ratio, readingBound,
                  ratio <= readingBound ? "ok" : "OVER");
  }
  return within;
}
