#include "SequenceFixture.h"

#include <filesystem>

#include <vtkMatrix4x4.h>
#include <vtkNew.h>

namespace fs = std::filesystem;

void SequenceFixture::SetUp()
{
  setDataDirectory(testing_support::demoDataDir());
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir = testing_support::freshDirectory(std::string(info->test_suite_name()) + "." + info->name());
  setMovieDirectory(dir);
  releaseScene();
  buildScene();
}

void SequenceFixture::TearDown()
{
  setMovieDirectory("");
}

void SequenceFixture::record(const std::string& name)
{
  const SequenceInfo* sequence = findSequence(name);
  ASSERT_NE(sequence, nullptr) << name;
  for (const MovieFile& m : sequence->movies)
    fs::remove(movie(m.name));
  runSequence(*sequence);
  for (const MovieFile& m : sequence->movies) {
    const auto info = testing_support::probeMovie(movie(m.name));
    EXPECT_EQ(info.frames, m.frames) << m.name;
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
  const double* o = actor->GetOrientation();
  return {o[0], o[1], o[2]};
}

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
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(a->GetElement(r, c) / actor->GetScale()[c], b->GetElement(r, c) / actor->GetScale()[c], 1e-6)
        << what << " element " << r << "," << c;
}

std::vector<std::pair<int, int>> redRuns()
{
  std::vector<std::pair<int, int>> runs;
  vtkLookupTable* lut = theScene().timeLut;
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

bool inRenderer(vtkProp* prop)
{
  return theScene().mainRenderer->HasViewProp(prop);
}

bool sameView(const testing_support::Picture& a, const testing_support::Picture& b, double bound)
{
  return testing_support::psnr(a, b) >= bound;
}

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
