#include "PausedProcess.h"
#include "TestSupport.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::processEnded;

namespace {

// A thread's state letter from /proc/PID/task/TID/stat ("tid (comm) S ..."),
// 0 when it has gone.
char stateOf(const fs::path& stat)
{
  const std::string text = testing_support::bytesOf(stat.string());
  const size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// Whether every thread of a process has stopped (or is on its way out).
bool allStopped(pid_t pid)
{
  std::error_code error;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
    const char state = stateOf(task.path() / "stat");
    if (state != 0 && state != 'T' && state != 't' && state != 'Z' && state != 'X')
      return false;
  }
  return true;
}

} // namespace

PausedProcess::PausedProcess(pid_t pid) : pid_(pid)
{
  // A child's own group is made just after it starts.
  if (!testing_support::waitUntil([&] { return processEnded(pid) || ::getpgid(pid) != ::getpgrp(); }))
    throw std::logic_error("process " + std::to_string(pid) + " is in the tests' process group");
  if (processEnded(pid) || ::kill(pid, SIGSTOP) != 0) {
    ended_ = true;
    return;
  }
  // A stop is asynchronous: each thread stops as it next runs.
  if (!testing_support::waitUntil([&] { return processEnded(pid) || allStopped(pid); }, std::chrono::seconds(60),
                                  std::chrono::microseconds(50)))
    throw std::runtime_error("process " + std::to_string(pid) + " did not stop");
  ended_ = processEnded(pid);
}

PausedProcess::~PausedProcess()
{
  if (!ended_)
    ::kill(pid_, SIGCONT);
}

std::unique_ptr<PausedProcess> PausedProcess::when(pid_t pid, const std::function<bool()>& seen,
                                                   std::chrono::milliseconds limit)
{
  std::unique_ptr<PausedProcess> held;
  testing_support::waitUntil(
    [&] {
      auto paused = std::make_unique<PausedProcess>(pid);
      if (paused->ended())
        return true;
      if (seen())
        held = std::move(paused);
      return held != nullptr;
    },
    limit, std::chrono::milliseconds(2));
  return held;
}
