// The estimate of one recording process's peak resident memory, from its
// run and frame size, which decides how many workers the memory available
// holds (WorkerChoice.h).
//
// Measured on the demo world at three grids (375 x 188 x 50, the demo's
// 750 x 375 x 100, and 1500 x 750 x 200) with `/usr/bin/time -f %M ondalume
// record --jobs 1 MOVIE` for each movie of "Do all", and at 768 x 624
// against 1920 x 1080, on a quiet machine: the peak is the same for every
// movie, reached while the scene is built, and grows by 1.25 bytes a byte
// of the mesh (read whole and contoured) and 58 bytes a pixel of the
// frame, above 168 MiB of program, libraries and scene; a private X server
// (when there is no display) holds 70 MiB more. On a busy machine the
// encoder's queues fill (up to 120 MiB more at 1920 x 1080 was measured
// beside the test suite), so they are counted full. Planes saved alone
// (the surface, sections) are counted as held four times over (read,
// coloured, the texture, the peak map): below a tenth of the rest at every
// grid measured.
#pragma once

#include "FrameSize.h"
#include "RunDescription.h"
#include "UsableMachine.h"
#include "WorkerChoice.h"

#include <vector>

// Bytes one process recording movies of the run at the frame size holds
// at its peak, its private X server included.
long long workerPeakBytes(const RunDescription& run, const FrameSize& frame);

// The workers for recording movies of the runs (each worker's peak the
// largest of theirs) at the frame size on the machine's share.
WorkerChoice workersFor(const std::vector<const RunDescription*>& runs, const FrameSize& frame, size_t movies,
                        const UsableMachine& machine);
