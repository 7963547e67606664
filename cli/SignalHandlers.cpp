#include "SignalHandlers.h"

#include "PrivateDisplay.h"
#include "TemporaryFiles.h"

#include <csignal>

namespace {

void stopOnSignal(int sig)
{
  removeTemporaryFiles();
  stopPrivateDisplay();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

} // namespace

void installSignalHandlers()
{
  for (int sig : {SIGINT, SIGTERM, SIGHUP})
    std::signal(sig, stopOnSignal);
  // Past a file size limit (ulimit -f) a write then fails with EFBIG and is
  // reported like a full disk, instead of killing the program with its
  // temporary movie left behind.
  std::signal(SIGXFSZ, SIG_IGN);
}
