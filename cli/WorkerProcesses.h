// Worker processes forked from this one, each running a function that
// writes lines of text to a pipe, watched until the last one ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

// What one worker does with the writing end of its pipe; returns its exit
// status.
using WorkerBody = std::function<int(int out)>;

// Runs each body in a child process of its own, which ends with this
// process if this process ends first. Each complete line a worker writes is
// handed to onLine (without its newline) as it arrives, the lines of
// different workers interleaved. Returns when every worker has ended: true
// when each exited with status 0. Throws std::runtime_error when a worker
// cannot be started; those already started are then stopped.
bool runWorkers(const std::vector<WorkerBody>& bodies, const std::function<void(const std::string&)>& onLine);
