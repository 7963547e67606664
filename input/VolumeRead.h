// One volume read from its files as their layout says (VolumeLayout.h),
// into native 32-bit floats in the grid's order: x fastest, then y, then
// z up to the surface. The layout's format (InputFormat.h) reads it.
#pragma once

#include "VolumeLayout.h"

#include <cstddef>
#include <string>
#include <vector>

// Reads the source's volume into into (shape.samples() floats). On
// failure: false, error telling what went wrong with which file, and into
// zeroed. nonFinite is the count of NaN or infinite samples of the result.
bool readVolume(const VolumeSource& source, const VolumeShape& shape, float* into, std::string& error,
                size_t& nonFinite);

// One layer of the source's volume (layer k, counted up from the bottom),
// shape.nx x shape.ny floats, read without the rest of it where the
// format allows (raw files, the top patch of images, NetCDF and HDF5).
bool readVolumeLayer(const VolumeSource& source, const VolumeShape& shape, int layer, float* into,
                     std::string& error, size_t& nonFinite);

// Layers [first, first + layers) of the source's volume, as readVolume
// reads them (nx x ny x layers floats): without the rest of the volume
// where volumeLayersReadAlone says so, else taken from the whole.
bool readVolumeLayers(const VolumeSource& source, const VolumeShape& shape, int first, int layers, float* into,
                      std::string& error, size_t& nonFinite);
// Whether the source's format reads a range of its layers alone: raw files
// in every layout, SW4 images of one patch, NetCDF and HDF5 but where
// their values are stored compressed.
bool volumeLayersReadAlone(const VolumeSource& source);

// The wall of the source's volume at x index column: shape.ny x shape.nz
// floats, y fastest, read one value a row from raw files (from the whole
// volume where the format has no cheaper way).
bool readVolumeWall(const VolumeSource& source, const VolumeShape& shape, int column, float* into,
                    std::string& error, size_t& nonFinite);

// The walls of the source's volume at x indices columns, each as
// readVolumeWall gives it, into[i] that of columns[i] and nonFinite[i] its
// count of NaN or infinite samples: read in one pass through slabs of
// layers of about slabBytes, for a sheet pushed through a volume too large
// to hold (volumeLayersReadAlone must hold).
bool readVolumeWalls(const VolumeSource& source, const VolumeShape& shape, const std::vector<int>& columns,
                     const std::vector<float*>& into, std::string& error, std::vector<size_t>& nonFinite,
                     size_t slabBytes = size_t(32) << 20);

// What is wrong with the record markers around a file's volume-th volume
// ("" when they hold the record's length): fd is the file, open
// (RawVolume.cpp).
std::string recordMarkerProblem(int fd, const VolumeLayout& layout, long long samples, int volume);

// Bytes read from volume files, and the processor seconds spent reading
// and arranging them (on any thread), since the process started.
long long volumeBytesRead();
double volumeSecondsReading();

// A plane set's kept points, every step[0]-th along the plane's first axis
// and step[1]-th along its second (keptX x keptY of them), onto the grid's
// nx x ny plane (the surface's layer, a section's wall): bilinear between
// the four kept points around a grid sample, the nearest kept one along an
// axis where it lies past the last. A grid point that is kept takes its
// value as read, whatever its neighbours hold (NaN included).
void resampleSurface(const std::vector<float>& kept, int keptX, int keptY, const int step[2], int nx, int ny,
                     float* into);
