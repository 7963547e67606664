// Progress of a recording on standard error: a live bar on a terminal, one
// line per movie file otherwise, then the summary. Two displays share one
// clock and one status line: that of a recording in this process, and that
// of the process that shares movies out to workers (one bar for all of
// them, fed with the workers' reports).
#pragma once

#include "RecordJob.h"
#include "RecordRequest.h"
#include "Recording.h"

#include <functional>
#include <map>
#include <set>
#include <string>

// Seconds as minutes:seconds, "1:05".
std::string clockText(double seconds);

// Seconds from a time of its own: the steady clock's, or one a test sets.
using ProgressClock = std::function<double()>;

// The clock from the start, the frame count against the total, and the
// live line that shows them: "[bar] WHAT  elapsed 0:12  remaining 1:05".
class ProgressLine {
public:
  // clock: the time the line reads; none: the steady clock.
  ProgressLine(int totalFrames, bool terminal, ProgressClock clock = {});
  double elapsed() const; // seconds since the start
  void frameWritten() { ++done_; }
  // Frames of a movie not written after all: no longer done, and, when it
  // is not to be recorded again, no longer to do.
  void takeBack(int frames, int fromTotal)
  {
    done_ -= frames;
    total_ -= fromTotal;
  }
  int done() const { return done_; }
  int total() const { return total_; }
  bool terminal() const { return terminal_; }
  // Both only on a terminal: the line drawn anew (after follows the times)
  // and erased for a line of text.
  void draw(const std::string& what, const std::string& after = "") const;
  void clear() const;
  // "N frames in 1:05".
  void summary() const;

private:
  int total_, done_ = 0;
  bool terminal_;
  ProgressClock clock_;
  double start_;
};

// A recording in this process, of the run whose movie counts are given.
class Progress : public RecordingObserver {
public:
  Progress(int totalFrames, bool terminal, MovieCounts counts);

  void sequenceStarted(const std::string& name) override;
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override;
  void movieEnded() override;
  void warning(const std::string& text) override;
  void finish();

private:
  void draw();

  ProgressLine status;
  MovieCounts counts;
  std::string sequence, movie;
  int movieFrames = 0, movieTotal = 0;
  double movieStart = 0, lastDraw = -1;
};

// The movies the workers record, from their reports: one line per movie
// done or failed, the movies being recorded named after the bar. The
// summary counts the frames of the movies written and names every movie
// that was not, with the reason.
class JobsProgress {
public:
  // The jobs are the request's, or those of them left to record; its
  // unusable data sets count as failed. The frames of each job are those
  // of its data set's run.
  JobsProgress(const RecordRequest& request, const std::vector<RecordJob>& jobs, bool terminal);
  // One line of a report, from one of the workers (numbered by the caller).
  void line(const std::string& text, int worker = 0);
  // The worker died: the frames of its movie are taken back; its movies are
  // recorded again by another (again) or not at all.
  void workerStopped(int worker, const std::string& why, bool again);
  // A job given up, and why.
  void notWritten(const RecordJob& job, const std::string& why);
  // Prints the summary; returns the exit status.
  int finish(bool workerFailed);

private:
  void draw() const;
  void failed(const std::string& who, const std::string& why);
  // A job's frames in the run of its data set.
  int framesOf(const RecordJob& job) const;
  // A movie's frames in the run of the data set a report names.
  int framesOf(const std::string& label, const std::string& movie) const;

  struct Running {
    std::string name;
    double since = 0;
    int frames = 0;
  };
  ProgressLine status;
  std::map<int, Running> running; // by worker
  std::vector<std::pair<std::string, std::string>> failures;
  std::set<std::string> warned; // each worker has its own readers: shown once
  const RecordRequest& request; // the format of the files written, each data set's movie counts
};
