#include "PrivateDisplay.h"

#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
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

  // The server inherits the pipe's writing end only.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot start Xvfb: pipe: ") + std::strerror(errno));
  ::fcntl(fds[1], F_SETFD, 0);
  ChildOptions options;
  options.argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                  "-nolisten", "tcp", "-noreset"};
  options.discardOutput = true;
  options.endWithParent = true;   // the server dies with us, whatever way we end
  options.ownProcessGroup = true; // terminal signals go to the program itself
  ChildProcess server(options);
  ::close(fds[1]);
  if (server.pid() < 0) {
    ::close(fds[0]);
    throw std::runtime_error(std::string("cannot start Xvfb: fork: ") + std::strerror(server.startError()));
  }
  // Stopped by stopPrivateDisplay, which a signal handler may call.
  serverPid = server.release();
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
