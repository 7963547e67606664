// The colour maps a run can choose: each table against its published
// values, the ShakeMap classes at their breakpoints and the default as it
// always was. The choice in a run file is RunDescriptionTest's.
#include "ColourMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <vtkLookupTable.h>
#include <vtkNew.h>

namespace {

struct Published {
  const char* map;
  int entry;
  int r, g, b; // 8-bit, as the maps' authors publish them
};

// viridis: matplotlib's table (its ends and middle are the colours quoted
// wherever viridis is); batlow: the Scientific Colour Maps' 256-entry
// table, at entries held and between them.
const Published publishedEntries[] = {
  {"viridis", 0, 0x44, 0x01, 0x54},   {"viridis", 64, 0x3b, 0x52, 0x8b}, {"viridis", 128, 0x21, 0x91, 0x8c},
  {"viridis", 192, 0x5e, 0xc9, 0x62}, {"viridis", 255, 0xfd, 0xe7, 0x25}, {"batlow", 0, 0x01, 0x19, 0x59},
  {"batlow", 100, 83, 117, 73},       {"batlow", 128, 0x82, 0x82, 0x31}, {"batlow", 203, 250, 165, 135},
  {"batlow", 255, 0xfa, 0xcc, 0xfa},
};

TEST(ColourTables, RampsMatchTheirPublishedEntries)
{
  for (const Published& p : publishedEntries) {
    SCOPED_TRACE(std::string(p.map) + " entry " + std::to_string(p.entry));
    const Rgb c = rampTable(p.map)[size_t(p.entry)];
    // Within one 8-bit step: the published 8-bit values are rounded.
    EXPECT_NEAR(c.r * 255, p.r, 1.0);
    EXPECT_NEAR(c.g * 255, p.g, 1.0);
    EXPECT_NEAR(c.b * 255, p.b, 1.0);
  }
  EXPECT_THROW(rampTable("jet"), std::invalid_argument);
}

TEST(ColourTables, ShakeMapClassesChangeAtThePublishedBreakpoints)
{
  // Below 0.1 cm/s white; from 116 cm/s dark red; each breakpoint starts
  // the class above it.
  const auto same = [](Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
  EXPECT_TRUE(same(shakeMapColour(0.0), {1, 1, 1}));
  EXPECT_TRUE(same(shakeMapColour(1000.0), {200 / 255.0, 0, 0}));
  const double breakpoints[] = {0.1, 1.1, 3.4, 8.1, 16, 31, 60, 116};
  for (size_t k = 0; k < 8; ++k) {
    SCOPED_TRACE("breakpoint " + std::to_string(breakpoints[k]) + " cm/s");
    EXPECT_TRUE(same(shakeMapColour(breakpoints[k] * 0.999), shakeMapColours()[k]));
    EXPECT_TRUE(same(shakeMapColour(breakpoints[k]), shakeMapColours()[k + 1]));
    EXPECT_FALSE(same(shakeMapColours()[k], shakeMapColours()[k + 1]));
  }
  // Yellow at intensity VI (8.1 to 16 cm/s), red at IX (60 to 116).
  EXPECT_TRUE(same(shakeMapColour(10), {1, 1, 0}));
  EXPECT_TRUE(same(shakeMapColour(80), {1, 0, 0}));
}

TEST(ColourTables, LookupTablesGiveEachMapsColours)
{
  const double range[2] = {1e-4, 3};
  // The default is the hue ramp built as it always was, entry for entry.
  vtkNew<vtkLookupTable> before;
  before->SetTableRange(range[0], range[1]);
  before->SetScaleToLog10();
  before->SetHueRange(0.667, 0);
  before->Build();
  vtkNew<vtkLookupTable> defaultMap;
  applyColourMap(defaultMap, "default", range, 100);
  ASSERT_EQ(defaultMap->GetNumberOfTableValues(), before->GetNumberOfTableValues());
  for (vtkIdType i = 0; i < before->GetNumberOfTableValues(); ++i)
    for (int c = 0; c < 4; ++c)
      ASSERT_EQ(defaultMap->GetTableValue(i)[c], before->GetTableValue(i)[c]) << "entry " << i;

  // A ramp spans the log range: its ends at the range's ends.
  vtkNew<vtkLookupTable> viridis;
  applyColourMap(viridis, "viridis", range, 100);
  double rgb[3];
  viridis->GetColor(range[0], rgb);
  EXPECT_NEAR(rgb[0] * 255, 0x44, 1);
  EXPECT_NEAR(rgb[2] * 255, 0x54, 1);
  viridis->GetColor(range[1], rgb);
  EXPECT_NEAR(rgb[0] * 255, 0xfd, 1);
  EXPECT_NEAR(rgb[1] * 255, 0xe7, 1);

  // ShakeMap over speeds in m/s: a speed takes its class in cm/s.
  vtkNew<vtkLookupTable> shake;
  applyColourMap(shake, "shakemap", range, 100);
  for (const double cm : {0.05, 0.5, 2.0, 5.0, 12.0, 20.0, 45.0, 90.0, 200.0}) {
    SCOPED_TRACE(std::to_string(cm) + " cm/s");
    shake->GetColor(cm / 100, rgb);
    const Rgb expected = shakeMapColour(cm);
    EXPECT_DOUBLE_EQ(rgb[0], expected.r);
    EXPECT_DOUBLE_EQ(rgb[1], expected.g);
    EXPECT_DOUBLE_EQ(rgb[2], expected.b);
  }
  // The same map over speeds in cm/s.
  vtkNew<vtkLookupTable> shakeCm;
  applyColourMap(shakeCm, "shakemap", range, 1);
  shakeCm->GetColor(2.0, rgb);
  EXPECT_DOUBLE_EQ(rgb[0], shakeMapColour(2.0).r);
  EXPECT_DOUBLE_EQ(rgb[2], shakeMapColour(2.0).b);
}

} // namespace
