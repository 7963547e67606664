// The worker side of shared-out recording: a process that records the jobs
// it is given on its own scene and reports each event to the process that
// shares out the work. A movie that fails does not stop the others: the
// worker goes on from a fresh scene.
#pragma once

#include "RecordJob.h"
#include "RecordRequest.h"
#include "Recorder.h"

#include <set>
#include <string>
#include <vector>

// A worker's report: each event as one line of the job protocol, handed to
// send(), which carries it to the process that shows the progress.
class JobReport : public RecordingObserver {
public:
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override;
  void movieEnded() override;
  void warning(const std::string& text) override;
  void movieFailed(const std::string& movie, const std::string& message);
  // A failure outside any movie.
  void workerFailed(const std::string& message);
  virtual void send(const std::string& line) = 0;

  std::string label;   // the data directory of the jobs being recorded
  std::string output;  // their output directory
  size_t dataSet = 0;  // their data set in the request
  std::string current; // the movie being written, if any

private:
  // The temporary files of the current movie's name that were there before
  // it began: the one that appears by its first frame is this worker's.
  std::set<std::string> partialsBefore;
  bool firstFrame = false;
};

// A forked worker's report: up its pipe, a line each.
class PipeReport : public JobReport {
public:
  explicit PipeReport(int fd) : fd(fd) {}
  void send(const std::string& line) override;
  int fd;
};

// Records the jobs in order, each movie's chain on a fresh scene of its
// data set; goes on after a failure. Returns false when a movie failed.
bool runJobs(const std::vector<RecordJob>& jobs, JobReport& report, const RecordRequest& request);

// A forked worker's whole life: its jobs, then what they leave behind is
// released. Whatever stops it early is reported. Returns its exit status.
int runWorker(const std::vector<RecordJob>& jobs, JobReport& report, const RecordRequest& request);

// Releases what recording left in this process: temporary files, the
// private X server.
void endWork();
