#include "WorkerProcesses.h"

#include "ChildProcess.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

struct WorkerPool::Worker {
  std::unique_ptr<ChildProcess> child;
  int fd = -1;         // the reading end of its pipe; -1 once closed
  std::string partial; // the start of a line not yet complete
};

// Defined here, where Worker is a complete type, as the header only declares it and the list's
// unique_ptr must be able to delete it.
WorkerPool::WorkerPool() = default;

WorkerPool::~WorkerPool()
{
  for (auto& worker : workers)
    if (worker->fd >= 0)
      ::close(worker->fd);
}

int WorkerPool::start(const WorkerBody& body)
{
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot start a worker: pipe: ") + std::strerror(errno));
  ChildOptions options;
  options.endWithParent = true;
  const int out = fds[1];
  // The parent gives up its copy of the writing end right after the fork: were it kept open,
  // reading would never meet the end of the pipe and run() would not return.
  auto child = std::make_unique<ChildProcess>(
    [&] {
      // The other workers' pipes are theirs alone.
      for (auto& worker : workers)
        if (worker->fd >= 0)
          ::close(worker->fd);
      ::close(fds[0]);
      return body(out);
    },
    options);
  ::close(out);
  if (child->pid() < 0) {
    ::close(fds[0]);
    throw std::runtime_error(std::string("cannot start a worker: fork: ") + std::strerror(child->startError()));
  }
  workers.push_back(std::make_unique<Worker>());
  workers.back()->child = std::move(child);
  workers.back()->fd = fds[0];
  return int(workers.size()) - 1;
}

int WorkerPool::pid(int worker) const
{
  return int(workers[size_t(worker)]->child->pid());
}

void WorkerPool::run(const std::function<void(int worker, const std::string& line)>& onLine,
                     const std::function<void(int worker, int status)>& onEnd)
{
  for (;;) {
    // Built anew each round, so that workers started by a callback join in and closed pipes drop
    // out; who maps each polled entry back to its worker's number.
    std::vector<pollfd> polled;
    std::vector<int> who;
    for (size_t i = 0; i < workers.size(); ++i)
      if (workers[i]->fd >= 0) {
        polled.push_back({workers[i]->fd, POLLIN, 0});
        who.push_back(int(i));
      }
    if (polled.empty())
      return;
    if (::poll(polled.data(), polled.size(), -1) < 0)
      continue;
    for (size_t k = 0; k < polled.size(); ++k) {
      if (!(polled[k].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      const int i = who[k];
      char buffer[4096];
      const ssize_t n = ::read(workers[size_t(i)]->fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR)
        continue;
      if (n <= 0) {
        ::close(workers[size_t(i)]->fd);
        workers[size_t(i)]->fd = -1;
        const int status = workers[size_t(i)]->child->wait().status;
        onEnd(i, status); // may start workers: no reference into the list is held
        continue;
      }
      workers[size_t(i)]->partial.append(buffer, size_t(n));
      // One read may hold several lines or part of one: "ab\ncd" hands on "ab" and keeps "cd"
      // until more arrives. The line is taken out before onLine runs.
      for (size_t end; (end = workers[size_t(i)]->partial.find('\n')) != std::string::npos;) {
        const std::string line = workers[size_t(i)]->partial.substr(0, end);
        workers[size_t(i)]->partial.erase(0, end + 1);
        onLine(i, line);
      }
    }
  }
}

bool runWorkers(const std::vector<WorkerBody>& bodies, const std::function<void(const std::string&)>& onLine)
{
  WorkerPool pool;
  for (const WorkerBody& body : bodies)
    pool.start(body);
  bool allSucceeded = true;
  pool.run([&](int, const std::string& line) { onLine(line); },
           [&](int, int status) { allSucceeded = status == 0 && allSucceeded; });
  return allSucceeded;
}
