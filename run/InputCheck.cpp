#include "InputCheck.h"

#include "BorderFile.h"
#include "FileRoles.h"
#include "InputFormat.h"
#include "SavedData.h"

#include <set>

#include <vtkPolyData.h>

void checkVolumeSource(const VolumeSource& source, const RunDescription& run)
{
  for (size_t c = 0; c < source.filesRead(); ++c)
    source.layout.format->checkFile(source.files[c], source, run.samples);
}

void checkVolumeFile(const std::string& path, const RunDescription& run)
{
  VolumeSource source;
  source.files = {path};
  source.layout.bigEndian = run.speedLayout.bigEndian;
  checkVolumeSource(source, run);
}

namespace {
// Every file of the run checked, the border read into border (left null
// when it cannot be).
std::vector<FileProblem> checkFiles(const RunDescription& run, vtkSmartPointer<vtkPolyData>& border)
{
  std::vector<FileProblem> problems;
  for (const RoleClash& clash : fileRoleClashes(run))
    problems.push_back({clash.field, clash.message});
  std::set<std::string> told;
  const auto volume = [&](const std::string& field, const VolumeSource& source, const std::string& what) {
    try {
      checkVolumeSource(source, run);
    } catch (const InputError& e) {
      // A file that several steps share is told of once.
      if (told.insert(e.what()).second)
        problems.push_back({field, what + e.what()});
    }
  };
  volume("files.mesh", run.meshSource(), "");
  // A pattern's files are named by the steps: those of the volume when it
  // names its own.
  const std::string stepsField = run.volumeEveryStep ? "steps" : "volume.steps";
  const std::string speedField =
    !run.velocityPatterns.empty() ? "files.velocity" : run.speedFiles.empty() ? stepsField : "files.speed";
  // Only the volumes the run saves are looked for.
  for (size_t i = 0; i < run.steps.size(); ++i)
    if (savesVolume(run, run.steps[i]))
      volume(speedField, run.speedSource(i), "step " + std::to_string(run.steps[i]) + ": ");
  try {
    border = readBorderFile(run.path(run.borderFile));
  } catch (const std::exception& e) {
    problems.push_back({"files.border", e.what()});
  }
  return problems;
}

std::vector<std::string> problemLines(const RunDescription& run, const std::vector<FileProblem>& problems)
{
  std::vector<std::string> lines;
  for (const FileProblem& problem : problems)
    lines.push_back(run.where(problem.field) + ": " + problem.message);
  return lines;
}
} // namespace

std::vector<std::string> runFileProblems(const RunDescription& run)
{
  vtkSmartPointer<vtkPolyData> border;
  return problemLines(run, checkFiles(run, border));
}

std::vector<std::string> fileSetDescriptions(const RunDescription& run)
{
  std::vector<std::string> lines = {run.meshLayout.format->meshLine(run.path(run.meshFile), run.meshLayout,
                                                                    run.meshQuantity)};
  SpeedFileSet set;
  set.files = run.speedFileNames().size();
  set.components = !run.velocityPatterns.empty();
  set.stepsPerFile = run.speedLayout.stepsPerFile;
  set.from = run.speedFrom;
  if (!run.volumeStepList().empty()) {
    set.filesAStep = run.volumeNames(0).size();
    set.firstPath = run.path(run.volumeNames(0).front());
    set.firstTime = run.timeOf(0);
    set.lastTime = run.timeOf(run.steps.size() - 1);
  }
  // A run may save no volume at all, its planes in sets of their own.
  if (set.files > 0)
    lines.push_back(run.speedLayout.format->speedLine(set, run.speedLayout));
  return lines;
}

std::string CheckedRun::problemOf(const std::string& field) const
{
  for (const FileProblem& problem : problems)
    if (problem.field == field)
      return problem.message;
  return "";
}

CheckedRun checkRun(RunDescription run)
{
  CheckedRun checked;
  checked.run = std::move(run);
  checked.problems = checkFiles(checked.run, checked.border);
  if (checked.run.file.empty() || checked.problems.empty())
    return checked;
  std::string text;
  for (const std::string& line : problemLines(checked.run, checked.problems))
    text += (text.empty() ? "" : "\n") + line;
  throw InputError(text);
}
