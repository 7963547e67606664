#include "PrivateDisplay.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
volatile pid_t serverPid = 0;

void stopAtExit()
{
  stopPrivateDisplay();
}
}

void stopPrivateDisplay()
{
  const pid_t pid = serverPid;
  if (pid <= 0)
    return;
  serverPid = 0;
  ::kill(pid, SIGTERM);
  int status;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void ensureDisplay()
{
  const char* current = std::getenv("DISPLAY");
  if ((current && *current) || serverPid > 0)
    return;

  int fds[2];
  if (::pipe(fds) != 0)
    throw std::runtime_error(std::string("cannot start Xvfb: pipe: ") + std::strerror(errno));
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0)
    throw std::runtime_error(std::string("cannot start Xvfb: fork: ") + std::strerror(errno));
  if (pid == 0) {
    // The server dies with us, whatever way we end.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent)
      ::_exit(1);
    ::close(fds[0]);
    ::setpgid(0, 0); // keep terminal signals to the program itself
    const std::string fd = std::to_string(fds[1]);
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
      ::dup2(devnull, STDOUT_FILENO);
      ::dup2(devnull, STDERR_FILENO);
    }
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  serverPid = pid;
  std::atexit(stopAtExit);

  // Xvfb writes the number of the display it took, then a newline.
  std::string number;
  char c;
  while (true) {
    const ssize_t got = ::read(fds[0], &c, 1);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || c == '\n')
      break;
    number += c;
  }
  ::close(fds[0]);
  if (number.empty()) {
    stopPrivateDisplay();
    throw std::runtime_error("no display: DISPLAY is not set and Xvfb could not be started "
                             "(is the xvfb package installed?)");
  }
  ::setenv("DISPLAY", (":" + number).c_str(), 1);
}
