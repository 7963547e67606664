// Single movies recorded by several worker processes at once: each worker
// forked from this process records its share (JobSharing.h) and reports to
// it (JobProtocol.h); this process shows one progress display for the
// whole run. Each worker has a private X server of its own when there is no
// display.
#pragma once

#include "JobSharing.h"

#include <string>
#include <vector>

// Records the jobs with that many workers, jobs without a data directory
// from defaults.data. Returns the exit status: 0, or 1 when a movie failed
// (each failure named on standard error).
int recordInJobs(const std::vector<RecordJob>& jobs, const JobDefaults& defaults, int workers,
                 const Unusable& unusable = {});
