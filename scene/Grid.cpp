#include "Grid.h"
#include "OndalumeConfig.h"

#include <sstream>

#include <vtkImageReader.h>


std::string defaultDataDirectory()
{
  return ONDALUME_DEFAULT_DATA_DIR;
}

std::string dataFile(const std::string& dataDirectory, const std::string& name)
{
  return dataDirectory + "/" + name;
}

std::string stringify(int x)
{
  std::ostringstream out;
  if (!(out << x))
    throw BadConversion("stringify(int)");
  return out.str();
}

std::string timeStepName(int step)
{
  std::string name = step < 100 ? "MZ47z_VEL_R2_00" : "MZ47z_VEL_R2_0";
  name += stringify(step);
  name += "00.bin";
  return name;
}

std::string timeStepFileName(const std::string& dataDirectory, int step)
{
  return dataFile(dataDirectory, timeStepName(step));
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

void gridRowsInFileOrder(vtkImageReader* reader)
{
  reader->FileLowerLeftOn();
}
