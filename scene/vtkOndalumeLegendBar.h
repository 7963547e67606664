// A scalar bar whose table changes colour while everything else stays put:
// the time bar filling step by step, the depth gauge darkening layer by
// layer. When only the table's colours changed since the bar was last laid
// out, the swatches are recoloured in place, as the full layout would
// colour them; the title and labels, whose layout renders every glyph
// again, are kept. Any other change (position, size, range, text, window)
// lays the bar out afresh as vtkScalarBarActor does.
//
// A bar with one swatch per entry of a linear lookup table shows entry i in
// swatch i. VTK samples the table at the float value of each swatch's
// start, which for a table such as the depth gauge's (100 entries over 0 to
// 80) lands just below an entry's start for some swatches and shows the
// entry before it: that swatch never changes and the next one jumps two
// entries.
#pragma once

#include <vtkScalarBarActor.h>

class vtkOndalumeLegendBar : public vtkScalarBarActor {
public:
  static vtkOndalumeLegendBar* New();
  vtkTypeMacro(vtkOndalumeLegendBar, vtkScalarBarActor);
  void PrintSelf(ostream& os, vtkIndent indent) override;

protected:
  vtkOndalumeLegendBar() = default;
  int RebuildLayoutIfNeeded(vtkViewport* viewport) override;
  void ConfigureScalarBar() override;

private:
  bool OnlyColoursChanged(vtkViewport* viewport);
  bool OneSwatchPerEntry();
  void Recolour();

  double BuiltRange[2] = {0, 0}; // the table's range and scale at the last
  bool BuiltLog = false;         // full layout
};
