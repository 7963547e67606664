// The memory of a process and every process under it together, sampled
// on a thread of its own while they run: the sum of their proportional
// set sizes (Pss), so that the pages workers share after a fork, and the
// libraries, count once. For the benchmark's figure of all of a
// recording's workers at once.
#pragma once

#include <atomic>
#include <sys/types.h>
#include <thread>

class ProcessTreeMemory {
public:
  explicit ProcessTreeMemory(pid_t root);
  ~ProcessTreeMemory();
  ProcessTreeMemory(const ProcessTreeMemory&) = delete;
  ProcessTreeMemory& operator=(const ProcessTreeMemory&) = delete;

  // Stops sampling; the largest sum seen, in bytes (0 when none was).
  long long stop();

private:
  pid_t root;
  std::atomic<bool> running{true};
  std::atomic<long long> peak{0};
  std::thread sampler;
};
