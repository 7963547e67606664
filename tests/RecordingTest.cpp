// The MPEG-2 writer and the recording primitives.
#include "Grid.h"
#include "Mpeg2Writer.h"
#include "Recording.h"
#include "Scene.h"
#include "TestSupport.h"
#include "VolumeFileReader.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include <vtkImageData.h>
#include <vtkTrivialProducer.h>

namespace fs = std::filesystem;
using testing_support::Picture;
using testing_support::filesIn;

namespace {

// A 768 x 624 test card that changes with n, bottom-up as VTK images are,
// with a solid red block in its lower-left corner.
Ptr<vtkImageData> testCard(int n)
{
  auto image = Ptr<vtkImageData>::New();
  image->SetDimensions(768, 624, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto* p = static_cast<uint8_t*>(image->GetScalarPointer());
  for (int y = 0; y < 624; ++y)
    for (int x = 0; x < 768; ++x, p += 3) {
      const bool block = x < 100 && y < 100;
      p[0] = block ? 255 : uint8_t((x + 4 * n) / 4);
      p[1] = block ? 0 : uint8_t(y * 255 / 623);
      p[2] = block ? 0 : uint8_t(((x / 48 + y / 48 + n) % 2) * 160 + 40);
    }
  return image;
}

// The same card as a movie frame: top-down.
Picture asFrame(vtkImageData* image)
{
  Picture p{768, 624, std::vector<uint8_t>(768 * 624 * 3)};
  const auto* data = static_cast<const uint8_t*>(image->GetScalarPointer());
  for (int y = 0; y < 624; ++y)
    std::copy_n(data + size_t(623 - y) * 768 * 3, 768 * 3, &p.rgb[size_t(y) * 768 * 3]);
  return p;
}

TEST(Mpeg2Writer, RoundTripKeepsEveryFrameInOrder)
{
  const std::string dir = testing_support::freshDirectory("writer-roundtrip");
  auto producer = Ptr<vtkTrivialProducer>::New();
  auto writer = Ptr<vtkOndalumeMpeg2Writer>::New();
  writer->SetInputConnection(producer->GetOutputPort());
  writer->SetFileName((dir + "/cards.mpg").c_str());
  writer->Start();
  std::vector<Picture> sources;
  for (int n = 0; n < 40; ++n) {
    auto card = testCard(n % 20);
    producer->SetOutput(card);
    writer->Write();
    sources.push_back(asFrame(card));
  }
  writer->End();
  ASSERT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"cards.mpg"}) << "no temporary file left";

  const auto info = testing_support::probeMovie(dir + "/cards.mpg");
  EXPECT_EQ(info.codec, "mpeg2video");
  EXPECT_EQ(info.width, 768);
  EXPECT_EQ(info.height, 624);
  EXPECT_EQ(info.frames, 40);

  const auto decoded = testing_support::decodeMovie(dir + "/cards.mpg");
  ASSERT_EQ(decoded.size(), sources.size());
  for (size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_GE(testing_support::psnr(decoded[i], sources[i]), 35) << "frame " << i;
    // Each frame is closer to its own card than to the next one.
    EXPECT_GT(testing_support::psnr(decoded[i], sources[i]),
              testing_support::psnr(decoded[i], sources[(i + 1) % sources.size()]))
      << "frame " << i << " out of order";
  }
  // Upright: the red block of the image's lower left is at the bottom.
  const uint8_t* bottomLeft = decoded[0].at(50, 573);
  EXPECT_GT(bottomLeft[0], 200);
  EXPECT_LT(bottomLeft[1], 60);
}

// A held still (the same image written again, unchanged) is passed to the
// encoder as a repeat; the movie must be the one fresh copies give. The
// held image is also rewritten in place between stills, as a window
// grabber's is, which must not pass for a repeat.
TEST(Mpeg2Writer, HeldPicturesGiveTheSameMovieAsFreshCopies)
{
  const std::string dir = testing_support::freshDirectory("writer-held");
  const int cards[] = {0, 0, 0, 1, 1, 5, 5, 5, 5, 0, 0, 2, 3, 3};
  auto record = [&](const std::string& name, bool hold) {
    auto producer = Ptr<vtkTrivialProducer>::New();
    auto writer = Ptr<vtkOndalumeMpeg2Writer>::New();
    writer->SetInputConnection(producer->GetOutputPort());
    writer->SetFileName((dir + "/" + name).c_str());
    writer->Start();
    auto held = testCard(cards[0]);
    producer->SetOutput(held);
    for (size_t i = 0; i < std::size(cards); ++i) {
      if (!hold) {
        producer->SetOutput(testCard(cards[i]));
      } else if (i > 0 && cards[i] != cards[i - 1]) {
        auto card = testCard(cards[i]);
        std::copy_n(static_cast<uint8_t*>(card->GetScalarPointer()), 768 * 624 * 3,
                    static_cast<uint8_t*>(held->GetScalarPointer()));
        held->Modified();
      }
      writer->Write();
    }
    writer->End();
    EXPECT_EQ(writer->GetError(), 0) << writer->GetErrorMessage();
    return testing_support::bytesOf(dir + "/" + name);
  };
  const std::string held = record("held.mpg", true), fresh = record("fresh.mpg", false);
  EXPECT_FALSE(held.empty());
  EXPECT_TRUE(held == fresh) << "a held picture was encoded differently from a fresh copy of it";
  EXPECT_EQ(testing_support::probeMovie(dir + "/held.mpg").frames, int(std::size(cards)));
}

