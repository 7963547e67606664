#include "RecordMpi.h"

#include "FileReplace.h"

#include "JobLedger.h"
#include "JobProtocol.h"
#include "JobSharing.h"
#include "JobWorker.h"
#include "Progress.h"
#include "RecordJobs.h"
#include "ShownText.h"
#include "UsableMachine.h"
#include "WorkerPeak.h"
#include "WorkerProcesses.h"

#include <algorithm>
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

// Every message is one line of fields (JobProtocol.h). From rank 0: a job
// for one of a rank's slots ("job SLOT SET DATA OUTPUT MOVIE", SET its data
// set's place in the request, which every rank resolved alike), "idle SLOT"
// when none is left for it, or "stop STATUS". To rank 0: first "ready
// SLOTS WHY" (its workers, and the line telling why when it chose them),
// then "line SLOT REPORT" for each line of a slot's report and "done SLOT"
// after each job. Rank 0 answers "ready" with a job or "idle" for every
// slot, and "done" with one for that slot.
const int textTag = 1;

void sendText(const std::string& text, int to)
{
  MPI_Send(text.data(), int(text.size()), MPI_CHAR, to, textTag, MPI_COMM_WORLD);
}

void sendJob(const RecordJob& job, int slot, int to)
{
  sendText(joinFields({"job", std::to_string(slot), std::to_string(job.dataSet), job.data, job.output, job.movie}),
           to);
}

