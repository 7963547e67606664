// "Do all": the eight sequences chained on one scene, each starting from
// what the one before left, and the whole list run again.
#include "SequenceFixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <vtkProperty.h>

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::bytesOf;

namespace {

void expectBaseline(const Picture& picture, const std::string& name)
{
  const std::string mismatch = testing_support::compareWithBaseline(picture, name);
  EXPECT_TRUE(mismatch.empty()) << mismatch;
}

// Similarity of two pictures outside the band viewport: the strip of the
// title above it and the strip of the legends below it.
double stripSimilarity(const Picture& a, const Picture& b)
{
  double worst = 1e9;
  for (auto [y0, y1] : {std::pair<int, int>{0, int(624 * 0.1) - 2}, {int(624 * 0.8) + 2, 624}}) {
    Picture sa{768, y1 - y0, {a.rgb.begin() + long(y0) * 768 * 3, a.rgb.begin() + long(y1) * 768 * 3}};
    Picture sb{768, y1 - y0, {b.rgb.begin() + long(y0) * 768 * 3, b.rgb.begin() + long(y1) * 768 * 3}};
    worst = std::min(worst, testing_support::psnr(sa, sb));
  }
  return worst;
}

class PresentationTest : public SequenceFixture {};

TEST_F(PresentationTest, DoAllChainsTheEightSequences)
{
  Scene& s = scene();
  const std::vector<std::string> order = {"prev",   "basin",       "speed",  "depth",
                                          "speed2", "prerotation", "zoomin", "zoomtime"};
  std::vector<std::string> listed;
  for (const SequenceInfo* sequence : doAllSequences())
    listed.push_back(sequence->name);
  ASSERT_EQ(listed, order);

  record("prev");
  EXPECT_TRUE(inRenderer(s, s.basinActor) && inRenderer(s, s.volumeOutlineActor) && inRenderer(s, s.borderActor));

  record("basin");
  expectBaseline(frames("part2-1.mpg").back(), "basin-turned");

  record("speed");
  EXPECT_FALSE(inRenderer(s, s.basinActor));
  EXPECT_TRUE(inRenderer(s, s.timeBar) && inRenderer(s, s.speedBar) && inRenderer(s, s.surfaceActor));
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 90}}));
  const auto speed1 = frames("part3-1.mpg");
  for (size_t i = 1; i < speed1.size(); ++i)
    EXPECT_EQ(sameView(speed1[i], speed1[i - 1], 45), i % 15 != 0) << "part3-1 frame " << i;
  expectBaseline(speed1.front(), "speed-step10");

  const int propsBeforeSweep = s.mainRenderer->GetViewProps()->GetNumberOfItems();
  record("depth");
  int* extent = s.surfaceSlice->GetExtent();
  EXPECT_EQ(std::vector<int>(extent, extent + 6), (std::vector<int>{0, 749, 0, 374, 99, 99}));
  EXPECT_EQ(s.mainRenderer->GetViewProps()->GetNumberOfItems(), propsBeforeSweep) << "the gauge is gone";
  expectBaseline(frames("part4-2.mpg").back(), "depth-bottom");
  // The gauge at the right edge: the deepest cell turns white again.
  auto gauge = [](const Picture& p) {
    Picture g{78, 438, {}};
    for (int y = 62; y < 500; ++y)
      g.rgb.insert(g.rgb.end(), p.at(653, y), p.at(731, y));
    return g;
  };
  EXPECT_LT(testing_support::psnr(gauge(frames("part4-2.mpg").back()), gauge(frames("part4-3.mpg").front())), 40);

  record("speed2");
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 219}}));

  record("prerotation");
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 30}}));
  expectBaseline(frames("part6-1.mpg").back(), "prerotation-faded");

  record("zoomin");
  EXPECT_FALSE(inRenderer(s, s.titleActor) || inRenderer(s, s.speedBar) || inRenderer(s, s.timeBar));
  EXPECT_TRUE(inRenderer(s, s.sectionActor) && inRenderer(s, s.sectionOutlineActor));
  extent = s.sectionSlice->GetExtent();
  EXPECT_EQ(std::vector<int>(extent, extent + 6), (std::vector<int>{300, 300, 0, 374, 0, 99}));
  EXPECT_NEAR(s.basinActor->GetScale()[0], 3.3, 1e-9);
  // The strips keep the title and legends of the last full-window picture.
  const Picture lastSection = frames("part7-1.mpg").back();
  const auto zoom = frames("part7-2.mpg");
  for (size_t i = 0; i < zoom.size(); ++i)
    EXPECT_GT(stripSimilarity(zoom[i], lastSection), 35) << "strips of part7-2 frame " << i;
  expectBaseline(zoom.back(), "zoomin-enlarged");

  record("zoomtime");
  EXPECT_FALSE(inRenderer(s, s.borderActor));
  EXPECT_EQ(redRuns(s), (std::vector<std::pair<int, int>>{{0, 219}}));
  const auto closing = frames("part8-4.mpg");
  expectBaseline(closing.back(), "zoomtime-step220");
  for (const Picture& frame : {frames("part8-3.mpg").front(), closing.back()}) {
    EXPECT_GT(litPixels(frame, 0, 0, 768, 62), 200) << "title above the band";
    EXPECT_GT(litPixels(frame, 0, 624 - 112, 768, 624), 2000) << "legends below the band";
  }

  // The same list in one call writes the same movies.
  const std::string first = dir;
  dir = testing_support::freshDirectory("PresentationTest.DoAllAgain");
  rebuildScene();
  doAll(scene());
  for (const SequenceInfo* sequence : doAllSequences())
    for (const MovieFile& m : sequence->movies)
      EXPECT_TRUE(bytesOf(first + "/" + m.name) == bytesOf(dir + "/" + m.name)) << m.name << " differs";
  EXPECT_FALSE(fs::exists(dir + "/part1-1.mpg"));

  // A second "Do all" starts from the first's end: the border is gone
  // (the strips outside the band still hold the last time bar).
  doAll(scene());
  for (const Picture& frame : {frames("part0-1.mpg").front(), frames("part0-2.mpg").back()}) {
    int red = 0;
    for (int y = 64; y < 498; ++y)
      for (int x = 0; x < 768; ++x) {
        const uint8_t* c = frame.at(x, y);
        if (c[0] > 80 && c[0] > 2 * std::max(c[1], c[2]))
          ++red;
      }
    EXPECT_LT(red, 20) << "no border in the second run's part 0";
  }
}

} // namespace
