// The simulation grid, the layout of the volume files and the names of the
// input files.
#pragma once

#include <stdexcept>
#include <string>

class vtkImageReader;
class vtkImageFlip;

// Last sample index per axis (layer gridLastZ is the surface) and the
// spacing in metres. Every volume is sampled on this one grid.
extern const int gridLastX;
extern const int gridLastY;
extern const int gridLastZ;
extern const int gridSpacing;

// Bytes in one volume file: 750 x 375 x 100 big-endian 32-bit floats.
constexpr long long volumeFileBytes = 750LL * 375 * 100 * 4;

constexpr const char* meshFileName = "MZ47VelocityMesh_VS_R2.bin";
constexpr const char* borderFileName = "ca_border_flipped.vtk";

// The directory the input files are read from: the build-time default
// until setDataDirectory changes it (the --data option).
const std::string& dataDirectory();
void setDataDirectory(const std::string& dir);

// Path of an input file in the data directory.
std::string dataFile(const std::string& name);

// The thrown type of stringify.
class BadConversion : public std::runtime_error {
public:
  explicit BadConversion(const std::string& message) : std::runtime_error(message) {}
};

// Decimal text of x, as a default-formatted output stream writes it.
std::string stringify(int x);

// Full path of the speed volume of a time step (10 <= step <= 999).
std::string timeStepFileName(int step);

// Reader settings shared by the mesh and speed readers.
void applyVolumeLayout(vtkImageReader* reader);

// Mirrors the volume along y, undoing the reader's row order.
void flipRows(vtkImageFlip* flip);
