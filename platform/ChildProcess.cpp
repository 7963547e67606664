/*
 * Starts a child by fork, then either execs a program or runs a function in the copy; both
 * constructors pass that last step to start() as a callback. The parent keeps the process id, and
 * status_ stays -1 until running() or wait() has reaped the child, after which neither calls
 * waitpid again. Captured output goes through a temporary file rather than a pipe, so a child that
 * writes a lot does not block while nobody reads. The destructor ends a child still running and
 * removes that file.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

// The program's path: argv[0] as given when it names a path, else the first
// executable of that name on PATH.
std::string programPath(const std::string& name)
{
  // The search uses this process's own PATH, not one set in options.environment. An empty entry
  // means the current directory: "/usr/bin::/opt" tries /usr/bin, then ".", then /opt.
  if (name.find('/') != std::string::npos)
    return name;
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return name;
}

std::vector<std::string> childEnvironment(const std::vector<std::string>& changes)
{
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    env.push_back(*e);
  for (const std::string& change : changes) {
    const std::string name = change.substr(0, change.find('='));
    // The name is compared together with its '=', so the change "A=1" drops "A=0" but leaves
    // "AB=2". Of two changes to one name, the later wins.
    for (auto it = env.begin(); it != env.end();)
      it = it->compare(0, name.size() + 1, name + "=") == 0 ? env.erase(it) : it + 1;
    if (change.find('=') != std::string::npos)
      env.push_back(change);
  }
  return env;
}

// The pointers lead into the strings themselves, which must stay alive and unchanged until execve;
// the closing null marks the end of the list for it.
std::vector<char*> pointersTo(std::vector<std::string>& strings)
{
  std::vector<char*> pointers;
  for (std::string& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Exit status 3 stays 3; death by SIGKILL (9) becomes 137.
int statusOf(int waitStatus)
{
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}
}

ChildProcess::ChildProcess(const ChildOptions& options)
{
  if (options.argv.empty())
    return;
  // Everything that allocates memory is done before the fork: in the child, another thread's lock
  // on the heap could stay held for ever.
  std::vector<std::string> argv = options.argv;
  argv[0] = programPath(argv[0]);
  std::vector<std::string> env = childEnvironment(options.environment);
  std::vector<char*> argp = pointersTo(argv), envp = pointersTo(env);
  start(options, [&] { ::execve(argp[0], argp.data(), envp.data()); });
}

ChildProcess::ChildProcess(const std::function<int()>& body, const ChildOptions& options)
{
  // What this process has buffered is written once, not again by the child.
  std::fflush(nullptr);
  start(options, [&] {
    for (const std::string& change : options.environment) {
      const size_t equals = change.find('=');
      if (equals == std::string::npos)
        ::unsetenv(change.c_str());
      else
        ::setenv(change.substr(0, equals).c_str(), change.c_str() + equals + 1, 1);
    }
    int status = 1;
    try {
      status = body();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, e.what());
    } catch (...) {
      std::fprintf(stderr, "%s: a child process stopped on an unknown exception\n", program_invocation_short_name);
    }
    // _exit does not write out stdio's buffers, so they are flushed by hand.
    std::fflush(nullptr);
    ::_exit(status);
  });
}

void ChildProcess::start(const ChildOptions& options, const std::function<void()>& inChild)
{
  int output = -1;
  if (options.captureOutput) {
    char name[] = "/tmp/ondalume-child-output-XXXXXX";
    // Close-on-exec applies to this descriptor alone; the copies dup2 makes on standard output and
    // error stay open across the exec.
    output = ::mkostemp(name, O_CLOEXEC);
    if (output >= 0)
      outputFile_ = name;
  } else if (options.discardOutput) {
    output = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  // Without its output file no child is forked: pid_ stays -1 and wait() returns status -1.
  if ((options.captureOutput || options.discardOutput) && output < 0) {
    startError_ = errno;
    return;
  }
  const char* dir = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
  const rlim_t fileSize = options.fileSizeLimit < 0 ? RLIM_INFINITY : rlim_t(options.fileSizeLimit);
  // Taken before the fork, so that the child can tell whether it has already been handed to
  // another parent.
  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until inChild, which execs or runs the
    // function.
    if (options.endWithParent) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) // the parent was gone before the line above
        ::_exit(1);
    }
    if (options.ownProcessGroup)
      ::setpgid(0, 0);
    if (output >= 0) {
      ::dup2(output, STDOUT_FILENO);
      ::dup2(output, STDERR_FILENO);
    }
    if (dir && ::chdir(dir) != 0)
      ::_exit(127);
    if (fileSize != RLIM_INFINITY) {
      const rlimit limit{fileSize, RLIM_INFINITY};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // An exec that succeeds does not come back; 127 therefore reports one that failed, as shells
    // do.
    inChild();
    ::_exit(127);
  }
  if (pid_ < 0) {
    startError_ = errno;
    pid_ = -1;
  }
  if (output >= 0)
    ::close(output);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
  : pid_(other.pid_), status_(other.status_), startError_(other.startError_), timedOut_(other.timedOut_),
    outputFile_(std::move(other.outputFile_))
{
  // The source must forget both, or its destructor would stop the child and delete the output file
  // that now belong to this object.
  other.pid_ = -1;
  other.outputFile_.clear();
}

ChildProcess::~ChildProcess()
{
  if (running()) {
    ::kill(pid_, SIGTERM);
    wait(std::chrono::seconds(5)); // kills it after that
  }
  if (!outputFile_.empty())
    std::remove(outputFile_.c_str());
}

bool ChildProcess::running()
{
  // A reaped child's number may be given to a new process, so it is not asked about again.
  if (pid_ <= 0 || status_ >= 0)
    return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = statusOf(status);
    return false;
  }
  return true;
}

RunResult ChildProcess::wait(std::chrono::milliseconds limit)
{
  RunResult result;
  if (pid_ > 0 && status_ < 0) {
    int status = 0;
    if (limit == std::chrono::milliseconds::zero()) {
      while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
    } else {
      // Polled every 20 ms, so the kill can come slightly late: with a limit of 50 ms, at about 60
      // ms.
      const auto deadline = Clock::now() + limit;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          ::kill(pid_, SIGKILL);
          ::waitpid(pid_, &status, 0);
          timedOut_ = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
    }
    status_ = statusOf(status);
  }
  result.status = status_;
  if (!outputFile_.empty()) {
    std::ifstream in(outputFile_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    result.output = text.str();
  }
  return result;
}

void ChildProcess::stop(int signal)
{
  // running() also reaps a child that has just ended, which then gets no signal. The wait below
  // has no limit, so the signal must be one that ends the child.
  if (!running())
    return;
  ::kill(pid_, signal);
  wait();
}

pid_t ChildProcess::release()
{
  const pid_t pid = pid_;
  // With pid_ at -1 the destructor leaves the process alone, though it still removes a captured
  // output file.
  pid_ = -1;
  return pid;
}

RunResult runChild(const std::vector<std::string>& argv, std::chrono::milliseconds limit)
{
  ChildOptions options;
  options.argv = argv;
  options.captureOutput = true;
  // The temporary object lives until wait() has returned its result, which holds its own copy of
  // the output.
  return ChildProcess(options).wait(limit);
}
