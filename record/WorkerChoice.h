// How many worker processes record the movies when --jobs is not given:
// one a core the process may use, as many as the memory available holds
// at each worker's peak (WorkerPeak.h), never more than the movies to
// record, and the reason in a line ("recording with 4 workers: 4 cores").
#pragma once

#include <string>
#include <vector>

struct WorkerChoice {
  int workers = 1;
  std::string reason; // what bounds the number: "4 cores", "3 movies", "3.1 GiB available, about 1.2 GiB each"

  // The line the recording tells before it starts.
  std::string line() const;
};

// The most workers there are ever, as --jobs allows.
constexpr int maximumWorkers = 64;

// The choice for cores usable, the bytes available (-1: unknown, then
// memory bounds nothing), each worker's peak bytes and the movies to
// record. The bound that is reached first is the reason; cores before
// movies before memory when they tie.
WorkerChoice chooseWorkers(int cores, long long availableBytes, long long workerBytes, size_t movies);

// The cores of one of the processes sharing a node (which), each given by
// the CPUs it may run on: a CPU counts 1 / (the processes that may run on
// it). At least 1.
int sharedCores(const std::vector<std::vector<int>>& cpus, size_t which);
