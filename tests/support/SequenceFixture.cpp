/*
 * Records a sequence's movies from a built scene and gives tests the means to judge the result.
 * SetUp makes a directory and a scene for the test; record runs a sequence and checks the frame
 * count, size and codec of its movies, and frames decodes one for a closer look. The free
 * functions measure actors, colours, pixels and the scene, with sceneState turning the scene into
 * text lines so that two states can be compared.
 */
#include "SequenceFixture.h"

#include <filesystem>

#include <vtkMatrix4x4.h>
#include <vtkNew.h>
#include <vtkProperty.h>
#include <vtkRendererCollection.h>
#include <vtkTextMapper.h>

#include <cstdio>

namespace fs = std::filesystem;

void SequenceFixture::SetUp()
{
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir = testing_support::freshDirectory(std::string(info->test_suite_name()) + "." + info->name());
  rebuildScene();
}

void SequenceFixture::rebuildScene()
{
  // Frees the old scene before the new one is built; assignment alone would keep both alive during
  // buildScene.
  scene_.reset();
  scene_ = buildScene(testing_support::demoDataDir());
  scene_->recorder->setMovieDirectory(dir);
}

void SequenceFixture::record(const std::string& name)
{
  const SequenceInfo* sequence = findSequence(name);
  ASSERT_NE(sequence, nullptr) << name;
  // Removes movies of an earlier run, so that the probe below cannot pass on a leftover file.
  for (const MovieFile& m : sequence->movies)
    fs::remove(movie(m.name));
  runSequence(scene(), *sequence);
  const MovieCounts counts(scene().run);
  for (const MovieFile& m : sequence->movies) {
    const auto info = testing_support::probeMovie(movie(m.name));
    EXPECT_EQ(info.frames, counts.frames(m)) << m.name;
    EXPECT_EQ(info.width, 768) << m.name;
    EXPECT_EQ(info.height, 624) << m.name;
    EXPECT_EQ(info.codec, "mpeg2video") << m.name;
  }
}

std::vector<testing_support::Picture> SequenceFixture::frames(const std::string& fileName) const
{
  return testing_support::decodeMovie(movie(fileName));
}

std::array<double, 3> orientationOf(vtkActor* actor)
{
  // GetOrientation points into the actor, so the angles are copied to keep later turns from
  // changing them.
  const double* o = actor->GetOrientation();
  return {o[0], o[1], o[2]};
}

// Repeats the turns on a fresh actor from the same start and compares matrices, because different
// angle triples can describe the same rotation. The order of turns matters, as rotations about
// different axes do not commute.
void expectTurned(vtkActor* actor, const std::array<double, 3>& start, const std::vector<Turn>& turns,
                  const char* what)
{
  vtkNew<vtkActor> expected;
  expected->SetOrientation(start[0], start[1], start[2]);
  expected->SetScale(actor->GetScale());
  expected->SetPosition(actor->GetPosition());
  for (const Turn& t : turns) {
    if (t.axis == 'x')
      expected->RotateX(t.degrees);
    else if (t.axis == 'y')
      expected->RotateY(t.degrees);
    else
      expected->RotateZ(t.degrees);
  }
  vtkMatrix4x4* a = actor->GetMatrix();
  vtkMatrix4x4* b = expected->GetMatrix();
  // Only the upper 3 x 3 part is compared, so position plays no role. Scale multiplies the
  // columns: with a z scale of 2, column 2 holds doubled values, and dividing by 2 leaves the pure
  // rotation. No scale may be zero.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(a->GetElement(r, c) / actor->GetScale()[c], b->GetElement(r, c) / actor->GetScale()[c], 1e-6)
        << what << " element " << r << "," << c;
}

// Returns inclusive index ranges in rising order: red entries 3, 4, 5 and 9 give (3, 5) and (9,
// 9). Red must be exactly 1, 0, 0; opacity is ignored.
std::vector<std::pair<int, int>> redRuns(Scene& s)
{
  std::vector<std::pair<int, int>> runs;
  vtkLookupTable* lut = s.timeLut;
  for (int i = 0; i < lut->GetNumberOfTableValues(); ++i) {
    const double* v = lut->GetTableValue(i);
    const bool red = v[0] == 1 && v[1] == 0 && v[2] == 0;
    if (!red)
      continue;
    if (!runs.empty() && runs.back().second == i - 1)
      runs.back().second = i;
    else
      runs.emplace_back(i, i);
  }
  return runs;
}

// Tests membership only; a prop hidden by its visibility flag still counts.
bool inRenderer(Scene& s, vtkProp* prop)
{
  return s.mainRenderer->HasViewProp(prop);
}

bool sameView(const testing_support::Picture& a, const testing_support::Picture& b, double bound)
{
  return testing_support::psnr(a, b) >= bound;
}

// Column x1 and row y1 are excluded, so x from 10 to 12 covers two columns. One channel above 40
// is enough: 0, 0, 41 is lit, 40, 40, 40 is not.
int litPixels(const testing_support::Picture& p, int x0, int y0, int x1, int y1)
{
  int lit = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = p.at(x, y);
      if (c[0] > 40 || c[1] > 40 || c[2] > 40)
        ++lit;
    }
  return lit;
}

