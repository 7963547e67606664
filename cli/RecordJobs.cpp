#include "RecordJobs.h"

#include "JobWorker.h"
#include "Progress.h"
#include "WorkerProcesses.h"

#include <unistd.h>

namespace {

// A forked worker's report goes up its pipe, a line each.
class PipeReport : public JobReport {
public:
  explicit PipeReport(int fd) : fd(fd) {}
  void send(const std::string& line) override
  {
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
      if (n <= 0)
        return;
      sent += size_t(n);
    }
  }
  int fd;
};

} // namespace

int recordInJobs(const std::vector<RecordJob>& jobs, const JobDefaults& defaults, int workers,
                 const Unusable& unusable)
{
  JobsProgress progress(jobs, ::isatty(STDERR_FILENO), unusable);
  std::vector<WorkerBody> bodies;
  for (const std::vector<RecordJob>& share : shareJobs(jobs, workers))
    bodies.push_back([share, defaults](int out) {
      PipeReport report(out);
      return runWorker(share, report, defaults);
    });
  const bool allSucceeded = runWorkers(bodies, [&progress](const std::string& line) { progress.line(line); });
  return progress.finish(!allSucceeded);
}
