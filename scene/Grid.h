// A run's grid as VTK's readers take it. The default data directory
// (DataDirectory.h) comes along for the programs that name both.
#pragma once

#include "DataDirectory.h"

class vtkImageReader;
struct RunDescription;
struct VolumeLayout;

// Reader settings for the run's volumes: its extent, spacing, origin, one
// float per sample, and the byte order of a file set's layout.
void applyVolumeLayout(vtkImageReader* reader, const RunDescription& run, const VolumeLayout& layout);

// A volume file's rows in the grid in the file's order: the first row of
// each layer is the grid's row y = 0 (vtkImageReader's lower-left origin).
void gridRowsInFileOrder(vtkImageReader* reader);
