// What a run takes from files that describe themselves (SW4 volume
// images, NetCDF and HDF5 files): the grid, its spacing and depth, the
// order of the layers and the time of each saved step, as the format of
// each file set tells them (InputFormat.h), when the run is loaded, so
// that a run file names the files and little else.
#pragma once

struct RunDescription;

// Takes the grid from the mesh's file and the steps' times from the
// speed's files, each file checked as its format checks it (its grid the
// mesh's, the quantity the run reads from it), the times increasing. A
// run without such files is left as it is. Throws RunError naming the run
// file's field and the file.
void describeFromFiles(RunDescription& run);
