#include "Grid.h"
#include "OndalumeConfig.h"

#include <sstream>

#include <vtkImageFlip.h>
#include <vtkImageReader.h>


namespace {
std::string& dataDirectoryValue()
{
  static std::string dir = ONDALUME_DEFAULT_DATA_DIR;
  return dir;
}
}

const std::string& dataDirectory()
{
  return dataDirectoryValue();
}

void setDataDirectory(const std::string& dir)
{
  dataDirectoryValue() = dir;
}

std::string dataFile(const std::string& name)
{
  return dataDirectory() + "/" + name;
}

std::string stringify(int x)
{
  std::ostringstream out;
  if (!(out << x))
    throw BadConversion("stringify(int)");
  return out.str();
}

std::string timeStepFileName(int step)
{
  std::string name = dataDirectory() + "/";
  name += step < 100 ? "MZ47z_VEL_R2_00" : "MZ47z_VEL_R2_0";
  name += stringify(step);
  name += "00.bin";
  return name;
}

void applyVolumeLayout(vtkImageReader* reader)
{
  const double spacing = gridSpacing;
  reader->SetFileDimensionality(3);
  reader->SetDataScalarTypeToFloat();
  reader->SetDataByteOrderToBigEndian();
  reader->SetNumberOfScalarComponents(1);
  reader->SetDataExtent(0, gridLastX, 0, gridLastY, 0, gridLastZ);
  reader->SetDataSpacing(spacing, spacing, spacing);
  reader->SetDataOrigin(gridOrigin[0], gridOrigin[1], gridOrigin[2]);
}

void flipRows(vtkImageFlip* flip)
{
  flip->SetFilteredAxis(1);
}
