#include "VolumeLayout.h"

bool VolumeLayout::operator==(const VolumeLayout& o) const
{
  return format == o.format && bigEndian == o.bigEndian && valueBytes == o.valueBytes && headerBytes == o.headerBytes &&
         recordMarkers == o.recordMarkers && surfaceFirst == o.surfaceFirst && valuesPerPoint == o.valuesPerPoint &&
         value == o.value && stepsPerFile == o.stepsPerFile && variable == o.variable &&
         facePoints == o.facePoints;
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
