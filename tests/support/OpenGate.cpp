#include "OpenGate.h"

#include <climits>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/fanotify.h>
#include <unistd.h>

OpenGate::OpenGate(const std::string& directory)
{
  fd_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC | FAN_NONBLOCK, O_RDONLY | O_LARGEFILE);
  if (fd_ < 0)
    return;
  if (::fanotify_mark(fd_, FAN_MARK_ADD, FAN_OPEN_PERM | FAN_EVENT_ON_CHILD, AT_FDCWD, directory.c_str()) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

OpenGate::~OpenGate()
{
  // The kernel lets through whatever a closed watch still held.
  if (fd_ >= 0)
    ::close(fd_);
}

bool OpenGate::letThroughUntil(const std::function<bool(const std::string& path)>& isTheOne,
                               const std::function<bool()>& keepWaiting, std::chrono::milliseconds limit)
{
  if (fd_ < 0)
    return false;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool found = false;
  while (!found && keepWaiting() && std::chrono::steady_clock::now() < deadline) {
    // Short looks, so that keepWaiting is asked again soon.
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 50) <= 0)
      continue;
    alignas(fanotify_event_metadata) char buffer[4096];
    ssize_t size = ::read(fd_, buffer, sizeof buffer);
    for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer); FAN_EVENT_OK(event, size);
         event = FAN_EVENT_NEXT(event, size)) {
      if (event->fd < 0)
        continue;
      char path[PATH_MAX] = {};
      const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(event->fd)).c_str(), path, sizeof path - 1);
      if (!found && length > 0)
        found = isTheOne(std::string(path, size_t(length)));
      const fanotify_response allow{event->fd, FAN_ALLOW};
      (void)!::write(fd_, &allow, sizeof allow);
      ::close(event->fd);
    }
  }
  return found;
}
