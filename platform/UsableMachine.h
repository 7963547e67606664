// What of this machine the process may use: the cores its CPU affinity
// allows (taskset, a batch system's binding), not the machine's count, and
// the memory the kernel reports available.
#pragma once

#include <istream>
#include <vector>

struct UsableMachine {
  int cores = 1;
  long long availableBytes = -1; // -1: the kernel does not say
};

// This process's share, as it is now.
UsableMachine usableMachine();

// The numbers of the CPUs this process may run on, increasing.
std::vector<int> usableCpus();

// The MemAvailable line of /proc/meminfo's text, in bytes; -1 without one.
long long availableBytesIn(std::istream& meminfo);
