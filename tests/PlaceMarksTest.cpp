// Places drawn on the map: each inside the grid marked at its pixel over
// the peak map.
#include "BuildScene.h"
#include "InputCheck.h"
#include "PeakMap.h"
#include "PlacesRun.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace places_run;

namespace {

bool white(const uint8_t* p)
{
  return p[0] > 240 && p[1] > 240 && p[2] > 240;
}

// Each place inside the grid has its mark's white fill at its pixel over
// the peak map; without places that pixel shows the map.
TEST(Places, AreDrawnAtTheirPixels)
{
  const RunDescription run = placesRun("places-pixels", places);
  const RunDescription bare = placesRun("places-bare", "");
  const ScenePtr scene = buildScene(checkRun(run));
  drawPeakMap(*scene);
  const testing_support::Picture picture = testing_support::grabWindow(scene->renderWindow);
  const ScenePtr bareScene = buildScene(checkRun(bare));
  drawPeakMap(*bareScene);
  const testing_support::Picture barePicture = testing_support::grabWindow(bareScene->renderWindow);

  const double top = run.origin[2] + run.last(2) * run.spacing;
  const double expected[][2] = {{radius * 0.9 * degree, radius * 0.45 * degree}, {-200000, -100000}, {150000, 100000}};
  for (const auto& at : expected) {
    SCOPED_TRACE(std::to_string(at[0]) + ", " + std::to_string(at[1]));
    scene->mainRenderer->SetWorldPoint(at[0], at[1], top, 1);
    scene->mainRenderer->WorldToDisplay();
    double display[3];
    scene->mainRenderer->GetDisplayPoint(display);
    const int x = int(std::lround(display[0])), y = picture.height - 1 - int(std::lround(display[1]));
    EXPECT_TRUE(white(picture.at(x, y))) << "no mark at pixel " << x << ", " << y;
    EXPECT_FALSE(white(barePicture.at(x, y))) << "the map itself is white there";
    // The mark is small: twice its size away to the left is the map.
    const int away = x - int(2 * 9 * scene->scale()) - 2;
    EXPECT_EQ(picture.at(away, y)[0], barePicture.at(away, y)[0]);
  }
}

} // namespace
