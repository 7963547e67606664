// Recording under an MPI launcher (mpirun, srun): the jobs are shared
// among the ranks.
//
// Rank 0 only hands out the jobs, one at a time, longest first, to the
// ranks as they become free, and shows the progress and the summary: were
// it to record too, a free rank would wait for it to finish a movie before
// getting the next one. With one rank, that rank records everything
// itself. Every rank writes into the output directories (shared on a
// cluster) and returns the same exit status.
//
// Without --jobs, each recording rank takes several jobs at once, one a
// worker process forked from it (which never calls MPI), as many as its
// share of its node allows (WorkerChoice.h): its CPUs, each divided among
// the recording ranks that may run on it, and the node's available memory
// divided among them, and no more than an even share of the movies. Rank 0
// tells each rank's choice in a line. With --jobs, each rank records one
// job at a time in its own process.
#pragma once

#include "RecordRequest.h"

#include <functional>
#include <vector>

// Whether an MPI launcher started this process. Without one, MPI is never
// started, so a plain run does not touch it.
bool launchedByMpi();

// Records the jobs (the request's, or those left of them) over the ranks;
// every rank calls it with the same request and jobs.
// Returns the exit status: 0, or 1 when a movie failed.
// afterAll runs once, on rank 0, when every movie is done; written on rank 0
// for each movie complete; rank 0 shows note (if any) first.
int recordOverMpi(const RecordRequest& request, const std::vector<RecordJob>& jobs,
                  const std::function<void()>& afterAll = {},
                  const std::function<void(const RecordJob&)>& written = {}, const std::string& note = "");
