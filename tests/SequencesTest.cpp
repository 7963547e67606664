// Each sequence from a fresh "Start", and run twice: files, frame counts and
// the state it leaves.
#include "SequenceFixture.h"

#include <cmath>

#include <vtkProperty.h>
#include <vtkTextMapper.h>

using testing_support::Picture;

namespace {

// Records named sequences on a live scene, then checks both the state the scene is left in and the
// frames read back from the movies. Orientations are taken before the first recording, because
// each later check states its turns relative to them. A second recording carries on from the scene
// the first one left, so rotations add up, while fades are expected to end on the same opacity
// again.
class SequenceTest : public SequenceFixture {};

TEST_F(SequenceTest, StateOverviewTwice)
{
  Scene& s = scene();
  const auto border = orientationOf(s.borderActor);
  record("prev");
  EXPECT_STREQ(s.titleMapper->GetInput(), "State of California");
  EXPECT_TRUE(inRenderer(s, s.volumeOutlineActor) && inRenderer(s, s.basinActor));
  EXPECT_EQ(s.basinActor->GetProperty()->GetOpacity(), 1);
  EXPECT_EQ(s.volumeOutlineActor->GetProperty()->GetOpacity(), 1);
  expectTurned(s.borderActor, border, {{'z', -40}}, "border after one run");

  // The still picture already shows the new title.
  const auto still = frames("part0-1.mpg");
  const auto turning = frames("part0-2.mpg");
  const auto fading = frames("part0-3.mpg");
  // Frame 0 is the reference for the rest, so a slow drift is caught as well as a sudden jump.
  for (size_t i = 1; i < still.size(); ++i)
    EXPECT_TRUE(sameView(still[i], still[0], 45)) << "frame " << i << " of the still picture";
  const std::string mismatch = testing_support::compareWithBaseline(still[0], "prev-still");
  EXPECT_TRUE(mismatch.empty()) << mismatch;
  EXPECT_FALSE(sameView(turning.front(), turning.back())) << "the border turns";
  // Counting starts at row 60, which keeps the top strip out of the comparison.
  EXPECT_LT(litPixels(fading.front(), 0, 60, 768, 624), litPixels(fading.back(), 0, 60, 768, 624))
    << "the basin and the box fade in";

  record("prev");
  // Still measured from the orientation before the first run, so the two turns of -40 must add up
  // to -80.
  expectTurned(s.borderActor, border, {{'z', -80}}, "border after two runs");
  EXPECT_EQ(s.basinActor->GetProperty()->GetOpacity(), 1);
}

TEST_F(SequenceTest, BasinLocationFliesToTheBasinsAndStaysThere)
{
  Scene& s = scene();
  record("prev");
  record("prev2");
  EXPECT_STREQ(s.titleMapper->GetInput(), "Basin Location");
  EXPECT_FALSE(inRenderer(s, s.borderActor));
  // The flight ends on the view a reset frames without the border.
  double focal[3], bounds[6];
  s.mainCamera->GetFocalPoint(focal);
  // The border is already out of the renderer here, so it does not widen these bounds. Their
  // centre is where a camera reset puts the focal point; for y that is the mean of bounds[2] and
  // bounds[3].
  s.mainRenderer->ComputeVisiblePropBounds(bounds);
  for (int c = 0; c < 3; ++c)
    EXPECT_NEAR(focal[c], (bounds[2 * c] + bounds[2 * c + 1]) / 2, 1.0);
  // Read before the sequence is recorded again, since the second run is read back under the same
  // movie name.
  const auto flight = frames("part1-1.mpg");
  EXPECT_FALSE(sameView(flight.front(), flight.back()));

  // Again: the camera is already there, every frame shows the same view.
  record("prev2");
  const auto again = frames("part1-1.mpg");
  for (size_t i = 1; i < again.size(); ++i)
    EXPECT_TRUE(sameView(again[i], again[0])) << "frame " << i;
  EXPECT_TRUE(sameView(again.back(), flight.back()));
}

TEST_F(SequenceTest, BasinRotationTurnsAFullTurnAndAStep)
{
  Scene& s = scene();
  const auto xArrow = orientationOf(s.xArrowActor), zArrow = orientationOf(s.zArrowActor);
  const auto yArrow = orientationOf(s.yArrowActor);
  record("basin");
  EXPECT_STREQ(s.titleMapper->GetInput(), "Basins are close to the surface");
  EXPECT_EQ(s.titleActor->GetPositionCoordinate()->GetValue()[0], 0.3);
  EXPECT_TRUE(s.renderWindow->HasRenderer(s.axesRenderer));
  // 364 is the full 360 plus a step of 4, so the actors end 4 degrees past their start and a
  // second run ends at 728.
  expectTurned(s.basinActor, {0, 0, 0}, {{'y', 364}}, "basin");
  expectTurned(s.volumeOutlineActor, {0, 0, 0}, {{'y', 364}}, "volume box");
  expectTurned(s.xArrowActor, xArrow, {{'y', 364}}, "x arrow");
  expectTurned(s.zArrowActor, zArrow, {{'y', 364}}, "z arrow");
  // An empty list of turns means the orientation must be unchanged.
  expectTurned(s.yArrowActor, yArrow, {}, "y arrow");
  const double* x = s.xCaption->GetAttachmentPoint();
  const double* z = s.zCaption->GetAttachmentPoint();
  // The captions stop at angle 360, not 364. With 6.28 in place of two pi the circle is not quite
  // closed: x ends near 0.799996 and z near -0.0025, hence the strict comparisons. Using an exact
  // pi here would break the match.
  EXPECT_DOUBLE_EQ(x[0], 0.8 * std::cos(360 * 6.28 / 360));
  EXPECT_LT(x[0], 0.8);
  EXPECT_DOUBLE_EQ(z[0], 0.8 * std::sin(360 * 6.28 / 360));
  EXPECT_LT(z[0], 0);
  EXPECT_EQ(z[2], 0) << "the Z caption left the tip of its arrow";

  record("basin");
  expectTurned(s.basinActor, {0, 0, 0}, {{'y', 728}}, "basin after two runs");
}

TEST_F(SequenceTest, SurfaceSpeedContinuedStraightAfterStart)
{
  Scene& s = scene();
  record("speed2");
  EXPECT_FALSE(inRenderer(s, s.surfaceActor) || inRenderer(s, s.speedBar) || inRenderer(s, s.timeBar));
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{90, 219}}));
  // The reader is left on step 220 although the red run ends at 219; in the pre-rotation test both
  // are 30.
  EXPECT_EQ(std::string(s.speedReader->GetFileName()), s.timeStepFile(220));
}

