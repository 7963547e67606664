#include "Grid.h"

#include "RunDescription.h"

#include <vtkImageReader.h>

void applyVolumeLayout(vtkImageReader* reader, const RunDescription& run, const VolumeLayout& layout)
{
  reader->SetFileDimensionality(3);
  reader->SetDataScalarTypeToFloat();
  if (layout.bigEndian)
    reader->SetDataByteOrderToBigEndian();
  else
    reader->SetDataByteOrderToLittleEndian();
  reader->SetNumberOfScalarComponents(1);
  // VTK extents include both ends: 101 samples along an axis are 0 to 100.
  reader->SetDataExtent(0, run.last(0), 0, run.last(1), 0, run.last(2));
  reader->SetDataSpacing(run.spacing, run.spacing, run.spacing);
  reader->SetDataOrigin(run.origin[0], run.origin[1], run.origin[2]);
}

void gridRowsInFileOrder(vtkImageReader* reader)
{
  reader->FileLowerLeftOn();
}
