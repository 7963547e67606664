#include "PeakMemory.h"

#include <fstream>
#include <string>

long long peakResidentBytes()
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0)
      return std::stoll(line.substr(6)) * 1024; // in kB there
  return -1;
}

void resetPeakMemory()
{
  // 5 written to clear_refs resets VmHWM to the current resident size.
  std::ofstream("/proc/self/clear_refs") << "5";
}
