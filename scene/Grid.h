// A run's grid as VTK's readers take it, and where the input files are
// read from when no data directory is named.
#pragma once

#include <string>

class vtkImageReader;
struct RunDescription;
struct VolumeLayout;

// The directory the input files are read from when none is named: the
// build-time default of --data.
std::string defaultDataDirectory();

// Reader settings for the run's volumes: its extent, spacing, origin, one
// float per sample, and the byte order of a file set's layout.
void applyVolumeLayout(vtkImageReader* reader, const RunDescription& run, const VolumeLayout& layout);

// A volume file's rows in the grid in the file's order: the first row of
// each layer is the grid's row y = 0 (vtkImageReader's lower-left origin).
void gridRowsInFileOrder(vtkImageReader* reader);