// A writer on the producer's images, started on path.
Ptr<vtkOndalumeMpeg2Writer> startedWriter(vtkTrivialProducer* producer, const std::string& path)
{
  auto writer = Ptr<vtkOndalumeMpeg2Writer>::New();
  writer->SetInputConnection(producer->GetOutputPort());
  writer->SetFileName(path.c_str());
  writer->Start();
  return writer;
}

TEST(Mpeg2Writer, FailureKeepsTheEarlierMovie)
{
  const std::string dir = testing_support::freshDirectory("writer-failure");
  std::ofstream(dir + "/part0-1.mpg") << "the good movie of an earlier run";
  auto producer = Ptr<vtkTrivialProducer>::New();
  producer->SetOutput(testCard(0));

  // Abandoned before End (an error elsewhere stopped the recording).
  {
    auto writer = startedWriter(producer, dir + "/part0-1.mpg");
    writer->Write();
    writer->Write();
    EXPECT_EQ(filesIn(dir).size(), 2u) << "written under a temporary name meanwhile";
  }
  // End with nothing written.
  {
    auto writer = startedWriter(producer, dir + "/part0-1.mpg");
    writer->End();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find("part0-1.mpg: no frames were written"), std::string::npos);
  }
  // End whose final rename fails: the final name is a directory.
  fs::create_directories(dir + "/taken.mpg/inside");
  {
    auto writer = startedWriter(producer, dir + "/taken.mpg");
    writer->Write();
    writer->End();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find("taken.mpg: cannot rename"), std::string::npos)
      << writer->GetErrorMessage();
  }
  // A directory that does not exist.
  {
    auto writer = Ptr<vtkOndalumeMpeg2Writer>::New();
    writer->SetFileName((dir + "/missing/part0-1.mpg").c_str());
    writer->Start();
    EXPECT_EQ(writer->GetError(), 1);
    EXPECT_NE(writer->GetErrorMessage().find("missing/part0-1.mpg: cannot create"), std::string::npos);
  }

  std::ifstream in(dir + "/part0-1.mpg");
  std::string text;
  std::getline(in, text);
  EXPECT_EQ(text, "the good movie of an earlier run");
  EXPECT_EQ(filesIn(dir), (std::vector<std::string>{"part0-1.mpg", "taken.mpg"}));
}

class TimeBarTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    setDataDirectory(testing_support::demoDataDir());
    releaseScene();
    buildScene();
  }
  // Indices of the red entries.
  static std::vector<int> redEntries()
  {
    std::vector<int> red;
    vtkLookupTable* lut = theScene().timeLut;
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
};

TEST_F(TimeBarTest, MarkAndSetPaintTheRightEntries)
{
  markTimeBar(10);
  EXPECT_EQ(redEntries(), range(0, 10));
  markTimeBar(20);
  EXPECT_EQ(redEntries(), range(0, 20));
  setTimeBar(0);
  EXPECT_EQ(redEntries(), range(0, 0));
  markTimeBar(220);
  EXPECT_EQ(redEntries().back(), 219);
  EXPECT_EQ(theScene().timeLut->GetNumberOfTableValues(), 220) << "no entry 220 written";
  EXPECT_EQ(redEntries(), (std::vector<int>{0, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219}));
  setTimeBar(219);
  setTimeBar(30);
  EXPECT_EQ(redEntries(), range(0, 30));
  setTimeBar(130);
  markTimeBar(130);
  EXPECT_EQ(redEntries(), range(0, 130));
}

TEST_F(TimeBarTest, TimeStepsAreHeldAndReadOnce)
{
  const std::string dir = testing_support::freshDirectory("timesteps");
  Scene& s = theScene();
  s.mainRenderer->AddActor(s.timeBar);
  s.mainRenderer->AddActor(s.surfaceActor);
  setMovieDirectory(dir);
  openGrabber();
  beginMovie("steps.mpg");
  const long long before = VolumeFileReader::bytesRead();
  recordTimeSteps(210, 220);
  const long long read = VolumeFileReader::bytesRead() - before;
  endMovie();
  setMovieDirectory("");
  EXPECT_EQ(read, 2 * volumeFileBytes) << "each step's volume read once";
  EXPECT_EQ(redEntries(), range(200, 219));
  EXPECT_EQ(std::string(s.speedReader->GetFileName()), timeStepFileName(220));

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
  setDataDirectory(dir);
  try {
    loadTimeStep(50);
    ADD_FAILURE() << "a missing speed volume was accepted";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find(dir + "/MZ47z_VEL_R2_005000.bin: cannot open"), std::string::npos);
  }
  EXPECT_EQ(theScene().speedReader->GetFileName(), nullptr) << "the reader keeps its previous file";
}

} // namespace

namespace {

// A frame is read from the window again whenever the window was drawn,
// whoever drew it (a repaint of the desktop window, a caller of its own),
// not only after the sequences' render calls.
TEST_F(TimeBarTest, AnyDrawOfTheWindowMakesTheNextFrameNew)
{
  const std::string dir = testing_support::freshDirectory("window-draws");
  Scene& s = theScene();
  setMovieDirectory(dir);
  openGrabber();
  beginMovie("draws.mpg");
  renderTheWindow();
  holdFrames(2);
  s.titleMapper->SetInput("Drawn by someone else");
  s.renderWindow->Render();
  captureFrame();
  endMovie();
  EXPECT_EQ(renderCounters().renders, 1) << "the benchmark counts the sequences' renders only";
  const auto frames = testing_support::decodeMovie(dir + "/draws.mpg");
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_GT(testing_support::psnr(frames[1], frames[0]), 45) << "a held picture";
  EXPECT_LT(testing_support::psnr(frames[2], frames[1]), 40) << "the new title is in the last frame";
}

} // namespace
