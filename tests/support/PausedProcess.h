// A process held still (SIGSTOP) while a test looks at what it has done, so
// that what the test saw still holds when it acts: a signal sent to it
// meanwhile is taken at the point it was seen in, however fast the process
// would have gone on. It goes on (SIGCONT) when this goes; let it go before
// the process is waited for.
//
// The process must not share this process's group (start it with
// ChildOptions::ownProcessGroup): when a group left without a parent in the
// session outside it, as a test's group may be, holds a stopped process and
// one of its processes ends, the system sends SIGHUP to the whole group,
// which would reach every other program the tests run in it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <sys/types.h>

class PausedProcess {
public:
  // Stops pid and waits until every one of its threads has stopped.
  explicit PausedProcess(pid_t pid);
  ~PausedProcess();
  PausedProcess(const PausedProcess&) = delete;
  PausedProcess& operator=(const PausedProcess&) = delete;

  // The process had ended (or was a zombie) before it could be stopped.
  bool ended() const { return ended_; }

  // Pauses pid to look at seen, every few milliseconds, until seen holds;
  // that pause is returned, still held. Empty when the process ends first
  // or limit passes.
  static std::unique_ptr<PausedProcess> when(pid_t pid, const std::function<bool()>& seen,
                                             std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
  pid_t pid_;
  bool ended_ = false;
};
