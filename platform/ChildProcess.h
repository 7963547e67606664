// A child of this process, started one way for every use: a program run
// without a shell (the private X server; in the tests the real program,
// ffmpeg and xdotool; in the benchmark ffmpeg), or a function of this
// program run in a forked copy of it (the workers that record movies).
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildOptions {
  // The program and its arguments (unused when the child runs a function);
  // argv[0] is looked up on PATH unless it holds a '/'.
  std::vector<std::string> argv;
  // Changes to this process's environment: "NAME=value" sets (an empty
  // value included), "NAME" alone removes.
  std::vector<std::string> environment;
  std::string workingDirectory; // "" for this process's
  // Standard output and error into one file, read back by wait(); else the
  // child writes to this process's.
  bool captureOutput = false;
  long long fileSizeLimit = -1; // bytes any one file may grow to (RLIMIT_FSIZE); -1 for none
  bool discardOutput = false;   // standard output and error to /dev/null
  // The child gets SIGTERM when this process ends, however it ends, so that
  // nothing is left running behind it.
  bool endWithParent = false;
  // A process group of its own: a terminal's Ctrl-C then reaches this
  // process alone, which stops the child its own way.
  bool ownProcessGroup = false;
};

struct RunResult {
  int status = -1;    // exit status, or 128 + signal; -1 when the child did not start
  std::string output; // standard output and error together, when captured
};

class ChildProcess {
public:
  // Runs the program options.argv names.
  explicit ChildProcess(const ChildOptions& options);
  // Runs body in a forked copy of this process, without exec. The child
  // exits with body's return value once its output is flushed; when body
  // throws, with 1 after the message on its standard error. It never
  // returns into the caller's code, nor runs this process's exit handlers.
  ChildProcess(const std::function<int()>& body, const ChildOptions& options);
  // A child still running is asked to stop (SIGTERM, then SIGKILL after
  // five seconds) and waited for.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;

  // The child's process id; -1 when it did not start.
  pid_t pid() const { return pid_; }
  // Why it did not start (an errno value); 0 when it started.
  int startError() const { return startError_; }
  bool running();

  // Waits for the child to end, at most limit when one is given; a child
  // still running then is killed (SIGKILL) and timedOut() says so.
  RunResult wait(std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
  bool timedOut() const { return timedOut_; }

  // Sends signal and waits for the child to end.
  void stop(int signal);

  // Leaves the child to the caller, who then waits for it and stops it:
  // this object forgets it. Returns its process id.
  pid_t release();

private:
  void start(const ChildOptions& options, const std::function<void()>& inChild);

  pid_t pid_ = -1;
  int status_ = -1;
  int startError_ = 0;
  bool timedOut_ = false;
  std::string outputFile_;
};

// Runs a program to its end (or limit) and returns its status and output.
RunResult runChild(const std::vector<std::string>& argv,
                   std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
