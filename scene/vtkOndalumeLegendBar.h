// A scalar bar whose table changes colour while everything else stays put:
// the time bar filling step by step, the depth gauge darkening layer by
// layer. When only the table's colours changed since the bar was last laid
// out, the swatches are recoloured in place, as the full layout would
// colour them; the title and labels, whose layout renders every glyph
// again, are kept. Any other change (position, size, range, text, window)
// lays the bar out afresh as vtkScalarBarActor does.
//
// Its tick labels are drawn as one quad (LabelSheet.h), made again only
// when one of them changes, where VTK draws each in every picture; the bar
// looks the same.
//
// A bar with one swatch per entry of a linear lookup table shows entry i in
// swatch i. VTK samples the table at the float value of each swatch's
// start, which for a table such as the depth gauge's (100 entries over 0 to
// 80) lands just below an entry's start for some swatches and shows the
// entry before it: that swatch never changes and the next one jumps two
// entries.
#pragma once

#include <memory>

#include <vtkScalarBarActor.h>

class LabelSheet;

class vtkOndalumeLegendBar : public vtkScalarBarActor {
public:
  static vtkOndalumeLegendBar* New();
  vtkTypeMacro(vtkOndalumeLegendBar, vtkScalarBarActor);
  void PrintSelf(ostream& os, vtkIndent indent) override;

  int RenderOverlay(vtkViewport* viewport) override;
  void ReleaseGraphicsResources(vtkWindow* window) override;

  // How many times the labels' quad was made (for the tests).
  int LabelSheetBuilds() const;

protected:
  vtkOndalumeLegendBar();
  ~vtkOndalumeLegendBar() override;
  int RebuildLayoutIfNeeded(vtkViewport* viewport) override;
  void ConfigureScalarBar() override;

private:
  vtkOndalumeLegendBar(const vtkOndalumeLegendBar&) = delete;
  void operator=(const vtkOndalumeLegendBar&) = delete;

  bool OnlyColoursChanged(vtkViewport* viewport);
  bool PlainLayout() const;
  bool OneSwatchPerEntry();
  void Recolour();

  double BuiltRange[2] = {0, 0}; // the table's range and scale at the last
  bool BuiltLog = false;         // full layout
  std::unique_ptr<LabelSheet> Labels;
};
