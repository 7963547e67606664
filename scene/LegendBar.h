// A scalar bar whose table changes colour while everything else stays put:
// the time bar filling step by step, the depth gauge darkening layer by
// layer. When only the table's colours changed since the bar was last laid
// out, the swatches are recoloured in place, as the full layout would
// colour them; the title and labels, whose layout renders every glyph
// again, are kept. Any other change (position, size, range, text, window)
// lays the bar out afresh as vtkScalarBarActor does.
#pragma once

#include <vtkScalarBarActor.h>

class LegendBar : public vtkScalarBarActor {
public:
  static LegendBar* New();
  vtkTypeMacro(LegendBar, vtkScalarBarActor);

protected:
  LegendBar() = default;
  int RebuildLayoutIfNeeded(vtkViewport* viewport) override;

private:
  bool OnlyColoursChanged(vtkViewport* viewport);
  void Recolour();

  double BuiltRange[2] = {0, 0}; // the table's range and scale at the last
  bool BuiltLog = false;         // full layout
};
