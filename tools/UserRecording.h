// "Do all" as a user records it: the ondalume program's `record all` in a
// fresh process, without --jobs (the workers it chooses) and with --jobs 1,
// and with --jobs N for each N asked for; the best of some rounds each,
// the movies of the default compared byte for byte with those of one
// process; and, in a run of its own, the memory of all the default's
// processes together.
#pragma once

#include "FrameSize.h"
#include "MovieFormat.h"

#include <string>
#include <vector>

struct UserRecording {
  double defaultWall = -1; // seconds; -1: the run failed
  std::string choice;      // the default's "recording with ..." line
  long long defaultPeakBytes = 0; // all its processes together at their peak (ProcessTreeMemory.h)
  double oneWall = -1;     // --jobs 1
  struct Jobs {
    int jobs;
    double wall;
  };
  std::vector<Jobs> others; // --jobs N, 1 first
  bool identical = false;   // the default's movies the same bytes as one process's
  std::string difference;   // else the first that differs, or why none was compared

  // The fastest --jobs N timed (one process included); nullptr before any.
  const Jobs* best() const;
};

// Times the program's recordings of the data at the frame size in the
// format, in rounds, into directories under work (removed after).
UserRecording timeUserRecording(const std::string& program, const std::string& data, const std::string& work,
                                const FrameSize& frame, const MovieFormat& format, const std::vector<int>& jobs,
                                int rounds);

// The figures, a line each, with the ratios to the targets.
void printUserRecording(const UserRecording& recording);
