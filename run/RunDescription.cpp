#include "RunDescription.h"

#include "FilePattern.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

size_t utf8Characters(const std::string& text)
{
  size_t count = 0;
  for (const char c : text)
    count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

std::string RunDescription::path(const std::string& name) const
{
  return fs::path(name).is_absolute() ? name : dataDirectory + "/" + name;
}

namespace {
// Where the volume of steps[index] stands among the steps whose volume is
// saved.
size_t volumePosition(const RunDescription& run, size_t index)
{
  if (run.volumeEveryStep)
    return index;
  const int step = run.steps.at(index);
  const auto at = std::find(run.volumeSteps.begin(), run.volumeSteps.end(), step);
  if (at == run.volumeSteps.end())
    throw std::invalid_argument("the run saves no volume of step " + std::to_string(step));
  return size_t(at - run.volumeSteps.begin());
}
} // namespace

std::vector<std::string> RunDescription::speedNames(size_t index) const
{
  return volumeNames(volumePosition(*this, index));
}

std::vector<std::string> RunDescription::volumeNames(size_t position) const
{
  const std::vector<int>& held = volumeStepList();
  const size_t perFile = size_t(speedLayout.stepsPerFile);
  const size_t file = position / perFile;
  const FileNumbers numbers = numbersOfFile(held, file, perFile, firstFileNumber);
  if (velocityPatterns.empty() && !speedFiles.empty())
    return {speedFiles.at(file)};
  // The horizontal speed needs x and y alone.
  const size_t components = speedFrom == SpeedFrom::Horizontal ? 2 : velocityPatterns.size();
  return namesFromPatterns(speedPattern, velocityPatterns, components, numbers);
}

std::string RunDescription::speedName(size_t index) const
{
  return speedNames(index).front();
}

VolumeSource RunDescription::speedSource(size_t index) const
{
  VolumeSource source;
  for (const std::string& name : speedNames(index))
    source.files.push_back(path(name));
  source.volume = int(volumePosition(*this, index) % size_t(speedLayout.stepsPerFile));
  source.layout = speedLayout;
  source.from = speedFrom;
  return source;
}

VolumeSource RunDescription::meshSource() const
{
  VolumeSource source;
  source.files = {path(meshFile)};
  source.layout = meshLayout;
  source.layout.stepsPerFile = 1;
  return source;
}

std::vector<std::string> RunDescription::speedFileNames() const
{
  std::vector<std::string> names;
  for (size_t i = 0; i < volumeStepList().size(); i += size_t(speedLayout.stepsPerFile))
    for (const std::string& name : volumeNames(i))
      names.push_back(name);
  return names;
}

int RunDescription::stepIndex(int step) const
{
  for (size_t i = 0; i < steps.size(); ++i)
    if (steps[i] == step)
      return int(i);
  return -1;
}

size_t RunDescription::savedStepIndex(int step) const
{
  const int index = stepIndex(step);
  if (index < 0)
    throw std::invalid_argument("step " + std::to_string(step) + " is not a saved step of the run");
  return size_t(index);
}

std::string RunDescription::where(const std::string& field) const
{
  if (file.empty())
    return field;
  const auto line = lines.find(field);
  return file + (line == lines.end() ? "" : ":" + std::to_string(line->second)) + ": " + field;
}

RunDescription defaultRun(const std::string& dataDirectory)
{
  RunDescription run;
  run.dataDirectory = dataDirectory;
  for (int step = 10; step <= 220; step += 10)
    run.steps.push_back(step);
  return run;
}
