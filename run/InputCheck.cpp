#include "InputCheck.h"

#include "BorderFile.h"
#include "MessageText.h"
#include "GridFile.h"
#include "Sw4Image.h"
#include "VolumeRead.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include <vtkPolyData.h>

namespace {
std::string gridOf(const RunDescription& run)
{
  return gridText(run.samples[0], run.samples[1], run.samples[2]);
}

// What a file of the layout should hold, for a message about its size.
std::string expectedText(const RunDescription& run, const VolumeLayout& l, int volumes)
{
  const long long samples = run.samplesPerVolume();
  VolumeLayout plain;
  plain.bigEndian = l.bigEndian;
  if (l == plain && volumes == 1)
    return std::to_string(run.volumeBytes()) + " (" + gridOf(run) + (l.bigEndian ? " big" : " little") +
           "-endian floats)";
  std::string out = std::to_string(l.fileBytes(samples, volumes)) + " (";
  if (l.headerBytes > 0)
    out += "a header of " + std::to_string(l.headerBytes) + " bytes and ";
  out += std::to_string(volumes) + (volumes == 1 ? " volume" : " volumes") + " of " + gridOf(run) + " points, " +
         std::to_string(l.valuesPerPoint) + (l.valuesPerPoint == 1 ? " value" : " values") + " a point, " +
         std::to_string(l.valueBytes * 8) + "-bit " + (l.bigEndian ? "big" : "little") + "-endian" +
         (l.recordMarkers ? ", each a Fortran record with 8 bytes of markers" : "") + ")";
  return out;
}

// An SW4 image's header and patches, checked against the run's grid.
void checkImageOfSource(const std::string& path, const RunDescription& run)
{
  const Sw4Image image = readSw4Image(path);
  if (image.samples(0) != run.samples[0] || image.samples(1) != run.samples[1] || image.samples(2) != run.samples[2])
    throw InputError(path + ": a grid of " + gridText(image.samples(0), image.samples(1), image.samples(2)) +
                     ", not the run's " + gridOf(run));
}

// A NetCDF variable or HDF5 dataset: the run's grid, and the step's time.
void checkGridFileOfSource(const std::string& path, const VolumeSource& source, const RunDescription& run)
{
  const GridVariable grid = describeGridVariable(source.layout.format, path, source.layout.variable);
  if (grid.samples[0] != run.samples[0] || grid.samples[1] != run.samples[1] || grid.samples[2] != run.samples[2])
    throw InputError(path + ": " + grid.text() + ": not the run's grid of " + gridOf(run));
  if (size_t(source.volume) >= grid.times)
    throw InputError(path + ": " + grid.text() + ": no time " + std::to_string(source.volume + 1));
}

void checkFileOfSource(const std::string& path, const VolumeSource& source, const RunDescription& run)
{
  if (source.layout.format == FileFormat::Sw4)
    return checkImageOfSource(path, run);
  if (source.layout.format == FileFormat::Netcdf || source.layout.format == FileFormat::Hdf5)
    return checkGridFileOfSource(path, source, run);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw InputError(path + ": cannot open: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    throw InputError(path + ": not a regular file");
  const VolumeLayout& l = source.layout;
  const long long samples = run.samplesPerVolume(), size = info.st_size;
  // A file holds its step's volume at least, and no more than a file of the
  // layout holds: a run may show the first steps of its last file alone.
  const int needed = source.volume + 1, most = l.stepsPerFile;
  const long long stride = l.volumeStride(samples);
  const bool whole = size >= l.headerBytes && (size - l.headerBytes) % stride == 0;
  const long long volumes = whole ? (size - l.headerBytes) / stride : -1;
  if (volumes < needed || volumes > most) {
    std::string problem = path + ": " + std::to_string(size) + " bytes, expected ";
    if (most == 1)
      problem += expectedText(run, l, 1);
    else if (whole && volumes < needed)
      problem += expectedText(run, l, needed) + " at least: it holds " + std::to_string(volumes) + " of the " +
                 std::to_string(most) + " volumes a file holds, and the run reads volume " + std::to_string(needed);
    else
      problem += expectedText(run, l, most) + ", or fewer whole volumes down to " + std::to_string(needed);
    throw InputError(problem);
  }
  if (l.recordMarkers) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
      throw InputError(path + ": cannot open: " + std::strerror(errno));
    const std::string problem = recordMarkerProblem(fd, l, samples, source.volume);
    ::close(fd);
    if (!problem.empty())
      throw InputError(path + ": " + problem);
  }
}
} // namespace

void checkVolumeSource(const VolumeSource& source, const RunDescription& run)
{
  for (size_t c = 0; c < source.filesRead(); ++c)
    checkFileOfSource(source.files[c], source, run);
}

void checkVolumeFile(const std::string& path, const RunDescription& run)
{
  VolumeSource source;
  source.files = {path};
  source.layout.bigEndian = run.speedLayout.bigEndian;
  checkVolumeSource(source, run);
}

