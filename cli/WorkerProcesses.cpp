#include "WorkerProcesses.h"

#include "ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace {

// The reading ends of the workers' pipes, closed when done with.
struct Pipes {
  std::vector<int> fds;
  ~Pipes()
  {
    for (int fd : fds)
      if (fd >= 0)
        ::close(fd);
  }
};

} // namespace

bool runWorkers(const std::vector<WorkerBody>& bodies, const std::function<void(const std::string&)>& onLine)
{
  Pipes pipes;
  std::vector<ChildProcess> children;
  children.reserve(bodies.size());
  for (const WorkerBody& body : bodies) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
      throw std::runtime_error(std::string("cannot start a worker: pipe: ") + std::strerror(errno));
    ChildOptions options;
    options.endWithParent = true;
    const int out = fds[1];
    children.emplace_back(
      [&] {
        // The other workers' pipes are theirs alone.
        for (int fd : pipes.fds)
          ::close(fd);
        ::close(fds[0]);
        return body(out);
      },
      options);
    ::close(out);
    pipes.fds.push_back(fds[0]);
    if (children.back().pid() < 0)
      throw std::runtime_error(std::string("cannot start a worker: fork: ") +
                               std::strerror(children.back().startError()));
  }

  std::vector<std::string> partial(pipes.fds.size());
  size_t open = pipes.fds.size();
  while (open > 0) {
    std::vector<pollfd> polled;
    for (int fd : pipes.fds)
      polled.push_back({fd, POLLIN, 0}); // a closed pipe (-1) is skipped
    if (::poll(polled.data(), polled.size(), -1) < 0)
      continue;
    for (size_t i = 0; i < polled.size(); ++i) {
      int& fd = pipes.fds[i];
      if (fd < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        ::close(fd);
        fd = -1;
        --open;
        continue;
      }
      partial[i].append(buffer, size_t(n));
      for (size_t end; (end = partial[i].find('\n')) != std::string::npos;) {
        onLine(partial[i].substr(0, end));
        partial[i].erase(0, end + 1);
      }
    }
  }

  bool allSucceeded = true;
  for (ChildProcess& child : children)
    allSucceeded = child.wait().status == 0 && allSucceeded;
  return allSucceeded;
}
