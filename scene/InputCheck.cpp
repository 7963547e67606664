#include "InputCheck.h"

#include "BorderFile.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include <vtkPolyData.h>

void checkVolumeFile(const std::string& path, const RunDescription& run)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw InputError(path + ": cannot open: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    throw InputError(path + ": not a regular file");
  if (info.st_size != run.volumeBytes())
    throw InputError(path + ": " + std::to_string(info.st_size) + " bytes, expected " +
                     std::to_string(run.volumeBytes()) + " (" + std::to_string(run.samples[0]) + " x " +
                     std::to_string(run.samples[1]) + " x " + std::to_string(run.samples[2]) +
                     (run.bigEndian ? " big" : " little") + "-endian floats)");
}

std::vector<std::string> runFileProblems(const RunDescription& run, vtkSmartPointer<vtkPolyData>* border)
{
  std::vector<std::string> problems;
  const auto volume = [&](const std::string& field, const std::string& path, const std::string& what) {
    try {
      checkVolumeFile(path, run);
    } catch (const InputError& e) {
      problems.push_back(run.where(field) + ": " + what + e.what());
    }
  };
  volume("files.mesh", run.path(run.meshFile), "");
  for (size_t i = 0; i < run.steps.size(); ++i)
    volume(run.speedFiles.empty() ? "steps" : "files.speed", run.speedPath(i),
           "step " + std::to_string(run.steps[i]) + ": ");
  try {
    vtkSmartPointer<vtkPolyData> read = readBorderFile(run.path(run.borderFile));
    if (border)
      *border = read;
  } catch (const std::exception& e) {
    problems.push_back(run.where("files.border") + ": " + e.what());
  }
  return problems;
}

CheckedRun checkRun(RunDescription run)
{
  // The run is moved in before the checks, so they work on the copy that is handed back and fill
  // in its border directly.
  CheckedRun checked{std::move(run), nullptr};
  // Without a run file nothing is checked here and the border stays null until borderOf is called.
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
  // Writes through a const reference, which works because border is mutable. The pointer returned
  // is owned by checked, so a caller that outlives it must take its own reference.
  if (!checked.border)
    checked.border = readBorderFile(checked.run.path(checked.run.borderFile));
  return checked.border;
}
