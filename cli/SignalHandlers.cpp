#include "SignalHandlers.h"

#include "PrivateDisplay.h"
#include "TemporaryFiles.h"

#include <csignal>
#include <pthread.h>

namespace {

// The thread that installed the handlers, the program's main thread.
pthread_t handlingThread;

void stopOnSignal(int sig)
{
  // A signal another thread takes (the main thread holds signals off for
  // a moment while it makes a temporary file) goes to the main thread,
  // which takes it once the file is remembered: meanwhile the program
  // would go on, and might end first with a status of its own.
  if (!pthread_equal(pthread_self(), handlingThread) && pthread_kill(handlingThread, sig) == 0)
    return;
  removeTemporaryFiles();
  stopPrivateDisplay();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

} // namespace

void installSignalHandlers()
{
  handlingThread = pthread_self();
  // SIGPIPE too: a worker whose parent was killed writes its next report
  // into a pipe nobody reads, and the parent's SIGTERM comes only after.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
    std::signal(sig, stopOnSignal);
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like a full disk, instead of killing the program with its
  // temporary movie left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}
