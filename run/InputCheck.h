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

// Every file a volume is read from must exist, be a regular file, have the
// size its layout gives (a header and whole volumes: at least up to this
// one, at most as many as a file holds), and, for Fortran records, the
// volume's markers must hold its length. InputError naming the file.
void checkVolumeSource(const VolumeSource& source, const RunDescription& run);

// What the run reads, one line a file set: "speed: 3 component files a
// step, 5 steps a file (15 files), 64-bit little-endian, surface first,
// header 1024 bytes; |v| = ...".
std::vector<std::string> fileSetDescriptions(const RunDescription& run);

// Every file the run needs, checked (present, a regular file, the size of
// the grid; the border read): one message per problem, each naming the run
// file's field when there is a run file. Empty when all is well. The border
// read, when it reads, is handed back through border.
std::vector<std::string> runFileProblems(const RunDescription& run, vtkSmartPointer<vtkPolyData>* border = nullptr);

// A run with its files checked, and its border as read then: the scenes
// made of it take the border from here instead of reading it again.
struct CheckedRun {
  RunDescription run;
  // Read by the check of a run file; for the built-in run, whose files are
  // checked as they are used, by the first scene made of it.
  mutable vtkSmartPointer<vtkPolyData> border;
};

// A run file's run has every file checked: InputError with one problem a
// line. The built-in run's files are checked as they are used.
CheckedRun checkRun(RunDescription run);

// The border of a checked run, read now if no check read it (InputError).
vtkPolyData* borderOf(const CheckedRun& checked);
