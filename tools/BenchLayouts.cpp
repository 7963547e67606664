#include "BenchLayouts.h"

#include "DemoData.h"
#include "Grid.h"
#include "RunDescription.h"
#include "VolumeLayout.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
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
  RunDescription run = loadRun(dir);
  if (!demo::isComplete(run)) {
    std::printf("  writing the demo world as %s into %s ...\n", name.c_str(), dir.c_str());
    demo::writeDataset(run);
  }
  return run;
}

// The processor seconds of the scene's reader over the mesh and the
// steps, in order, each next step read ahead on the second core.
double readerSeconds(const RunDescription& run)
{
  auto reader = vtkSmartPointer<vtkOndalumeVolumeFileReader>::New();
  applyVolumeLayout(reader, run, run.speedLayout);
  gridRowsInFileOrder(reader);
  const double before = vtkOndalumeVolumeFileReader::SecondsReading();
  reader->SetSource(run.meshSource());
  reader->Update();
  for (size_t i = 0; i < run.steps.size(); ++i) {
    reader->SetSource(run.speedSource(i));
    reader->SetNextSourceHint(i + 1 < run.steps.size() ? run.speedSource(i + 1) : VolumeSource());
    reader->Update();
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
  std::vector<uint64_t> buffer;
  const double start = processorSeconds();
  for (const VolumeSource& source : sources) {
    const VolumeLayout& l = source.layout;
    const size_t bytes = size_t(l.recordBytes(run.samplesPerVolume()));
    buffer.resize(bytes / 8 + 1);
    for (size_t c = 0; c < source.filesRead(); ++c) {
      const int fd = ::open(source.files[c].c_str(), O_RDONLY);
      char* into = reinterpret_cast<char*>(buffer.data());
      size_t done = 0;
      const off_t at = off_t(l.valuesOffset(run.samplesPerVolume(), source.volume));
      while (fd >= 0 && done < bytes) {
        const ssize_t got = ::pread(fd, into + done, bytes - done, at + off_t(done));
        if (got <= 0)
          break;
        done += size_t(got);
      }
      if (fd >= 0)
        ::close(fd);
      if (l.valueBytes == 8)
        for (uint64_t& w : buffer)
          w = __builtin_bswap64(w);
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
    const RunDescription run = layoutSet(name, work + "/layouts/" + name);
    double ours = 1e30, plain = 1e30;
    for (int round = 0; round < 3; ++round) {
      plain = std::min(plain, plainSeconds(run));
      ours = std::min(ours, readerSeconds(run));
    }
    const double ratio = ours / plain;
    within = within && ratio <= readingBound;
    std::printf("%-24s %8.3f %8.3f %6.2f  (bound %.2f)  %s\n", name.c_str(), ours, plain, ratio, readingBound,
                ratio <= readingBound ? "ok" : "OVER");
  }
  return within;
}