TEST_F(SequenceTest, PreRotationTwice)
{
  Scene& s = scene();
  const auto yArrow = orientationOf(s.yArrowActor), zArrow = orientationOf(s.zArrowActor);
  const auto xArrow = orientationOf(s.xArrowActor);
  record("prerotation");
  const double opacity = s.basinActor->GetProperty()->GetOpacity();
  // The bounds exclude exactly 0.4 but allow rounding error just above it, unlike the
  // zoom-and-time test, which expects 0.4 itself.
  EXPECT_GT(opacity, 0.4) << "the sixth value of the fade, a little above 0.4";
  EXPECT_LT(opacity, 0.4 + 1e-9);
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 30}}));
  EXPECT_EQ(std::string(s.speedReader->GetFileName()), s.timeStepFile(30));
  // The order of the list matters, as turns about x and y do not commute.
  for (vtkActor* a : {s.basinActor.Get(), s.surfaceActor.Get(), s.volumeOutlineActor.Get()})
    expectTurned(a, {0, 0, 0}, {{'x', 180}, {'y', 45}}, a == s.basinActor ? "basin" : "sheet or box");
  expectTurned(s.yArrowActor, yArrow, {{'y', -180}}, "y arrow");
  expectTurned(s.zArrowActor, zArrow, {{'z', -180}, {'y', 45}}, "z arrow");
  expectTurned(s.xArrowActor, xArrow, {{'y', -45}}, "x arrow");
  // The caption angles end at 177 and 42, each 3 short of the actors' 180 and 45, giving about
  // -0.699 and 0.803.
  EXPECT_DOUBLE_EQ(s.yCaption->GetAttachmentPoint()[1], 0.7 * std::cos(177 * 6.28 / 360));
  EXPECT_DOUBLE_EQ(s.zCaption->GetAttachmentPoint()[0], 1.2 * std::sin(42 * 6.28 / 360));

  const auto pairs = frames("part6-2.mpg");
  // Frames are compared as 0 with 1, 2 with 3 and so on; an odd last frame is left out.
  for (size_t i = 0; i + 1 < pairs.size(); i += 2)
    EXPECT_TRUE(sameView(pairs[i], pairs[i + 1], 45)) << "pair at frame " << i;
  EXPECT_FALSE(sameView(pairs[1], pairs[2], 45)) << "each pair shows a new turn";

  record("prerotation");
  EXPECT_EQ(s.basinActor->GetProperty()->GetOpacity(), opacity);
  // The four turns are listed one by one because they cannot be merged into x 360 and y 90.
  expectTurned(s.basinActor, {0, 0, 0}, {{'x', 180}, {'y', 45}, {'x', 180}, {'y', 45}}, "basin after two runs");
}

TEST_F(SequenceTest, ZoomAndTimeStraightAfterStart)
{
  Scene& s = scene();
  record("zoomtime");
  EXPECT_FALSE(inRenderer(s, s.borderActor));
  EXPECT_FALSE(inRenderer(s, s.titleActor) || inRenderer(s, s.speedBar) || inRenderer(s, s.timeBar));
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 219}}));
  EXPECT_EQ(s.basinActor->GetProperty()->GetOpacity(), 0.4);
  EXPECT_DOUBLE_EQ(s.sectionActor->GetScale()[0], 3.3);
  EXPECT_EQ(s.yCaption->GetAttachmentPoint()[1], -0.7);
  // VTK orders this as left, bottom, right, top, measured from the lower edge. In a picture 624
  // rows high the band leaves about 62 rows above it and 124 below, which the strip checks further
  // down rely on.
  const double* viewport = s.mainRenderer->GetViewport();
  EXPECT_EQ(std::vector<double>(viewport, viewport + 4), (std::vector<double>{0, 0.2, 1, 0.9}));

  const auto first = frames("part8-3.mpg");
  const std::string mismatch = testing_support::compareWithBaseline(first[0], "zoomtime-after-start");
  EXPECT_TRUE(mismatch.empty()) << mismatch;
  // The title stands in the strip above the band and the legends below it.
  EXPECT_GT(litPixels(first[0], 0, 0, 768, 62), 200) << "title strip";
  EXPECT_GT(litPixels(first[0], 0, 624 - 112, 768, 624), 2000) << "legend strip";
  for (int i = 1; i < 15; ++i)
    EXPECT_TRUE(sameView(first[i], first[0], 45)) << "frame " << i << " of the first step";
}

} // namespace
