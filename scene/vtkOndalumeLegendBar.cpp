#include "vtkOndalumeLegendBar.h"

#include "LabelSheet.h"

#include <algorithm>
#include <cmath>

#include <vtkCellData.h>
#include <vtkCoordinate.h>
#include <vtkLookupTable.h>
#include <vtkObjectFactory.h>
#include <vtkPolyData.h>
#include <vtkProperty2D.h>
#include <vtkRenderWindow.h>
#include <vtkRenderer.h>
#include <vtkScalarBarActorInternal.h>
#include <vtkTextActor.h>
#include <vtkScalarsToColors.h>
#include <vtkTextProperty.h>
#include <vtkUnsignedCharArray.h>
#include <vtkViewport.h>

vtkStandardNewMacro(vtkOndalumeLegendBar);

vtkOndalumeLegendBar::vtkOndalumeLegendBar() : Labels(std::make_unique<LabelSheet>()) {}

vtkOndalumeLegendBar::~vtkOndalumeLegendBar() = default;

int vtkOndalumeLegendBar::LabelSheetBuilds() const
{
  return this->Labels->builds();
}

// A bar of swatches, tick labels and a title alone: what the labels' quad
// is drawn for. Anything else is drawn as VTK draws it.
bool vtkOndalumeLegendBar::PlainLayout() const
{
  return this->LookupTable && !this->LookupTable->GetIndexedLookup() && !this->DrawBackground &&
    !this->UseOpacity && !this->DrawNanAnnotation && !this->DrawBelowRangeSwatch && !this->DrawAboveRangeSwatch &&
    !this->DrawFrame && (!this->DrawAnnotations || this->P->AnnotationLabels.empty());
}

// As vtkScalarBarActor draws a plain bar: the swatches, the tick labels
// (which never overlap one another) as one quad, then the title (whose
// rectangle may overlap theirs) as VTK draws it.
int vtkOndalumeLegendBar::RenderOverlay(vtkViewport* viewport)
{
  auto* renderer = vtkRenderer::SafeDownCast(viewport);
  const bool capturing =
    renderer && renderer->GetRenderWindow() && renderer->GetRenderWindow()->GetCapturingGL2PSSpecialProps();
  if (capturing || !this->RebuildLayoutIfNeeded(viewport) || !this->PlainLayout())
    return this->Superclass::RenderOverlay(viewport);
  int rendered = 0;
  if (this->DrawColorBar)
    rendered += this->ScalarBarActor->RenderOverlay(viewport);
  if (this->DrawTickLabels) {
    const std::vector<vtkTextActor*> labels(this->P->TextActors.begin(), this->P->TextActors.end());
    if (this->Labels->draw(viewport, labels))
      rendered += labels.empty() ? 0 : 1;
    else
      for (vtkTextActor* label : labels)
        rendered += label->RenderOverlay(viewport);
  }
  if (this->Title)
    rendered += this->TitleActor->RenderOverlay(viewport);
  return rendered > 0 ? 1 : 0;
}

void vtkOndalumeLegendBar::ReleaseGraphicsResources(vtkWindow* window)
{
  this->Labels->releaseGraphicsResources(window);
  this->Superclass::ReleaseGraphicsResources(window);
}

bool vtkOndalumeLegendBar::OnlyColoursChanged(vtkViewport* viewport)
{
  vtkScalarsToColors* lut = this->LookupTable;
  const vtkMTimeType built = this->BuildTime.GetMTime();
  // A build time of zero means there is no layout to reuse. A table no newer than the build has no
  // new colours, so the superclass decides.
  if (built == 0 || !lut || lut->GetIndexedLookup() || this->UseOpacity || this->DrawNanAnnotation ||
      this->DrawBelowRangeSwatch || this->DrawAboveRangeSwatch || lut->GetMTime() <= built)
    return false;
  // A viewport or window that changed matters only if the bar moved or
  // changed size in it (the test the full layout makes too).
  const int* origin = this->PositionCoordinate->GetComputedViewportValue(viewport);
  // Copied before the next call, as the pointer leads into the coordinate's own storage.
  const int x = origin[0], y = origin[1];
  const int* corner = this->Position2Coordinate->GetComputedViewportValue(viewport);
  const int width = std::min(corner[0] - x, this->MaximumWidthInPixels);
  const int height = std::min(corner[1] - y, this->MaximumHeightInPixels);
  if (x != this->LastOrigin[0] || y != this->LastOrigin[1] || width != this->LastSize[0] ||
      height != this->LastSize[1])
    return false;
  for (vtkObject* o : {static_cast<vtkObject*>(this), static_cast<vtkObject*>(this->TitleTextProperty),
                       static_cast<vtkObject*>(this->LabelTextProperty),
                       static_cast<vtkObject*>(this->AnnotationTextProperty),
                       static_cast<vtkObject*>(this->BackgroundProperty),
                       static_cast<vtkObject*>(this->FrameProperty)})
    if (!o || o->GetMTime() > built)
      return false;
  // A new range would change the labels, so it needs a full layout. Recolour writes three bytes
  // for each of MaximumNumberOfColors swatches, so the array must have exactly that shape.
  const double* range = lut->GetRange();
  auto* colours = vtkUnsignedCharArray::SafeDownCast(this->ScalarBar->GetCellData()->GetScalars());
  return range[0] == this->BuiltRange[0] && range[1] == this->BuiltRange[1] &&
    bool(lut->UsingLogScale()) == this->BuiltLog && colours && colours->GetNumberOfComponents() == 3 &&
    colours->GetNumberOfTuples() == this->MaximumNumberOfColors;
}

