/*
 * Draws a sheet while skipping work the base mapper would repeat. SheetInput tells whether the
 * input comes from an unthresholded slice filter; then ComputeBounds uses the points' bounds, and
 * BuildIBO returns early while the quads and time noted at its last build still match.
 * ReleaseGraphicsResources clears that note, which forces the next build.
 */
#include "vtkOndalumeSliceMapper.h"

#include <algorithm>

#include <vtkActor.h>
#include <vtkCellArray.h>
#include <vtkImageDataGeometryFilter.h>
#include <vtkObjectFactory.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkProperty.h>
#include <vtkRenderer.h>

vtkStandardNewMacro(vtkOndalumeSliceMapper);

bool vtkOndalumeSliceMapper::SheetInput()
{
  vtkPolyData* input = this->GetInput();
  auto* slice = vtkImageDataGeometryFilter::SafeDownCast(this->GetInputAlgorithm());
  return input && input->GetPoints() && input->GetNumberOfCells() > 0 && slice && !slice->GetThresholdCells();
}

void vtkOndalumeSliceMapper::ComputeBounds()
{
  if (!this->SheetInput()) {
    Superclass::ComputeBounds();
    return;
  }
  this->GetInput()->GetPoints()->GetBounds(this->Bounds);
}

void vtkOndalumeSliceMapper::BuildIBO(vtkRenderer* ren, vtkActor* act, vtkPolyData* poly)
{
  vtkCellArray* quads = poly->GetPolys();
  // The property's time counts because its representation (surface, wireframe, points) decides
  // which indices are built.
  const vtkMTimeType time = std::max(quads->GetMTime(), act->GetProperty()->GetMTime());
  const bool onlyQuads = poly->GetNumberOfVerts() == 0 && poly->GetNumberOfLines() == 0 &&
    poly->GetNumberOfStrips() == 0 && poly->GetNumberOfPolys() > 0;
  if (onlyQuads && this->SheetInput() && !ren->GetSelector() && quads == this->BuiltQuads &&
      time == this->BuiltTime)
    return;
  Superclass::BuildIBO(ren, act, poly);
  // Mixed cells leave null here, so the next call builds again; holding the quads keeps their
  // address from being reused by another array.
  this->BuiltQuads = onlyQuads ? quads : nullptr;
  this->BuiltTime = time;
}

void vtkOndalumeSliceMapper::ReleaseGraphicsResources(vtkWindow* window)
{
  this->BuiltQuads = nullptr;
  Superclass::ReleaseGraphicsResources(window);
}

void vtkOndalumeSliceMapper::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "BuiltQuads: " << this->BuiltQuads.Get() << "\n";
  os << indent << "BuiltTime: " << this->BuiltTime << "\n";
}
