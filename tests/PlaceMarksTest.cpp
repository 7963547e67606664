// Places drawn on the map: each inside the grid marked at its pixel over
// the peak map.
#include "BuildScene.h"
#include "InputCheck.h"
#include "LabelGlyphs.h"
#include "PeakMap.h"
#include "PlacesRun.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vtkNew.h>
#include <vtkTextProperty.h>
#include <vtkTextRenderer.h>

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

// The width in pixels of a label's text, as the labels are set.
int labelWidth(const std::string& text)
{
  vtkNew<vtkTextProperty> property;
  property->BoldOn();
  property->SetFontSize(14);
  int box[4] = {0, 0, 0, 0};
  vtkTextRenderer::GetInstance()->GetBoundingBox(property, text, box, 72);
  return box[1] - box[0];
}

// Names a label cannot draw as written: right-to-left scripts and
// characters the labels' font lacks, each found once; those the font
// lacks are indeed left out (the label no wider for them), and "check"
// warns of each such place by its field, naming the characters.
TEST(Places, NamesTheLabelsCannotDrawAreReported)
{
  struct Row {
    std::string name;
    std::vector<char32_t> undrawn;
  };
  const Row rows[] = {
    {"\u05e9\u05dc\u05d5\u05dd RTL", {0x05e9, 0x05dc, 0x05d5, 0x05dd}},
    {"\u0645\u0631\u062d\u0628\u0627 \u0645", {0x0645, 0x0631, 0x062d, 0x0628, 0x0627}},
    {"\u041c\u043e\u0441\u043a\u0432\u0430", {0x041c, 0x043e, 0x0441, 0x043a, 0x0432, 0x0430}},
    {"Tokyo \u6771\u4eac", {0x6771, 0x4eac}},
    {"Smile \U0001f600", {0x1f600}},
    {"Z\u00fcrich", {}},
    {"S\u00e3o Paulo", {}},
    {"\u0141\u00f3d\u017a", {}},
    {"Plain ASCII ~^`{}|", {}},
  };
  std::string extra = std::string("\n[projection]\ncrs = \"") + sphere + "\"\n";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<char32_t> undrawn = LabelGlyphs::undrawn(row.name);
    EXPECT_EQ(undrawn, row.undrawn);
    if (!row.undrawn.empty() && std::string(LabelGlyphs::why(row.undrawn[0])) != "right-to-left") {
      const size_t space = row.name.find(' ');
      const std::string drawn = space == std::string::npos ? "" : row.name.substr(0, space + 1);
      EXPECT_EQ(labelWidth(row.name + "x"), labelWidth(drawn + "x")) << "the label draws what the check says it cannot";
    }
    extra += "\n[[places]]\nname = \"" + row.name + "\"\nkind = \"city\"\nx = 0\ny = 0\n";
  }
  EXPECT_LT(labelWidth("Z"), labelWidth("Z\u00fcrich"));

  const RunDescription run = placesRun("places-undrawn", extra);
  const auto r = testing_support::run({testing_support::ondalumeProgram(), "check", "--data", run.dataDirectory});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(testing_support::contains(r.output, "run.toml:27: places[1].name \"" + rows[0].name +
                                                       "\": its label cannot draw U+05E9 \u05e9 (right-to-left)"))
    << r.output;
  EXPECT_TRUE(testing_support::contains(r.output, "places[4].name \"Tokyo \u6771\u4eac\": its label cannot draw U+6771 "
                                                       "\u6771 (not in the labels' font), U+4EAC"))
    << r.output;
  for (const char* fine : {"places[6]", "places[7]", "places[8]", "places[9]"})
    EXPECT_FALSE(testing_support::contains(r.output, fine)) << r.output;
}

} // namespace
