#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void runThisThreadInBackground()
{
  // On Linux a thread's niceness is its own: the thread id names it.
  const auto thread = id_t(::syscall(SYS_gettid));
  const int now = ::getpriority(PRIO_PROCESS, thread);
  // Failing leaves the thread as it was, which is only slower.
  (void)::setpriority(PRIO_PROCESS, thread, now + backgroundNiceness);
}
