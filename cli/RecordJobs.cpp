#include "RecordJobs.h"

#include "JobLedger.h"
#include "JobSharing.h"
#include "JobProtocol.h"
#include "FileReplace.h"
#include "JobWorker.h"
#include "Progress.h"
#include "WorkerProcesses.h"

#include <optional>
#include <unistd.h>

int recordInJobs(const RecordRequest& request, const std::vector<RecordJob>& jobs,
                 const std::function<void(const RecordJob&)>& written)
{
  JobsProgress progress(request, jobs, ::isatty(STDERR_FILENO));
  JobLedger ledger;
  WorkerPool pool;
  bool workerFailed = false;
  const auto startWorker = [&](const std::vector<RecordJob>& share) {
    // The forked worker has the request as this process had it.
    const int worker = pool.start([share, &request](int out) {
      PipeReport report(out);
      return runWorker(share, report, request);
    });
    ledger.assign(worker, share);
  };
  for (const std::vector<RecordJob>& share : shareJobs(jobs, request.workers))
    startWorker(share);

  const auto onLine = [&](int worker, const std::string& line) {
    const std::optional<JobEvent> event = parseEvent(line);
    const RecordJob* job = event ? ledger.event(worker, *event) : nullptr;
    progress.line(line, worker);
    if (job && event->kind == JobEvent::Kind::End && written) {
      try {
        written(*job);
      } catch (const std::exception& e) {
        progress.line(encodeEvent({JobEvent::Kind::Error, "", "", e.what()}), worker);
      }
    }
  };
  const auto onEnd = [&](int worker, int status) {
    const RecordJob* writing = ledger.current(worker);
    const bool wasWriting = writing != nullptr;
    const std::string writingInto = writing ? writing->output : "";
    JobLedger::Leftovers left = ledger.ended(worker, status);
    if (left.again.empty() && left.givenUp.empty()) {
      // Every movie of its share accounted for; a failure of its own
      // (exit status, not a signal after its last movie) still counts.
      workerFailed = workerFailed || (status != 0 && status <= 128);
      return;
    }
    // Its temporary movie file is no one's now: the one it named, or one
    // it made and died before naming.
    if (!left.partial.empty())
      ::unlink(left.partial.c_str());
    if (wasWriting)
      removeTemporariesOf(writingInto, pool.pid(worker));
    progress.workerStopped(worker, endText(status), !left.again.empty());
    for (const JobLedger::NotWritten& lost : left.givenUp)
      progress.notWritten(lost.job, lost.reason);
    if (left.again.empty())
      return;
    try {
      startWorker(left.again);
    } catch (const std::exception& e) {
      for (const RecordJob& job : left.again)
        progress.notWritten(job, e.what());
    }
  };
  pool.run(onLine, onEnd);
  return progress.finish(workerFailed);
}
