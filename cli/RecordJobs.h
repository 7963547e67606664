// Single movies recorded by several worker processes at once: each worker
// forked from this process records its share (JobSharing.h) and reports to
// it (JobProtocol.h); this process shows one progress display for the
// whole run. Each worker has a private X server of its own when there is no
// display.
//
// A worker that dies is replaced: a new worker records what it had not
// finished (JobLedger.h), and its temporary movie file is removed.
#pragma once

#include "RecordRequest.h"

#include <functional>
#include <string>
#include <vector>

// Records the jobs (of the request's) with the request's number of
// workers; written is called for each movie once it is complete. Returns
// the exit status: 0, or 1 when a movie was not written (each one named on
// standard error, with the request's unusable data sets).
int recordInJobs(const RecordRequest& request, const std::vector<RecordJob>& jobs,
                 const std::function<void(const RecordJob&)>& written = {});
