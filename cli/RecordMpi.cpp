#include "RecordMpi.h"

#include "JobProtocol.h"
#include "JobSharing.h"
#include "JobWorker.h"
#include "Progress.h"
#include "ShownText.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <mpi.h>
#include <unistd.h>

namespace {

// Every message is one line of fields (JobProtocol.h): from rank 0 a job
// ("job SET DATA OUTPUT MOVIE", SET its data set's place in the request,
// which every rank resolved alike) or "stop STATUS"; to rank 0 a report line, or
// "done" after each job.
const int textTag = 1;

void sendText(const std::string& text, int to)
{
  MPI_Send(text.data(), int(text.size()), MPI_CHAR, to, textTag, MPI_COMM_WORLD);
}

void sendJob(const RecordJob& job, int to)
{
  sendText(joinFields({"job", std::to_string(job.dataSet), job.data, job.output, job.movie}), to);
}

// Waits for the next message from `from` (or any rank) without spinning:
// Open MPI's blocking receive polls at full speed, which would take a core
// from the ranks that record.
std::string receiveText(int from, int* source = nullptr)
{
  MPI_Status status;
  for (int arrived = 0;;) {
    MPI_Iprobe(from, textTag, MPI_COMM_WORLD, &arrived, &status);
    if (arrived)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  int size = 0;
  MPI_Get_count(&status, MPI_CHAR, &size);
  std::string text(size_t(size), '\0');
  MPI_Recv(text.data(), size, MPI_CHAR, status.MPI_SOURCE, textTag, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
  if (source)
    *source = status.MPI_SOURCE;
  return text;
}

class MpiReport : public JobReport {
public:
  void send(const std::string& line) override { sendText(line, 0); }
};

using Written = std::function<void(const RecordJob&)>;

// Tells of a movie written, a failure to note it counting as the run's.
void tellWritten(const Written& written, const RecordJob& job, JobsProgress& progress)
{
  if (!written)
    return;
  try {
    written(job);
  } catch (const std::exception& e) {
    progress.line(encodeEvent({JobEvent::Kind::Error, "", "", e.what()}));
  }
}

// One rank records everything itself (no fork under MPI).
class LocalReport : public JobReport {
public:
  LocalReport(JobsProgress& progress, const Written& written) : progress(progress), written(written) {}
  void send(const std::string& line) override
  {
    progress.line(line);
    const std::optional<JobEvent> event = parseEvent(line);
    if (event && event->kind == JobEvent::Kind::End)
      tellWritten(written, {label, output, event->movie, dataSet}, progress);
  }
  JobsProgress& progress;
  const Written& written;
};

int recordAlone(const RecordRequest& request, const std::vector<RecordJob>& jobs, const Written& written)
{
  JobsProgress progress(request, jobs, ::isatty(STDERR_FILENO));
  LocalReport report(progress, written);
  // In presentation order: one scene goes forward from movie to movie.
  for (const auto& share : shareJobs(jobs, 1))
    runJobs(share, report, request);
  return progress.finish(false);
}

int dispatch(const RecordRequest& request, const std::vector<RecordJob>& jobs, int ranks, const Written& written)
{
  JobsProgress progress(request, jobs, ::isatty(STDERR_FILENO));
  const std::vector<RecordJob> queue = longestFirst(jobs);
  std::map<int, RecordJob> given; // each rank's job
  size_t next = 0;
  int busy = 0;
  for (int rank = 1; rank < ranks && next < queue.size(); ++rank, ++busy, ++next) {
    sendJob(queue[next], rank);
    given[rank] = queue[next];
  }
  while (busy > 0) {
    int from = 0;
    const std::string line = receiveText(MPI_ANY_SOURCE, &from);
    if (line != "done") {
      progress.line(line, from);
      const std::optional<JobEvent> event = parseEvent(line);
      if (event && event->kind == JobEvent::Kind::End)
        tellWritten(written, given[from], progress);
      continue;
    }
    if (next < queue.size()) {
      sendJob(queue[next], from);
      given[from] = queue[next];
      ++next;
    } else {
      --busy;
    }
  }
  const int status = progress.finish(false);
  for (int rank = 1; rank < ranks; ++rank)
    sendText(joinFields({"stop", std::to_string(status)}), rank);
  return status;
}

int work(const RecordRequest& request)
{
  MpiReport report;
  for (;;) {
    std::vector<std::string> f = splitFields(receiveText(0));
    f.resize(5); // a field missing is empty: the job then fails as a movie would
    if (f[0] == "stop")
      return std::atoi(f[1].c_str());
    const RecordJob job{f[2], f[3], f[4], size_t(std::strtoul(f[1].c_str(), nullptr, 10))};
    try {
      runJobs({job}, report, request);
    } catch (const std::exception& e) {
      report.label = job.data;
      report.movieFailed(movieFileName(job.movie, request.settings.format), e.what());
    }
    sendText("done", 0);
  }
}

} // namespace

bool launchedByMpi()
{
  for (const char* name : {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"})
    if (std::getenv(name))
      return true;
  return false;
}

int recordOverMpi(const RecordRequest& request, const std::vector<RecordJob>& jobs,
                  const std::function<void()>& afterAll, const Written& written, const std::string& note)
{
  MPI_Init(nullptr, nullptr);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  int status = 1;
  if (rank == 0 && !note.empty())
    std::fprintf(stderr, "%s\n", note.c_str());
  if (ranks == 1)
    status = recordAlone(request, jobs, written);
  else if (rank == 0)
    status = dispatch(request, jobs, ranks, written);
  else
    status = work(request);
  if (rank == 0 && afterAll) {
    try {
      afterAll();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ondalume: %s\n", shownLines(e.what()).c_str());
      status = 1;
    }
  }
  endWork();
  MPI_Finalize();
  return status;
}
