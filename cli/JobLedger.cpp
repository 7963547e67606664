/*
 * Follows each worker's jobs from assign, through the events it reports, to ended, which sorts the
 * unfinished ones into those to hand out again and those to give up. Shares are kept by worker
 * number and last until ended erases them; deaths are counted by job and outlive the shares, so a
 * second death counts whichever worker suffers it. The job pointers handed out point into a share,
 * so they hold only until that worker is assigned again or ended.
 */
#include "JobLedger.h"

#include "Sequences.h"

#include <cstring>

namespace {

std::string keyOf(const RecordJob& job)
{
  // joinFields escapes tabs, so jobs that differ in one of these fields never share a key.
  return joinFields({job.data, job.output, job.movie});
}

} // namespace

std::string endText(int status)
{
  // 137 gives signal 9; 128 itself still reads as an exit status.
  if (status > 128)
    return "killed by signal " + std::to_string(status - 128) + " (" + strsignal(status - 128) + ")";
  return "exited with status " + std::to_string(status);
}

void JobLedger::assign(int worker, const std::vector<RecordJob>& jobs)
{
  Share& share = shares[worker];
  // A fresh Share clears the current job, temporary file and error left by an earlier assignment
  // to the same number.
  share = Share();
  share.jobs = jobs;
  share.finished.assign(jobs.size(), false);
}

namespace {
// The same movie of the presentation, whatever format its file name has.
bool sameMovie(const std::string& a, const std::string& b)
{
  // Names findMovie does not know are compared as plain text.
  const MovieOfSequence ma = findMovie(a), mb = findMovie(b);
  return ma.movie ? ma.movie == mb.movie : a == b;
}
}

int JobLedger::find(const Share& share, const JobEvent& event) const
{
  // Finished jobs are passed over, so when a share holds the same movie twice, the second report
  // reaches the second job.
  for (size_t i = 0; i < share.jobs.size(); ++i)
    if (!share.finished[i] && share.jobs[i].data == event.label && sameMovie(share.jobs[i].movie, event.movie))
      return int(i);
  return -1;
}

const RecordJob* JobLedger::event(int worker, const JobEvent& event)
{
  const auto found = shares.find(worker);
  if (found == shares.end())
    return nullptr;
  Share& share = found->second;
  using Kind = JobEvent::Kind;
  switch (event.kind) {
  case Kind::Begin: {
    const int at = find(share, event);
    // An unmatched begin stores -1, so a partial that follows is ignored, not credited to the
    // previous job.
    share.current = at;
    share.partial.clear();
    return at < 0 ? nullptr : &share.jobs[size_t(at)];
  }
  case Kind::Partial:
    if (share.current >= 0)
      share.partial = event.message;
    return nullptr;
  case Kind::End:
  case Kind::Fail: {
    // A failed replay names the movie it led to, which never began.
    const int at = share.current >= 0 && sameMovie(share.jobs[size_t(share.current)].movie, event.movie) &&
                       share.jobs[size_t(share.current)].data == event.label
                     ? share.current
                     : find(share, event);
    if (at < 0)
      return nullptr;
    share.finished[size_t(at)] = true;
    // A failure of some other job leaves the current one and its temporary file in place.
    if (at == share.current) {
      share.current = -1;
      share.partial.clear();
    }
    return &share.jobs[size_t(at)];
  }
  case Kind::Error:
    share.error = event.message;
    return nullptr;
  default:
    return nullptr;
  }
}

const RecordJob* JobLedger::current(int worker) const
{
  const auto found = shares.find(worker);
  if (found == shares.end() || found->second.current < 0)
    return nullptr;
  return &found->second.jobs[size_t(found->second.current)];
}

JobLedger::Leftovers JobLedger::ended(int worker, int status)
{
  Leftovers left;
  const auto found = shares.find(worker);
  if (found == shares.end())
    return left;
  Share& share = found->second;
  left.partial = share.partial;
  // The movie it died on: the one it was writing, or the one it was
  // replaying the scene towards.
  int culprit = share.current;
  // With no movie begun, the first unfinished job is blamed, as jobs are recorded in order.
  for (size_t i = 0; culprit < 0 && i < share.jobs.size(); ++i)
    if (!share.finished[i])
      culprit = int(i);
  for (size_t i = 0; i < share.jobs.size(); ++i) {
    if (share.finished[i])
      continue;
    const RecordJob& job = share.jobs[i];
    // A reported error gives up every unfinished job and counts no death. Otherwise only the
    // culprit's count rises: at 1 the job goes into again, at 2 it is given up.
    if (!share.error.empty())
      left.givenUp.push_back({job, "its worker failed: " + share.error});
    else if (int(i) == culprit && ++deaths[keyOf(job)] >= 2)
      left.givenUp.push_back({job, "its worker " + endText(status) + " while recording it, twice"});
    else
      left.again.push_back(job);
  }
  shares.erase(found);
  return left;
}