std::vector<std::string> runFileProblems(const RunDescription& run, vtkSmartPointer<vtkPolyData>* border)
{
  std::vector<std::string> problems;
  std::set<std::string> told;
  const auto volume = [&](const std::string& field, const VolumeSource& source, const std::string& what) {
    try {
      checkVolumeSource(source, run);
    } catch (const InputError& e) {
      // A file that several steps share is told of once.
      if (told.insert(e.what()).second)
        problems.push_back(run.where(field) + ": " + what + e.what());
    }
  };
  volume("files.mesh", run.meshSource(), "");
  const std::string speedField =
    !run.velocityPatterns.empty() ? "files.velocity" : run.speedFiles.empty() ? "steps" : "files.speed";
  for (size_t i = 0; i < run.steps.size(); ++i)
    volume(speedField, run.speedSource(i), "step " + std::to_string(run.steps[i]) + ": ");
  try {
    vtkSmartPointer<vtkPolyData> read = readBorderFile(run.path(run.borderFile));
    if (border)
      *border = read;
  } catch (const std::exception& e) {
    problems.push_back(run.where("files.border") + ": " + e.what());
  }
  return problems;
}

std::vector<std::string> fileSetDescriptions(const RunDescription& run)
{
  const auto plural = [](size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<std::string> lines;
  // An image describes itself: its header, patches and time.
  const auto image = [](const std::string& path) {
    try {
      return readSw4Image(path).text();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  // NetCDF and HDF5 too.
  const auto variable = [](const VolumeLayout& layout, const std::string& path) {
    try {
      return describeGridVariable(layout.format, path, layout.variable).text();
    } catch (const std::exception& e) {
      return std::string(e.what());
    }
  };
  const auto gridFile = [](const VolumeLayout& layout) {
    return layout.format == FileFormat::Netcdf || layout.format == FileFormat::Hdf5;
  };
  if (gridFile(run.meshLayout))
    lines.push_back("mesh: 1 file, " + variable(run.meshLayout, run.path(run.meshFile)));
  else if (run.meshLayout.format == FileFormat::Sw4)
    lines.push_back("mesh: 1 SW4 volume image of " + run.meshQuantity + ": " + image(run.path(run.meshFile)));
  else
    lines.push_back("mesh: 1 file, " + run.meshLayout.text());
  const VolumeLayout& l = run.speedLayout;
  if (gridFile(l) && !run.steps.empty()) {
    const size_t files = run.speedFileNames().size();
    lines.push_back("speed: " + plural(files, "file", "files") + ", " +
                    plural(size_t(l.stepsPerFile), "step a file", "steps a file") + ", the first " +
                    variable(l, run.speedPath(0)));
    return lines;
  }
  if (l.format == FileFormat::Sw4 && !run.steps.empty()) {
    const size_t components = run.speedNames(0).size();
    std::string speed = "speed: " + plural(components, "SW4 volume image", "SW4 volume images") + " a step (" +
                        plural(run.speedFileNames().size(), "file", "files") + "), the first " +
                        image(run.speedPath(0)) + "; times from " + shortNumber(run.timeOf(0)) + " to " +
                        shortNumber(run.timeOf(run.steps.size() - 1));
    speed += run.speedFrom == SpeedFrom::Horizontal ? "; |v| = \u221a(ux\u00b2+uy\u00b2), the horizontal speed"
                                                    : "; |v| = \u221a(ux\u00b2+uy\u00b2+uz\u00b2)";
    lines.push_back(speed);
    return lines;
  }
  const size_t files = run.speedFileNames().size();
  std::string speed = "speed: ";
  if (run.velocityPatterns.empty())
    speed += plural(files, "file", "files");
  else
    speed += plural(run.speedNames(0).size(), "component file", "component files") + " a step";
  speed += ", " + plural(size_t(l.stepsPerFile), "step a file", "steps a file");
  if (!run.velocityPatterns.empty())
    speed += " (" + plural(files, "file", "files") + ")";
  speed += ", " + l.text();
  if (run.speedFrom == SpeedFrom::Components)
    speed += "; |v| = \u221a(vx\u00b2+vy\u00b2+vz\u00b2)";
  else if (run.speedFrom == SpeedFrom::Horizontal)
    speed += "; |v| = \u221a(vx\u00b2+vy\u00b2), the horizontal speed";
  lines.push_back(speed);
  return lines;
}

CheckedRun checkRun(RunDescription run)
{
  CheckedRun checked{std::move(run), nullptr};
  if (checked.run.file.empty())
    return checked;
  std::string text;
  for (const std::string& problem : runFileProblems(checked.run, &checked.border))
    text += (text.empty() ? "" : "\n") + problem;
  if (!text.empty())
    throw InputError(text);
  return checked;
}

vtkPolyData* borderOf(const CheckedRun& checked)
{
  if (!checked.border)
    checked.border = readBorderFile(checked.run.path(checked.run.borderFile));
  return checked.border;
}
