#include "UsableMachine.h"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>

long long availableBytesIn(std::istream& meminfo)
{
  for (std::string line; std::getline(meminfo, line);) {
    std::istringstream fields(line);
    std::string name, unit;
    long long amount = -1;
    if (!(fields >> name >> amount) || name != "MemAvailable:" || amount < 0)
      continue;
    fields >> unit;
    return unit == "kB" ? amount * 1024 : -1;
  }
  return -1;
}

std::vector<int> usableCpus()
{
  std::vector<int> cpus;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
      if (CPU_ISSET(cpu, &set))
        cpus.push_back(cpu);
  } else {
    for (int cpu = 0; cpu < int(std::thread::hardware_concurrency()); ++cpu)
      cpus.push_back(cpu);
  }
  return cpus;
}

UsableMachine usableMachine()
{
  UsableMachine machine;
  machine.cores = std::max(1, int(usableCpus().size()));
  std::ifstream meminfo("/proc/meminfo");
  machine.availableBytes = availableBytesIn(meminfo);
  return machine;
}
