// The simulation grid, the layout of the volume files and the names of the
// input files.
#pragma once

#include <stdexcept>
#include <string>

class vtkImageReader;

// Last sample index per axis (layer gridLastZ is the surface), the spacing
// and the position of sample (0, 0, 0) in metres, of the run the program
// was made for: the defaults of a run description (RunDescription.h), which
// is what the scene and the sequences read.
constexpr int gridLastX = 749;
constexpr int gridLastY = 374;
constexpr int gridLastZ = 99;
constexpr int gridSpacing = 800;
constexpr double gridOrigin[3] = {-300000, -150000, -40000};

// Samples per axis.
constexpr int gridSizeX = gridLastX + 1;
constexpr int gridSizeY = gridLastY + 1;
constexpr int gridSizeZ = gridLastZ + 1;

// Bytes in one volume file: 750 x 375 x 100 big-endian 32-bit floats.
constexpr long long volumeFileBytes = 4LL * gridSizeX * gridSizeY * gridSizeZ;
static_assert(volumeFileBytes == 112500000, "the simulation's volume files hold 112,500,000 bytes");

// Where the border file's outline lies in the grid's frame: a file point
// (x, y, z) is placed at (borderScale[1] y + borderOffset[0],
// borderScale[0] x + borderOffset[1], -z), turned over and a quarter round
// by the border actor.
constexpr double borderScale[2] = {0.8461, 0.817};
constexpr double borderOffset[2] = {-209000, 92000};

constexpr const char* meshFileName = "MZ47VelocityMesh_VS_R2.bin";
constexpr const char* borderFileName = "ca_border_flipped.vtk";

// The directory the input files are read from when none is named: the
// build-time default of --data.
std::string defaultDataDirectory();

// Path of an input file in a data directory.
std::string dataFile(const std::string& dataDirectory, const std::string& name);

// The thrown type of stringify.
class BadConversion : public std::runtime_error {
public:
  explicit BadConversion(const std::string& message) : std::runtime_error(message) {}
};

// Decimal text of x, as a default-formatted output stream writes it.
std::string stringify(int x);

// Name of the speed volume of a time step of the default run (10 <= step
// <= 999), and its full path in a data directory.
std::string timeStepName(int step);
std::string timeStepFileName(const std::string& dataDirectory, int step);

// Reader settings shared by the mesh and speed readers, for the default
// grid (a run's: RunDescription.h).
void applyVolumeLayout(vtkImageReader* reader);

// A volume file's rows in the grid in the file's order: the first row of
// each layer is the grid's row y = 0 (vtkImageReader's lower-left origin).
void gridRowsInFileOrder(vtkImageReader* reader);
