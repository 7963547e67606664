#include "BusyLoop.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

BusyLoop::BusyLoop(int count)
{
  for (int i = 0; i < count; ++i) {
    const pid_t pid = ::fork();
    if (pid < 0) {
      stop();
      throw std::runtime_error("cannot start a busy loop: fork failed");
    }
    if (pid == 0) {
      // Gone with the parent, even when it dies without stopping us. The
      // child of a process with threads may only spin: no allocation.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() == 1)
        ::_exit(0);
      volatile unsigned long spin = 0;
      for (;;)
        spin = spin + 1;
    }
    children.push_back(pid);
  }
}

BusyLoop::~BusyLoop()
{
  stop();
}

void BusyLoop::stop()
{
  for (const pid_t pid : children)
    ::kill(pid, SIGKILL);
  for (const pid_t pid : children)
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  children.clear();
}
