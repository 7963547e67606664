#include "FilePattern.h"

#include <algorithm>
#include <cstdio>

namespace {
// Where a pattern's "{step...}" or "{file...}" opens: npos when it holds
// neither, or both.
size_t fieldOf(const std::string& pattern)
{
  const size_t step = pattern.find("{step"), file = pattern.find("{file");
  if ((step == std::string::npos) == (file == std::string::npos))
    return std::string::npos;
  return std::min(step, file);
}
} // namespace

std::string fromPattern(const std::string& pattern, long long step, long long file)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos)
    return pattern; // one file of every step
  const size_t close = pattern.find('}', open);
  const std::string format = pattern.substr(open + 5, close - open - 5);
  const long long value = pattern.compare(open, 5, "{step") == 0 ? step : file;
  char number[32];
  if (format.empty())
    std::snprintf(number, sizeof number, "%lld", value);
  else
    std::snprintf(number, sizeof number, "%0*lld", std::stoi(format.substr(2)), value);
  return pattern.substr(0, open) + number + pattern.substr(close + 1);
}

bool goodPattern(const std::string& pattern)
{
  const size_t open = fieldOf(pattern);
  if (open == std::string::npos || pattern.find(pattern.substr(open, 5), open + 1) != std::string::npos)
    return false;
  const size_t close = pattern.find('}', open);
  if (close == std::string::npos)
    return false;
  const std::string format = pattern.substr(open + 5, close - open - 5);
  return format.empty() || (format.size() == 3 && format[0] == ':' && format[1] == '0' && format[2] >= '1' &&
                            format[2] <= '9');
}

const char* const patternHelp =
  " needs the step number once, as {step} or {step:0N} (N digits, zeros in front), or the file's number, as "
  "{file} or {file:0N}";
