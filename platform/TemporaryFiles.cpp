#include "TemporaryFiles.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sched.h>
#include <unistd.h>

namespace {
constexpr int slots = 8;
constexpr int pathMax = 4096;
char paths[slots][pathMax];
volatile sig_atomic_t used[slots];
// Threads writing files side by side take turns at the slots.
std::mutex slotLock;
// Files being made and not yet remembered, on threads whose signals are
// held off meanwhile: a handler on another thread waits for them.
std::atomic<int> making{0};
static_assert(std::atomic<int>::is_always_lock_free, "read in a signal handler");

// Signals are held off while a slot changes, so a handler never sees a
// half-written path.
struct SignalsBlocked {
  sigset_t previous;
  SignalsBlocked()
  {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};
}

void rememberTemporaryFile(const std::string& path)
{
  if (path.size() >= size_t(pathMax))
    return;
  SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(slotLock);
  for (int i = 0; i < slots; ++i)
    if (!used[i]) {
      // The path is copied before the flag is raised, so a raised flag stands for a complete path.
      std::memcpy(paths[i], path.c_str(), path.size() + 1);
      used[i] = 1;
      return;
    }
}

int makeRememberedTemporaryFile(char* pattern, int suffixLength)
{
  SignalsBlocked blocked;
  ++making;
  const int fd = ::mkstemps(pattern, suffixLength);
  const int error = errno;
  if (fd >= 0)
    rememberTemporaryFile(pattern);
  --making;
  errno = error;
  return fd;
}

void forgetTemporaryFile(const std::string& path)
{
  SignalsBlocked blocked;
  std::lock_guard<std::mutex> lock(slotLock);
  for (int i = 0; i < slots; ++i)
    if (used[i] && path == paths[i])
      used[i] = 0;
}

void removeTemporaryFiles()
{
  // A file another thread is making is remembered in a moment; this thread
  // is not the one making it, whose signals are held off.
  while (making.load() > 0)
    sched_yield();
  for (int i = 0; i < slots; ++i)
    if (used[i]) {
      ::unlink(paths[i]);
      used[i] = 0;
    }
}
