// Checks of the input files, made before anything is drawn or recorded from
// them, so that a bad file is reported instead of recorded.
#pragma once

#include "InputError.h"
#include "RunDescription.h"

#include <string>
#include <vector>

#include <vtkPolyData.h>
#include <vtkSmartPointer.h>

// A volume file must exist and hold exactly the bytes of the run's grid,
// in the speed's byte order.
void checkVolumeFile(const std::string& path, const RunDescription& run);

// Every file a volume is read from, checked as its format checks it
// (InputFormat::checkFile): a raw file must exist, be a regular file, have
// the size its layout gives (a header and whole volumes: at least up to
// this one, at most as many as a file holds), and, for Fortran records, the
// volume's markers must hold its length; files that describe themselves
// must hold the run's grid (and the step's time). A step's surface saved
// on its own is checked as a volume one sample thick of its kept points;
// the volume of a step the run did not save is not looked for. InputError
// naming the file.
void checkVolumeSource(const VolumeSource& source, const RunDescription& run);

// What the run reads, one line a file set: "speed: 3 component files a
// step, 5 steps a file (15 files), 64-bit little-endian, surface first,
// header 1024 bytes; |v| = ...".
std::vector<std::string> fileSetDescriptions(const RunDescription& run);

// A problem with one of the run's files: the run file's field it concerns
// ("files.mesh", "files.border", "steps", "files.speed",
// "files.velocity") and the message, which names the file ("step 10:
// DIR/x.bin: cannot open: ...").
struct FileProblem {
  std::string field, message;
};

// Every file the run needs, checked (present, a regular file, the size of
// the grid; the border read): one message per problem, each naming the run
// file's field (the field alone without a run file) and the file. Empty
// when all is well.
std::vector<std::string> runFileProblems(const RunDescription& run);

// A run with its files checked once, and its border as the check read it:
// the scenes made of it take both from here. Only checkRun makes one.
struct CheckedRun {
  RunDescription run;
  // Null when it could not be read.
  vtkSmartPointer<vtkPolyData> border;
  // What the check found wrong with the built-in run's files: that run is
  // shown and recorded as far as its files allow, a problem told where its
  // file is needed. A run file's run has none (checkRun refuses it).
  std::vector<FileProblem> problems;

  // The problem with the file of a field, "" when there is none.
  std::string problemOf(const std::string& field) const;

private:
  CheckedRun() = default;
  friend CheckedRun checkRun(RunDescription run);
};

// Checks every file of the run and reads its border. A run file's run must
// have every file right: InputError with one problem a line. The built-in
// run (no run file) keeps its problems (CheckedRun::problems).
CheckedRun checkRun(RunDescription run);
