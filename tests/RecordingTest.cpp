// The recording primitives: the time bar and the time steps, and the
// movie format: the file written and the name the observer hears.
#include "BuiltInRun.h"
#include "Recording.h"
#include "Scene.h"
#include "TestSupport.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <gtest/gtest.h>

#include <vtkLookupTable.h>

namespace {

class TimeBarTest : public ::testing::Test {
protected:
  void SetUp() override { scene_ = buildScene(testing_support::demoDataDir()); }
  Scene& scene() const { return *scene_; }
  // Indices of the red entries.
  std::vector<int> redEntries() const
  {
    std::vector<int> red;
    vtkLookupTable* lut = scene().timeLut;
    for (int i = 0; i < lut->GetNumberOfTableValues(); ++i) {
      const double* v = lut->GetTableValue(i);
      if (v[0] == 1 && v[1] == 0 && v[2] == 0 && v[3] == 1)
        red.push_back(i);
      else
        EXPECT_TRUE(v[0] == 1 && v[1] == 1 && v[2] == 1 && v[3] == 1) << "entry " << i << " neither red nor white";
    }
    return red;
  }
  static std::vector<int> range(int first, int last)
  {
    std::vector<int> r;
    for (int i = first; i <= last; ++i)
      r.push_back(i);
    return r;
  }
  ScenePtr scene_;
};

TEST_F(TimeBarTest, MarkAndSetPaintTheRightEntries)
{
  markTimeBar(scene(), 10);
  EXPECT_EQ(redEntries(), range(0, 10));
  markTimeBar(scene(), 20);
  EXPECT_EQ(redEntries(), range(0, 20));
  setTimeBar(scene(), 0);
  EXPECT_EQ(redEntries(), range(0, 0));
  markTimeBar(scene(), 220);
  EXPECT_EQ(redEntries().back(), 219);
  EXPECT_EQ(scene().timeLut->GetNumberOfTableValues(), 220) << "no entry 220 written";
  EXPECT_EQ(redEntries(), (std::vector<int>{0, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219}));
  setTimeBar(scene(), 219);
  setTimeBar(scene(), 30);
  EXPECT_EQ(redEntries(), range(0, 30));
  setTimeBar(scene(), 130);
  markTimeBar(scene(), 130);
  EXPECT_EQ(redEntries(), range(0, 130));
}

TEST_F(TimeBarTest, TimeStepsAreHeldAndReadOnce)
{
  const std::string dir = testing_support::freshDirectory("timesteps");
  Scene& s = scene();
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.surfaceActor);
  s.recorder->setMovieDirectory(dir);
  openGrabber(s);
  beginMovie(s, "steps.mpg");
  const long long before = vtkOndalumeVolumeFileReader::BytesRead();
  recordTimeSteps(s, 210, 220);
  const long long read = vtkOndalumeVolumeFileReader::BytesRead() - before;
  endMovie(s);
  EXPECT_EQ(read, 2 * volumeFileBytes / gridSizeZ) << "each step's surface layer read once, and no more of it";
  EXPECT_EQ(redEntries(), range(200, 219));
  EXPECT_EQ(std::string(s.speedReader->GetFileName()), s.timeStepFile(220));

  // Within a hold the frames are copies of one picture (up to the encoder's
  // refinement of a still picture); the next step is a new picture.
  const auto frames = testing_support::decodeMovie(dir + "/steps.mpg");
  ASSERT_EQ(frames.size(), 30u);
  for (int i = 1; i < 30; ++i) {
    const double similarity = testing_support::psnr(frames[i], frames[i - 1]);
    if (i == 15)
      EXPECT_LT(similarity, 30) << "the second step shows a new picture";
    else
      EXPECT_GT(similarity, 45) << "frame " << i << " differs inside its hold";
  }
}

TEST_F(TimeBarTest, MissingTimeStepStopsBeforeAnythingIsRecorded)
{
  const std::string dir = testing_support::freshDirectory("missing-step");
  scene().run.dataDirectory = dir;
  try {
    loadTimeStep(scene(), 50);
    ADD_FAILURE() << "a missing speed volume was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(dir + "/MZ47z_VEL_R2_005000.bin: cannot open"), std::string::npos);
  }
  EXPECT_EQ(scene().speedReader->GetFileName(), nullptr) << "the reader keeps its previous file";
}

} // namespace

namespace {

// A frame is read from the window again whenever the window was drawn,
// whoever drew it (a repaint of the desktop window, a caller of its own),
// not only after the sequences' render calls.
TEST_F(TimeBarTest, AnyDrawOfTheWindowMakesTheNextFrameNew)
{
  const std::string dir = testing_support::freshDirectory("window-draws");
  Scene& s = scene();
  s.recorder->setMovieDirectory(dir);
  openGrabber(s);
  beginMovie(s, "draws.mpg");
  renderTheWindow(s);
  holdFrames(s, 2);
  s.titleMapper->SetInput("Drawn by someone else");
  s.renderWindow->Render();
  captureFrame(s);
  endMovie(s);
  EXPECT_EQ(s.recorder->counters.renders, 1) << "the benchmark counts the sequences' renders only";
  const auto frames = testing_support::decodeMovie(dir + "/draws.mpg");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_GT(testing_support::psnr(frames[1], frames[0]), 45) << "a held picture";
  EXPECT_LT(testing_support::psnr(frames[2], frames[1]), 40) << "the new title is in the last frame";
}

} // namespace

namespace {

// A movie named "partX-Y.mpg" is written in the format set, to the file of
// that format's extension, and the observer hears that file's name.
TEST_F(TimeBarTest, MoviesAreWrittenInTheFormatSetUnderItsFileName)
{
  struct Heard : RecordingObserver {
    std::vector<std::string> begun;
    int frames = 0, ended = 0;
    void movieBegun(const std::string& fileName) override { begun.push_back(fileName); }
    void frameWritten() override { ++frames; }
    void movieEnded() override { ++ended; }
  };
  const struct {
    std::string format, file, codec;
  } cases[] = {
    {"mpeg2", "part0-1.mpg", "mpeg2video"},
    {"mp4", "part0-1.mp4", "h264"},
    {"webm", "part0-1.webm", "vp9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    const std::string dir = testing_support::freshDirectory("writer-format-" + c.format);
    Heard heard;
    Scene& s = scene();
    s.recorder->format = parseMovieFormat(c.format);
    s.recorder->setMovieDirectory(dir);
    s.recorder->observer = &heard;
    openGrabber(s);
    beginMovie(s, "part0-1.mpg");
    renderTheWindow(s);
    holdFrames(s, 3);
    endMovie(s);
    s.recorder->observer = nullptr;
    EXPECT_EQ(heard.begun, std::vector<std::string>{c.file});
    EXPECT_EQ(heard.frames, 3);
    EXPECT_EQ(heard.ended, 1);
    EXPECT_EQ(testing_support::filesIn(dir), std::vector<std::string>{c.file});
    const auto info = testing_support::probeMovie(dir + "/" + c.file);
    EXPECT_EQ(info.codec, c.codec);
    EXPECT_EQ(info.frames, 3);
  }
}

} // namespace
