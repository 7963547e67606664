// What a run takes from files that describe themselves (SW4 volume
// images): the grid, its spacing and depth, and the time of each saved
// step, read from the images' headers when the run is loaded, so that a
// run file names the files and little else.
#pragma once

struct RunDescription;

// Takes the grid from the mesh's image and the steps' times from the
// speed's images, each image's header checked: its grid the mesh's, its
// mode the quantity the run reads from it (the mesh's quantity; ux, uy and
// uz for the velocity components), the times increasing. A run without
// such files is left as it is. Throws RunError naming the run file's field
// and the image.
void describeFromFiles(RunDescription& run);
