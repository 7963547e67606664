#include "FilePattern.h"

#include <algorithm>
#include <cstdio>

namespace {
// The placeholders' openings, each as long as the others.
const char* const openings[] = {"{step", "{last", "{file"};
constexpr size_t openingLength = 5;

// Where a pattern's one placeholder opens: npos when it holds none, or
// more than one (of one kind or of two).
size_t fieldOf(const std::string& pattern)
{
  size_t found = std::string::npos;
  int count = 0;
  for (const char* opening : openings)
    for (size_t at = pattern.find(opening); at != std::string::npos; at = pattern.find(opening, at + 1)) {
      found = at;
      ++count;
    }
  return count == 1 ? found : std::string::npos;
}
} // namespace

bool evenlySpaced(const std::vector<int>& steps)
{
  for (size_t i = 2; i < steps.size(); ++i)
    if (steps[i] - steps[i - 1] != steps[1] - steps[0])
      return false;
  return steps.size() > 1;
}

FileNumbers numbersOfFile(const std::vector<int>& steps, size_t file, size_t stepsPerFile, long long firstFile)
{
  const size_t first = file * stepsPerFile;
  FileNumbers numbers{steps.at(first), steps.at(std::min(first + stepsPerFile, steps.size()) - 1),
                      firstFile + (long long)file};
  // Uneven steps ending part-way are refused (checkFileSets); the last
  // step read stands for the last held then.
  if (first + stepsPerFile > steps.size() && evenlySpaced(steps))
    numbers.last = numbers.step + (long long)(stepsPerFile - 1) * (steps[1] - steps[0]);
  return numbers;
}

std::string fromPattern(const std::string& pattern, const FileNumbers& numbers)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos)
    return pattern; // one file of every step
  const size_t close = pattern.find('}', open);
  const std::string format = pattern.substr(open + openingLength, close - open - openingLength);
  const std::string name = pattern.substr(open, openingLength);
  const long long value = name == "{step" ? numbers.step : name == "{last" ? numbers.last : numbers.file;
  char number[32];
  if (format.empty())
    std::snprintf(number, sizeof number, "%lld", value);
  else
    std::snprintf(number, sizeof number, "%0*lld", std::stoi(format.substr(2)), value);
  return pattern.substr(0, open) + number + pattern.substr(close + 1);
}

std::vector<std::string> namesFromPatterns(const std::string& pattern, const std::vector<std::string>& velocityPatterns,
                                           size_t components, const FileNumbers& numbers)
{
  if (velocityPatterns.empty())
    return {fromPattern(pattern, numbers)};
  std::vector<std::string> names;
  for (size_t c = 0; c < components; ++c)
    names.push_back(fromPattern(velocityPatterns[c], numbers));
  return names;
}

bool goodPattern(const std::string& pattern)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos)
    return false;
  const size_t close = pattern.find('}', open);
  if (close == std::string::npos)
    return false;
  const std::string format = pattern.substr(open + openingLength, close - open - openingLength);
  return format.empty() || (format.size() == 3 && format[0] == ':' && format[1] == '0' && format[2] >= '1' &&
                            format[2] <= '9');
}

bool namesLastStep(const std::string& pattern)
{
  const size_t open = fieldOf(pattern);
  return open != std::string::npos && pattern.compare(open, openingLength, "{last") == 0;
}

const char* const patternHelp =
  " needs the step number once, as {step} or {step:0N} (N digits, zeros in front) for a file's first step or "
  "{last} or {last:0N} for its last, or the file's number, as {file} or {file:0N}";

bool lastFileUnnamed(const std::vector<std::string>& patterns, const std::vector<int>& steps, size_t stepsPerFile)
{
  return std::any_of(patterns.begin(), patterns.end(), namesLastStep) && steps.size() % stepsPerFile != 0 &&
         !evenlySpaced(steps);
}
