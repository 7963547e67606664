// Processes that do nothing but spin, started beside a measurement to see
// how it fares on a machine busy with other work (as `yes > /dev/null &`
// would make it), stopped when the object goes.
#pragma once

#include <sys/types.h>
#include <vector>

class BusyLoop {
public:
  // Starts count processes, each a loop that never waits.
  explicit BusyLoop(int count);
  ~BusyLoop();
  BusyLoop(const BusyLoop&) = delete;
  BusyLoop& operator=(const BusyLoop&) = delete;

  // Kills and reaps them; done again by the destructor, harmlessly.
  void stop();
  const std::vector<pid_t>& pids() const { return children; }

private:
  std::vector<pid_t> children;
};
