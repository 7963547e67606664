// The built-in demo dataset: a synthetic simulation output in the exact
// layout of the real one (velocity mesh, speed volumes of steps 10 to 220 and
// the state border), physically plausible enough for the movies to mean
// something. The same world can be sampled for another run (RunDescription.h):
// another grid, steps, byte order or file names.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct RunDescription;
struct VolumeLayout;

namespace demo {

// Time steps the dataset holds: 10, 20, ..., 220.
std::vector<int> timeSteps();

// Shear-wave velocity (m/s) at grid index (i, j, k).
float velocityAt(int i, int j, int k);

// Speed magnitude at grid index (i, j, k) for a time step.
float speedAt(int step, int i, int j, int k);

// Writes one volume in the file layout: big-endian floats (or the run's
// byte order), x fastest. The value of grid index (i, j, k) comes from
// sample(i, j, k).
void writeVolume(const std::string& path, const std::function<float(int, int, int)>& sample);
void writeVolume(const std::string& path, const RunDescription& run, const std::function<float(int, int, int)>& sample);

// Writes a file of volumes in a layout (VolumeLayout.h), one after
// another, each from its sample function.
void writeVolumes(const std::string& path, const RunDescription& run, const VolumeLayout& layout,
                  const std::vector<std::function<float(int, int, int)>>& volumes);

// Writes the border outline in the legacy VTK poly-data format, placed for
// the default run's border mapping (or the run's).
void writeBorder(const std::string& path);
void writeBorder(const std::string& path, const RunDescription& run);

// True when dir holds a complete set written by this generator (for the
// run, in its data directory).
bool isComplete(const std::string& dir);
bool isComplete(const RunDescription& run);

// How SW4 volume images are made of patches: one; with refinedTop above 0
// two, the top refinedTop spacings at the grid's, the rest at twice it
// (an int converts to that); with curvilinear above 0 the top curvilinear
// spacings a curvilinear patch on the Cartesian ones (refinedTop then 0 or
// above curvilinear), its z the depth function's or by default
// curvilinearDepth's: over flat ground at the grid's top, or with relief
// above 0 over hills up to relief spacings high, their summits at the
// grid's top.
struct Sw4Patches {
  Sw4Patches(int refinedTop = 0) : refinedTop(refinedTop) {}
  int refinedTop = 0;
  int curvilinear = 0;
  int relief = 0;
  std::function<double(int i, int j, int k)> depth; // k down from the ground, 0 to curvilinear
};

// The z (SW4's depth, down) of the curvilinear patch's point (i, j, k):
// the ground's (k = 0) spread evenly down to the Cartesian top (k =
// patches.curvilinear).
double curvilinearDepth(const RunDescription& run, const Sw4Patches& patches, int i, int j, int k);

// Writes the whole set into dir (created if needed), each file under a
// temporary name first. progress(done, total) is called after each file.
// With a run: the same world sampled on the run's grid, at its steps, in
// its byte order and file names, into its data directory, SW4 volume
// images made of patches as Sw4Patches says.
void writeDataset(const std::string& dir, const std::function<void(int, int)>& progress = {});
void writeDataset(const RunDescription& run, const std::function<void(int, int)>& progress = {},
                  const Sw4Patches& patches = {});

// An SW4 volume image of the world on the run's grid (its top at the depth
// the run's origin gives, SW4's z pointing down): 32-bit values of mode,
// at time, in patches as above; the curvilinear patch's values the world's
// at its points' depths, linearly between the grid's layers, its z after
// every patch's values (grid info 1).
void writeSw4Image(const std::string& path, const RunDescription& run, int mode, double time,
                   const std::function<float(int, int, int)>& sample, const Sw4Patches& patches = {});

// An SW4 plane image z = 0 of one patch at the spacing h: nx x ny values
// (x fastest) of mode (sw4PlaneMode) at time, as SW4 writes its surface.
void writeSw4Surface(const std::string& path, int nx, int ny, double h, int mode, double time,
                     const std::vector<float>& values);

// An SW4 plane image of a section normal to axis (0: x, 1: y) at the
// coordinate (metres from the grid's first point) at the spacing h, its
// top at depth top (z down): na x nk values (along the plane fastest, then
// up from the bottom) of mode at time, in one patch or, with refinedTop
// above 0, two: the top refinedTop spacings at h, the rest at 2h.
void writeSw4Section(const std::string& path, int axis, double coordinate, int na, int nk, double h, double top,
                     int mode, double time, const std::vector<float>& values, int refinedTop = 0);

// The demo world in each layout the field's codes write, as a run file:
// "plain" (the built-in run's), "float64-surface-first" (64-bit
// little-endian, surface first, a 1024-byte header), "fortran" (the same
// as Fortran records), "components" (the speed as three little-endian
// velocity components, five steps a file), "components-last" (the same,
// two steps a file, each file named by the last step it holds),
// "interleaved-mesh" (the mesh as three values a point), "sw4" (SW4
// volume images of one patch: the mesh as a vs image, each step as ux, uy
// and uz images) and "sw4-refined" (the same in two patches, the deeper
// one at twice the spacing), "sw4-topo-flat" and "sw4-topo-relief" (the sw4
// layout's images with a curvilinear top patch of ten spacings over flat
// ground, and over hills up to three spacings high), "awp-surface" (the mesh, and the surface alone
// as AWP-ODC saves it: three little-endian component files, five steps a
// file named by the last, every second point along x and y) and
// "awp-surface-full" (the same at every point), "awp-sections" (awp-surface
// and the section at x index 300, the wall of the close ups, in the same
// layout) and "awp-sections-volume" (that and the volume of steps 30 and
// 90, those the depth sweep and the zoom-in draw whole), "sw4-surface"
// (the mesh as an SW4 image, the surface as a plane image z = 0 a step),
// "sw4-sections" (that and plane images x = const at the wall of the
// close ups and y = const, a step each), "netcdf-surface" and
// "hdf5-surface" (the mesh and the surface of every step in one NetCDF
// variable, HDF5 dataset) and "netcdf-sections" and "hdf5-sections"
// (those and the section at the wall of the close ups, the same way),
// "specfem-surface" (the mesh, and the surface as SPECFEM3D's moviedata of
// faces off the grid's points, with its shakingdata).
// std::invalid_argument for another name.
const std::vector<std::string>& layoutNames();
std::string layoutRunText(const std::string& name);
// The refinedTop of writeDataset for the layout, and its SW4 patches.
int refinedTopOf(const std::string& name);
Sw4Patches sw4PatchesOf(const std::string& name);
// Whether the layout saves the volume of few steps or none, planes of its
// own beside: its run names the demo's volumes, only those saved written.
bool leavesVolumesOut(const std::string& name);

} // namespace demo
