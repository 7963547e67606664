// A program started as a child of this process, without a shell: the tests
// run the real program (and ffmpeg, xdotool) this way, the benchmark times
// the ffmpeg program with it.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct ChildOptions {
  std::vector<std::string> argv; // argv[0] is looked up on PATH unless it holds a '/'
  // Changes to this process's environment: "NAME=value" sets (an empty
  // value included), "NAME" alone removes.
  std::vector<std::string> environment;
  std::string workingDirectory; // "" for this process's
  // Standard output and error into one file, read back by wait(); else the
  // child writes to this process's.
  bool captureOutput = false;
  long long fileSizeLimit = -1; // bytes any one file may grow to (RLIMIT_FSIZE); -1 for none
};

struct RunResult {
  int status = -1;    // exit status, or 128 + signal; -1 when the program did not start
  std::string output; // standard output and error together, when captured
};

class ChildProcess {
public:
  explicit ChildProcess(const ChildOptions& options);
  // A child still running is asked to stop (SIGTERM, then SIGKILL after
  // five seconds) and waited for.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ChildProcess& operator=(ChildProcess&&) = delete;

  // The child's process id; -1 when it did not start.
  pid_t pid() const { return pid_; }
  bool running();

  // Waits for the child to end, at most limit when one is given; a child
  // still running then is killed (SIGKILL) and timedOut() says so.
  RunResult wait(std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
  bool timedOut() const { return timedOut_; }

  // Sends signal and waits for the child to end.
  void stop(int signal);

private:
  pid_t pid_ = -1;
  int status_ = -1;
  bool timedOut_ = false;
  std::string outputFile_;
};

// Runs a program to its end (or limit) and returns its status and output.
RunResult runChild(const std::vector<std::string>& argv,
                   std::chrono::milliseconds limit = std::chrono::milliseconds::zero());
