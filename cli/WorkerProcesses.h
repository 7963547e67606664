// Worker processes forked from this one, each running a function that
// writes lines of text to a pipe, watched until the last one ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ChildProcess;

// What one worker does with the writing end of its pipe; returns its exit
// status.
using WorkerBody = std::function<int(int out)>;

// Workers numbered from 0 in the order they were started; more may be
// started while they run (a replacement for one that died).
class WorkerPool {
public:
  WorkerPool();
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Runs body in a child process of its own, which ends with this process
  // if this process ends first. Returns its number; throws
  // std::runtime_error when it cannot be started.
  int start(const WorkerBody& body);
  // Its process number.
  int pid(int worker) const;

  // Until every worker has ended: each complete line a worker writes goes
  // to onLine (without its newline) as it arrives, the lines of different
  // workers interleaved; when a worker's pipe closes, it is waited for and
  // onEnd gets its status (exit status, or 128 + the signal that killed
  // it). Either may start more workers.
  void run(const std::function<void(int worker, const std::string& line)>& onLine,
           const std::function<void(int worker, int status)>& onEnd);

private:
  struct Worker;
  std::vector<std::unique_ptr<Worker>> workers;
};

// Runs each body as a worker and hands on their lines. Returns when every
// worker has ended: true when each exited with status 0. Throws
// std::runtime_error when a worker cannot be started; those already
// started are then stopped.
bool runWorkers(const std::vector<WorkerBody>& bodies, const std::function<void(const std::string&)>& onLine);
