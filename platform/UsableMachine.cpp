#include "UsableMachine.h"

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

UsableMachine usableMachine()
{
  UsableMachine machine;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    machine.cores = CPU_COUNT(&set);
  else
    machine.cores = int(std::thread::hardware_concurrency());
  if (machine.cores < 1)
    machine.cores = 1;
  std::ifstream meminfo("/proc/meminfo");
  machine.availableBytes = availableBytesIn(meminfo);
  return machine;
}
