// The account the process sharing out the work keeps of each job: which
// worker has it, which it has finished, and what becomes of the jobs of a
// worker that dies.
//
// A worker that dies (killed, or its X server gone) leaves its movie
// unfinished, with its temporary file, and the movies it had not started.
// They are given to a new worker: the movie it died on only once more, so
// that a movie that kills every worker cannot keep the run going. A worker
// that stopped saying why (it cannot record at all) leaves its jobs undone
// for that reason.
#pragma once

#include "JobProtocol.h"
#include "RecordJob.h"

#include <map>
#include <string>
#include <vector>

class JobLedger {
public:
  // A job the workers could not make, and why.
  struct NotWritten {
    RecordJob job;
    std::string reason;
  };
  // What a dead worker leaves: the temporary file of its movie (to remove),
  // the jobs to give to a new worker, those given up.
  struct Leftovers {
    std::string partial;
    std::vector<RecordJob> again;
    std::vector<NotWritten> givenUp;
  };

  // The worker has these jobs to record, in this order.
  void assign(int worker, const std::vector<RecordJob>& jobs);
  // One event of its report. Returns the job it is about (begin, end,
  // fail) or nullptr.
  const RecordJob* event(int worker, const JobEvent& event);
  // The worker has ended with this status (exit status or 128 + signal).
  Leftovers ended(int worker, int status);

  // The job a worker records now, if any.
  const RecordJob* current(int worker) const;

private:
  struct Share {
    std::vector<RecordJob> jobs;
    std::vector<bool> finished; // ended or failed
    int current = -1;           // begun, not finished
    std::string partial;        // the temporary file of the current job
    std::string error;          // why it stopped, when it said so
  };
  // The first unfinished job of the share that the event names.
  int find(const Share& share, const JobEvent& event) const;

  std::map<int, Share> shares;
  std::map<std::string, int> deaths; // a job's key -> workers that died on it
};

// "killed by signal 9 (Killed)", "exited with status 1".
std::string endText(int status);
