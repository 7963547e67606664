#include "VolumeLayout.h"

std::string VolumeLayout::text() const
{
  if (format == FileFormat::Sw4)
    return "SW4 volume images";
  if (format == FileFormat::Netcdf || format == FileFormat::Hdf5)
    return std::string(format == FileFormat::Netcdf ? "NetCDF variable " : "HDF5 dataset ") + variable;
  std::string out = std::to_string(valueBytes * 8) + "-bit " + (bigEndian ? "big" : "little") + "-endian";
  if (surfaceFirst)
    out += ", surface first";
  if (headerBytes > 0)
    out += ", header " + std::to_string(headerBytes) + " bytes";
  if (recordMarkers)
    out += ", Fortran records";
  if (valuesPerPoint > 1)
    out += ", value " + std::to_string(value + 1) + " of " + std::to_string(valuesPerPoint) + " a point";
  return out;
}

bool VolumeLayout::operator==(const VolumeLayout& o) const
{
  return format == o.format && bigEndian == o.bigEndian && valueBytes == o.valueBytes && headerBytes == o.headerBytes &&
         recordMarkers == o.recordMarkers && surfaceFirst == o.surfaceFirst && valuesPerPoint == o.valuesPerPoint &&
         value == o.value && stepsPerFile == o.stepsPerFile && variable == o.variable;
}

std::string VolumeSource::name() const
{
  std::string out;
  for (size_t i = 0; i < filesRead(); ++i)
    out += (i ? ", " : "") + files[i];
  if (layout.stepsPerFile > 1)
    out += " (volume " + std::to_string(volume + 1) + ")";
  return out;
}
