// The rows of the table of formats (InputFormat.cpp), one unit each, and
// what the rows share (RawFormat.cpp).
#pragma once

#include <cstddef>
#include <string>

class InputFormat;
class LayoutKeys;
struct VolumeLayout;

const InputFormat& rawFormat();    // RawFormat.cpp
const InputFormat& sw4Format();    // Sw4Format.cpp
const InputFormat& netcdfFormat(); // NetcdfFormat.cpp
const InputFormat& hdf5Format();   // Hdf5Format.cpp
const InputFormat& specfemFormat(); // SpecfemFormat.cpp
const InputFormat& seissolFormat(); // SeisSolFormat.cpp

// The "layers" key (surface_first, surface_last), which raw files and
// NetCDF and HDF5 files that do not tell their order take; written back
// where it differs from base's.
void readLayerOrder(LayoutKeys& keys, VolumeLayout& layout);
std::string layerOrderText(const VolumeLayout& layout, const VolumeLayout& base);

// "1 file", "3 files".
std::string plural(size_t n, const char* one, const char* many);
