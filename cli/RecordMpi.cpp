#include "RecordMpi.h"

#include "PrivateDisplay.h"
#include "Scene.h"
#include "TemporaryFiles.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <mpi.h>
#include <unistd.h>

namespace {

// Every message is text: from rank 0 a job ("data\toutput\tmovie") or
// "stop\tSTATUS"; to rank 0 a report line, or "done" after each job.
const int textTag = 1;

void sendText(const std::string& text, int to)
{
  MPI_Send(text.data(), int(text.size()), MPI_CHAR, to, textTag, MPI_COMM_WORLD);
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

// One rank records everything itself (no fork under MPI).
class LocalReport : public JobReport {
public:
  explicit LocalReport(JobsProgress& progress) : progress(progress) {}
  void send(const std::string& line) override { progress.line(line); }
  JobsProgress& progress;
};

int recordAlone(const std::vector<RecordJob>& jobs, const std::string& defaultData, const Unusable& unusable)
{
  JobsProgress progress(jobs, ::isatty(STDERR_FILENO), unusable);
  LocalReport report(progress);
  // In presentation order: one scene goes forward from movie to movie.
  for (const auto& share : shareJobs(jobs, 1))
    runJobs(share, report, defaultData);
  return progress.finish(false);
}

int dispatch(const std::vector<RecordJob>& jobs, int ranks, const Unusable& unusable)
{
  JobsProgress progress(jobs, ::isatty(STDERR_FILENO), unusable);
  const std::vector<RecordJob> queue = longestFirst(jobs);
  size_t next = 0;
  int busy = 0;
  for (int rank = 1; rank < ranks && next < queue.size(); ++rank, ++busy, ++next)
    sendText(queue[next].data + "\t" + queue[next].output + "\t" + queue[next].movie, rank);
  while (busy > 0) {
    int from = 0;
    const std::string line = receiveText(MPI_ANY_SOURCE, &from);
    if (line != "done") {
      progress.line(line);
      continue;
    }
    if (next < queue.size()) {
      sendText(queue[next].data + "\t" + queue[next].output + "\t" + queue[next].movie, from);
      ++next;
    } else {
      --busy;
    }
  }
  const int status = progress.finish(false);
  for (int rank = 1; rank < ranks; ++rank)
    sendText("stop\t" + std::to_string(status), rank);
  return status;
}

int work(const std::string& defaultData)
{
  MpiReport report;
  for (;;) {
    const std::string text = receiveText(0);
    const size_t first = text.find('\t'), second = text.find('\t', first + 1);
    if (text.compare(0, first, "stop") == 0)
      return std::atoi(text.c_str() + first + 1);
    const RecordJob job{text.substr(0, first), text.substr(first + 1, second - first - 1), text.substr(second + 1)};
    try {
      runJobs({job}, report, defaultData);
    } catch (const std::exception& e) {
      report.send("fail\t" + job.data + "\t" + job.movie + "\t" + e.what());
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

int recordOverMpi(const std::vector<RecordJob>& jobs, const std::string& defaultData, const Unusable& unusable,
                  const std::function<void()>& afterAll)
{
  MPI_Init(nullptr, nullptr);
  int rank = 0, ranks = 1;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  MPI_Comm_size(MPI_COMM_WORLD, &ranks);
  int status = 1;
  if (ranks == 1)
    status = recordAlone(jobs, defaultData, unusable);
  else if (rank == 0)
    status = dispatch(jobs, ranks, unusable);
  else
    status = work(defaultData);
  if (rank == 0 && afterAll) {
    try {
      afterAll();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "ondalume: %s\n", e.what());
      status = 1;
    }
  }
  removeTemporaryFiles();
  stopPrivateDisplay();
  MPI_Finalize();
  return status;
}
