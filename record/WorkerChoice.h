// How many worker processes record the movies when --jobs is not given:
// one a core the process may use, as many as half the memory available
// holds at each worker's peak (WorkerPeak.h), never more than the movies
// to record, as many as can read a mesh of real size side by side
// (meshReadTogether), and the reason in a line ("recording with 4
// workers: 4 cores").
//
// Half, because the memory available counts the page cache, which holds
// the run's files the workers read, and others work beside the recording;
// and because each worker reads the mesh and the volumes it needs on its
// own, so that with a large grid more workers than that mostly wait on
// the memory: the demo world at 1500 x 750 x 200 (1.4 GiB a worker, 22 GiB
// available, 15 cores) records "Do all" in 2.7-3.8 s with 7 workers, 4.5 s
// with 15 and 5.2-7.3 s with one.
#pragma once

#include <string>
#include <vector>

struct WorkerChoice {
  int workers = 1;
  // What bounds the number: "4 cores", "3 movies", "6.2 GiB available,
  // half of it for about 1.2 GiB each".
  std::string reason;

  // The line the recording tells before it starts.
  std::string line() const;
};

// The most workers there are ever, as --jobs allows.
constexpr int maximumWorkers = 64;

// Each worker reads and contours the whole mesh for its scene: of a mesh
// of real size the workers together read this much at most. Measured on
// 15 cores, "Do all" of the demo world at 3000 x 1500 x 400 (a 6.7 GiB
// mesh, the surface saved alone) took 2.78 s with one process, 2.46 s
// with 2 workers, 2.66 s with 4, 3.18 s with 8 and 3.74 s with 11 (one a
// movie); at 1500 x 750 x 200 (0.84 GiB) 4.51 s with one, 2.03 s with 4
// and with 15.
constexpr long long meshReadTogether = 16LL << 30;

// The choice for cores usable, the bytes available (-1: unknown, then
// memory bounds nothing), each worker's peak bytes, the movies to record
// and the mesh's bytes (0: none). The bound that is reached first is the
// reason; cores before movies before memory before the mesh when they tie.
WorkerChoice chooseWorkers(int cores, long long availableBytes, long long workerBytes, size_t movies,
                           long long meshBytes = 0);

// The cores of one of the processes sharing a node (which), each given by
// the CPUs it may run on: a CPU counts 1 / (the processes that may run on
// it). At least 1.
int sharedCores(const std::vector<std::vector<int>>& cpus, size_t which);