bool vtkOndalumeLegendBar::OneSwatchPerEntry()
{
  auto* table = vtkLookupTable::SafeDownCast(this->LookupTable);
  auto* colours = vtkUnsignedCharArray::SafeDownCast(this->ScalarBar->GetCellData()->GetScalars());
  return table && !table->GetIndexedLookup() && !table->UsingLogScale() && !this->UseOpacity && colours &&
    colours->GetNumberOfComponents() == 3 && colours->GetNumberOfTuples() == this->MaximumNumberOfColors &&
    table->GetNumberOfTableValues() == this->MaximumNumberOfColors;
}

// The swatch colours: entry i in swatch i where there is one swatch per
// entry, else each from the value at the swatch's start, as the full layout
// computes them.
void vtkOndalumeLegendBar::Recolour()
{
  vtkScalarsToColors* lut = this->LookupTable;
  auto* table = this->OneSwatchPerEntry() ? static_cast<vtkLookupTable*>(lut) : nullptr;
  auto* colours = vtkUnsignedCharArray::SafeDownCast(this->ScalarBar->GetCellData()->GetScalars());
  const double* range = lut->GetRange();
  const int count = this->MaximumNumberOfColors;
  for (int i = 0; i < count; ++i) {
    double rgb[3];
    if (table) {
      const double* rgba = table->GetTableValue(i);
      std::copy(rgba, rgba + 3, rgb);
    } else {
      // Over 1 to 1000 with three swatches on a log scale, swatch 1 starts at 10; over 0 to 80
      // with 100 on a linear one, at 0.8. i stays below count, so the end of the range is not
      // sampled.
      double value;
      if (lut->UsingLogScale())
        value = std::pow(10.0, std::log10(range[0]) + i * (std::log10(range[1]) - std::log10(range[0])) / count);
      else
        value = range[0] + (range[1] - range[0]) * (i / static_cast<double>(count));
      lut->GetColor(value, rgb);
    }
    // Channels are cut off, not rounded: 0.5 becomes 127.
    unsigned char* swatch = colours->GetPointer(3 * i);
    for (int c = 0; c < 3; ++c)
      swatch[c] = static_cast<unsigned char>(rgb[c] * 255.);
  }
  // The bytes were written through a pointer, which VTK does not notice by itself.
  colours->Modified();
}

void vtkOndalumeLegendBar::ConfigureScalarBar()
{
  // Must come first: it makes the swatches and colours that the test reads and Recolour
  // overwrites.
  this->Superclass::ConfigureScalarBar();
  if (this->OneSwatchPerEntry())
    this->Recolour();
}

int vtkOndalumeLegendBar::RebuildLayoutIfNeeded(vtkViewport* viewport)
{
  if (this->OnlyColoursChanged(viewport)) {
    this->Recolour();
    // Without a new build time the table would still count as newer, and each later call would
    // recolour again.
    this->BuildTime.Modified();
    return 1;
  }
  const int built = Superclass::RebuildLayoutIfNeeded(viewport);
  // The recolour path leaves these alone, having just found them equal.
  if (this->LookupTable) {
    this->BuiltRange[0] = this->LookupTable->GetRange()[0];
    this->BuiltRange[1] = this->LookupTable->GetRange()[1];
    this->BuiltLog = this->LookupTable->UsingLogScale();
  }
  return built;
}

void vtkOndalumeLegendBar::PrintSelf(ostream& os, vtkIndent indent)
{
  this->Superclass::PrintSelf(os, indent);
  os << indent << "BuiltRange: " << this->BuiltRange[0] << " " << this->BuiltRange[1] << "\n";
  os << indent << "BuiltLog: " << this->BuiltLog << "\n";
}