// The job of a "job" message's fields; a field missing is empty: the job
// then fails as a movie would.
RecordJob jobOf(std::vector<std::string> f)
{
  f.resize(6);
  return {f[3], f[4], f[5], size_t(std::strtoul(f[2].c_str(), nullptr, 10))};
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

// A slot's report, to rank 0.
class MpiReport : public JobReport {
public:
  explicit MpiReport(int slot) : slot(slot) {}
  void send(const std::string& line) override { sendText(joinFields({"line", std::to_string(slot), line}), 0); }
  int slot;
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

// One rank records everything itself, in its own process (or, when it
// chose several workers, in those).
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
  if (request.workers > 1)
    return recordInJobs(request, jobs, written);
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
  std::map<std::pair<int, int>, RecordJob> given; // each rank's slot's job
  size_t next = 0;
  int busy = 0, waiting = ranks - 1; // slots recording, ranks not yet ready
  const auto give = [&](int rank, int slot) {
    if (next < queue.size()) {
      sendJob(queue[next], slot, rank);
      given[{rank, slot}] = queue[next++];
      ++busy;
    } else {
      sendText(joinFields({"idle", std::to_string(slot)}), rank);
    }
  };
  while (waiting > 0 || busy > 0) {
    int from = 0;
    std::vector<std::string> f = splitFields(receiveText(MPI_ANY_SOURCE, &from));
    f.resize(3);
    const int slot = std::atoi(f[1].c_str());
    if (f[0] == "ready") {
      --waiting;
      if (!f[2].empty())
        std::fprintf(stderr, "rank %d: %s\n", from, f[2].c_str());
      for (int s = 0; s < std::max(1, slot); ++s)
        give(from, s);
    } else if (f[0] == "line") {
      // Each slot of each rank is a worker of its own to the progress.
      progress.line(f[2], from * maximumWorkers + slot);
      const std::optional<JobEvent> event = parseEvent(f[2]);
      if (event && event->kind == JobEvent::Kind::End)
        tellWritten(written, given[{from, slot}], progress);
    } else if (f[0] == "done") {
      --busy;
      give(from, slot);
    }
  }
  const int status = progress.finish(false);
  for (int rank = 1; rank < ranks; ++rank)
    sendText(joinFields({"stop", std::to_string(status)}), rank);
  return status;
}

// The exit status a "stop" message carries, once it comes.
int awaitStop()
{
  for (;;) {
    std::vector<std::string> f = splitFields(receiveText(0));
    f.resize(2);
    if (f[0] == "stop")
      return std::atoi(f[1].c_str());
  }
}

// One slot: each job recorded in this process, on a fresh scene.
int workHere(const RecordRequest& request)
{
  MpiReport report(0);
  for (;;) {
    const std::vector<std::string> f = splitFields(receiveText(0));
    if (f.empty() || f[0] == "idle")
      return awaitStop();
    if (f[0] == "stop")
      return std::atoi(f.size() > 1 ? f[1].c_str() : "1");
    const RecordJob job = jobOf(f);
    try {
      runJobs({job}, report, request);
    } catch (const std::exception& e) {
      report.label = job.data;
      report.movieFailed(movieFileName(job.movie, request.settings.format), e.what());
    }
    sendText(joinFields({"done", "0"}), 0);
  }
}

// Several slots: a forked worker records each job (it never calls MPI),
// and its report goes on to rank 0 as it comes.
int workInWorkers(const RecordRequest& request, int slots)
{
  WorkerPool pool;
  struct Slot {
    int slot;
    RecordJob job;
    bool told = false; // its movie reported written or failed
  };
  std::map<int, Slot> workers; // by worker
  const auto take = [&](const std::vector<std::string>& f) {
    if (f.size() < 2 || f[0] != "job")
      return;
    const RecordJob job = jobOf(f);
    const int slot = std::atoi(f[1].c_str());
    try {
      const int worker = pool.start([job, &request](int out) {
        PipeReport report(out);
        return runWorker({job}, report, request);
      });
      workers[worker] = {slot, job};
    } catch (const std::exception& e) {
      MpiReport report(slot);
      report.label = job.data;
      report.movieFailed(movieFileName(job.movie, request.settings.format), e.what());
      sendText(joinFields({"done", std::to_string(slot)}), 0);
    }
  };
  for (int slot = 0; slot < slots; ++slot)
    take(splitFields(receiveText(0)));
  const auto onLine = [&](int worker, const std::string& line) {
    Slot& s = workers.at(worker);
    const std::optional<JobEvent> event = parseEvent(line);
    s.told = s.told || (event && (event->kind == JobEvent::Kind::End || event->kind == JobEvent::Kind::Fail));
    sendText(joinFields({"line", std::to_string(s.slot), line}), 0);
  };
  const auto onEnd = [&](int worker, int status) {
    const Slot s = workers.at(worker);
    if (status != 0 && !s.told) {
      // It died before its movie was written: told as the movie's failure.
      MpiReport report(s.slot);
      report.label = s.job.data;
      report.movieFailed(movieFileName(s.job.movie, request.settings.format), "its worker " + endText(status));
      // Its temporary movie, made before it died, is no one's now.
      removeTemporariesOf(s.job.output, pool.pid(worker));
    }
    sendText(joinFields({"done", std::to_string(s.slot)}), 0);
    take(splitFields(receiveText(0)));
  };
  pool.run(onLine, onEnd);
  return awaitStop();
}

// A recording rank: its slots told to rank 0, then their jobs.
int work(const RecordRequest& request, const WorkerChoice& choice)
{
  sendText(joinFields({"ready", std::to_string(choice.workers), choice.reason.empty() ? "" : choice.line()}), 0);
  return choice.workers > 1 ? workInWorkers(request, choice.workers) : workHere(request);
}

// This rank's share of its node: its CPUs, each shared with the other
// recording ranks that may run on it, and the node's available memory
// over those ranks. Rank 0 records nothing and takes no share.
UsableMachine shareOfNode(int rank)
{
  MPI_Comm node;
  MPI_Comm_split_type(MPI_COMM_WORLD, MPI_COMM_TYPE_SHARED, rank, MPI_INFO_NULL, &node);
  int size = 1, local = 0;
  MPI_Comm_size(node, &size);
  MPI_Comm_rank(node, &local);
  constexpr int cpuLimit = 1024;
  std::vector<unsigned char> mine(cpuLimit, 0), all(size_t(cpuLimit) * size_t(size));
  const std::vector<int> cpus = usableCpus();
  if (rank != 0)
    for (int cpu : cpus)
      if (cpu < cpuLimit)
        mine[size_t(cpu)] = 1;
  MPI_Allgather(mine.data(), cpuLimit, MPI_UNSIGNED_CHAR, all.data(), cpuLimit, MPI_UNSIGNED_CHAR, node);
  MPI_Comm_free(&node);
  std::vector<std::vector<int>> cpusOf(static_cast<size_t>(size));
  for (int r = 0; r < size; ++r)
    for (int cpu = 0; cpu < cpuLimit; ++cpu)
      if (all[size_t(r) * cpuLimit + size_t(cpu)])
        cpusOf[size_t(r)].push_back(cpu);
  const int recording = int(std::count_if(cpusOf.begin(), cpusOf.end(), [](const auto& c) { return !c.empty(); }));
  UsableMachine share = usableMachine();
  share.cores = sharedCores(cpusOf, size_t(local));
  if (share.availableBytes > 0)
    share.availableBytes /= std::max(1, recording);
  return share;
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
  // Without --jobs, each rank records with the workers its share allows.
  // Its movies are an even share of the recording ranks' at most.
  WorkerChoice choice;
  const size_t recording = size_t(std::max(1, ranks - 1));
  if (request.ranksChoose)
    choice = workersFor(runsOf(request), request.settings.frame, (jobs.size() + recording - 1) / recording,
                        shareOfNode(ranks == 1 ? 1 : rank));
  if (ranks == 1) {
    RecordRequest alone = request;
    alone.workers = choice.workers;
    if (!choice.reason.empty() && !jobs.empty())
      std::fprintf(stderr, "%s\n", choice.line().c_str());
    status = recordAlone(alone, jobs, written);
  } else if (rank == 0) {
    status = dispatch(request, jobs, ranks, written);
  } else {
    status = work(request, choice);
  }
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