namespace {
std::string numbers(const double* v, int n)
{
  std::string text;
  char one[40];
  for (int i = 0; i < n; ++i) {
    // Seventeen significant digits tell different doubles apart, so 0.1 becomes
    // 0.10000000000000001. The longest such text has 24 characters, which fits with the space and
    // terminator.
    std::snprintf(one, sizeof one, "%s%.17g", i ? " " : "", v[i]);
    text += one;
  }
  return text;
}

void addCamera(std::vector<std::string>& lines, const std::string& name, vtkCamera* c)
{
  lines.push_back(name + " position " + numbers(c->GetPosition(), 3));
  lines.push_back(name + " focal point " + numbers(c->GetFocalPoint(), 3));
  lines.push_back(name + " view up " + numbers(c->GetViewUp(), 3));
  lines.push_back(name + " clipping " + numbers(c->GetClippingRange(), 2));
  const double angle[2] = {c->GetViewAngle(), c->GetParallelScale()};
  lines.push_back(name + " angle, scale " + numbers(angle, 2));
}
}

std::vector<std::string> sceneState(Scene& s)
{
  std::vector<std::string> lines;
  addCamera(lines, "main camera", s.mainRenderer->GetActiveCamera());
  addCamera(lines, "axes camera", s.axesCamera);
  const std::pair<const char*, vtkActor*> actors[] = {
    {"basin", s.basinActor},       {"border", s.borderActor},         {"surface", s.surfaceActor},
    {"section", s.sectionActor},   {"volume outline", s.volumeOutlineActor},
    {"section outline", s.sectionOutlineActor}, {"x arrow", s.xArrowActor},
    {"y arrow", s.yArrowActor},    {"z arrow", s.zArrowActor},
  };
  for (auto [name, actor] : actors) {
    double m[16];
    vtkMatrix4x4::DeepCopy(m, actor->GetMatrix());
    lines.push_back(std::string(name) + " matrix " + numbers(m, 16));
    const double opacity = actor->GetProperty()->GetOpacity();
    lines.push_back(std::string(name) + " opacity " + numbers(&opacity, 1));
  }
  for (auto [name, caption] : {std::pair<const char*, vtkCaptionActor2D*>{"x", s.xCaption}, {"y", s.yCaption},
                               {"z", s.zCaption}})
    lines.push_back(std::string(name) + " caption at " + numbers(caption->GetAttachmentPoint(), 3));
  lines.push_back(std::string("title ") + s.titleMapper->GetInput() + " at " +
                  numbers(s.titleActor->GetPositionCoordinate()->GetValue(), 2));
  for (int i = 0; i < s.timeLut->GetNumberOfTableValues(); ++i)
    lines.push_back("time entry " + std::to_string(i) + " " + numbers(s.timeLut->GetTableValue(i), 4));
  double extent[6];
  for (int c = 0; c < 6; ++c)
    extent[c] = s.surfaceSlice->GetExtent()[c];
  lines.push_back("surface extent " + numbers(extent, 6));
  for (int c = 0; c < 6; ++c)
    extent[c] = s.sectionSlice->GetExtent()[c];
  lines.push_back("section extent " + numbers(extent, 6));
  const std::pair<const char*, vtkProp*> props[] = {
    {"basin", s.basinActor},       {"border", s.borderActor},       {"surface", s.surfaceActor},
    {"section", s.sectionActor},   {"volume outline", s.volumeOutlineActor},
    {"section outline", s.sectionOutlineActor}, {"title", s.titleActor}, {"time bar", s.timeBar},
    {"speed bar", s.speedBar},     {"axes", s.axesAssembly},
  };
  vtkRendererCollection* renderers = s.renderWindow->GetRenderers();
  lines.push_back("renderers " + std::to_string(renderers->GetNumberOfItems()));
  for (auto [label, renderer] :
       {std::pair<const char*, vtkRenderer*>{"main", s.mainRenderer}, {"axes", s.axesRenderer}}) {
    // IsItemPresent gives a position, not a flag, so the test against 0 keeps this line the same
    // when renderers are reordered.
    lines.push_back(std::string(label) + " renderer in window " +
                    std::to_string(renderers->IsItemPresent(renderer) != 0));
    lines.push_back(std::string(label) + " viewport " + numbers(renderer->GetViewport(), 4));
    // The count also reveals a prop that is not in the table above.
    lines.push_back(std::string(label) + " props " + std::to_string(renderer->GetViewProps()->GetNumberOfItems()));
    for (auto [name, prop] : props)
      if (renderer->HasViewProp(prop))
        lines.push_back(std::string(label) + " shows " + name);
  }
  const char* speedFile = s.speedReader->GetFileName();
  // A null name cannot go into a std::string, hence the word none.
  lines.push_back(std::string("speed file ") + (speedFile ? speedFile : "none"));
  return lines;
}
