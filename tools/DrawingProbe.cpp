// What each part of a depth-sweep picture costs to draw: the sweep's
// pictures drawn again and again with everything shown, then with one
// part left out (a legend, the legends' labels, the title, the edge
// smoothing), and with the sheet kept on one layer (its colouring of a new
// layer left out). Prints milliseconds a picture for each; the difference
// from "all" is what the part costs.
//
//   ondalume-drawing-probe --data DIR [--pictures N] [--rounds R]
#include "BuildScene.h"
#include "DepthGauge.h"
#include "PrivateDisplay.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "vtkOndalumeLegendBar.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <vtkCoordinate.h>
#include <vtkProperty2D.h>
#include <vtkTexture.h>

namespace {
struct Variant {
  const char* name;
  std::function<void(Scene&, vtkScalarBarActor* depthBar, bool on)> leaveOut; // on: leave it out
  bool sweep = true;
};

void labels(vtkScalarBarActor* bar, bool on)
{
  bar->SetDrawTickLabels(!on);
}
}

int main(int argc, char** argv)
{
  std::string data;
  int pictures = 200, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--data"))
      data = argv[i + 1];
    else if (!std::strcmp(argv[i], "--pictures"))
      pictures = std::max(1, std::atoi(argv[i + 1]));
    else if (!std::strcmp(argv[i], "--rounds"))
      rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  if (data.empty()) {
    std::fprintf(stderr, "usage: ondalume-drawing-probe --data DIR [--pictures N] [--rounds R]\n");
    return 2;
  }
  ensureDisplay();
  ScenePtr owned = buildScene(data, offScreenSurface());
  Scene& s = *owned;
  loadTimeStep(s, s.run.steps[s.run.steps.size() / 2]);
  s.mainRenderer->AddActor(s.surfaceActor);
  s.mainRenderer->AddActor(s.speedBar);
  s.mainRenderer->AddActor(s.timeBar);
  setTimeBar(s, timeBarEnd(s, s.run.steps[s.run.steps.size() / 2]));

  // The gauge as the sweep sets it up.
  const Ptr<vtkLookupTable> depthLut = newDepthTable(s.run);
  Ptr<vtkScalarBarActor> depthBar = Ptr<vtkOndalumeLegendBar>::New();
  depthBar->SetLookupTable(depthLut);
  depthBar->SetTitle("Depth (km.)");
  depthBar->SetOrientationToVertical();
  depthBar->SetNumberOfLabels(9);
  depthBar->SetMaximumNumberOfColors(s.run.samples[2]);
  depthBar->GetPositionCoordinate()->SetCoordinateSystemToNormalizedViewport();
  depthBar->GetPositionCoordinate()->SetValue(1 - s.widthFraction(0.15), 0.2);
  depthBar->SetWidth(s.widthFraction(0.1));
  depthBar->SetHeight(0.7);
  depthBar->SetTextPad(s.scaled(depthBar->GetTextPad()));
  depthBar->GetProperty()->SetOpacity(0.5);
  s.mainRenderer->AddActor(depthBar);
  s.mainRenderer->ResetCamera();

  auto shown = [&s](vtkProp* prop, bool on) { prop->SetVisibility(!on); };
  const std::vector<Variant> variants = {
    {"all", [](Scene&, vtkScalarBarActor*, bool) {}},
    {"no speed legend", [&](Scene& sc, vtkScalarBarActor*, bool on) { shown(sc.speedBar, on); }},
    {"no time bar", [&](Scene& sc, vtkScalarBarActor*, bool on) { shown(sc.timeBar, on); }},
    {"no depth gauge", [&](Scene&, vtkScalarBarActor* d, bool on) { shown(d, on); }},
    {"no title", [&](Scene& sc, vtkScalarBarActor*, bool on) { shown(sc.titleActor, on); }},
    {"no legends' labels",
     [](Scene& sc, vtkScalarBarActor* d, bool on) {
       labels(sc.speedBar, on);
       labels(sc.timeBar, on);
       labels(d, on);
     }},
    {"no edge smoothing", [](Scene& sc, vtkScalarBarActor*, bool on) { sc.mainRenderer->SetUseFXAA(!on); }},
    {"sheet on one layer", [](Scene&, vtkScalarBarActor*, bool) {}, false},
  };

  const int layers = s.run.samples[2];
  int picture = 0;
  auto draw = [&](bool sweep) {
    if (sweep) {
      const int layer = s.run.last(2) - picture % layers;
      s.surfaceSlice->SetExtent(0, s.run.last(0), 0, s.run.last(1), layer, layer);
      depthLut->SetTableValue(picture % layers, (picture / layers) % 2, (picture / layers) % 2, 0, 1);
    }
    ++picture;
    s.renderWindow->Render();
    s.renderWindow->WaitForCompletion();
  };

  std::printf("%-22s %10s\n", "pictures", "ms/pic");
  std::vector<double> best(variants.size(), 1e300);
  for (int round = 0; round < rounds; ++round)
    for (size_t v = 0; v < variants.size(); ++v) {
      variants[v].leaveOut(s, depthBar, true);
      for (int i = 0; i < 5; ++i)
        draw(variants[v].sweep); // settles what the change costs once
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < pictures; ++i)
        draw(variants[v].sweep);
      const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / pictures;
      best[v] = std::min(best[v], ms);
      variants[v].leaveOut(s, depthBar, false);
    }
  // A new layer read and coloured, without drawing it.
  vtkAlgorithm* colours = s.surfaceActor->GetTexture()->GetInputAlgorithm();
  double colouring = 1e300;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < pictures; ++i, ++picture) {
      const int layer = s.run.last(2) - picture % layers;
      s.surfaceSlice->SetExtent(0, s.run.last(0), 0, s.run.last(1), layer, layer);
      colours->Update();
    }
    colouring = std::min(colouring, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / pictures);
  }
  for (size_t v = 0; v < variants.size(); ++v)
    std::printf("%-22s %10.3f  (%+.3f)\n", variants[v].name, best[v], best[v] - best[0]);
  std::printf("%-22s %10.3f\n", "a layer coloured alone", colouring);
  owned.reset();
  stopPrivateDisplay();
  return 0;
}
