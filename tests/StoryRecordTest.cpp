// A story recorded from the command line as the presentation is: shared
// among workers and resumed to the same files, listed on the page and in
// the deck under its shots' titles, described and refused by check for
// what the run lacks, and a broken story refused with nothing written.
#include "DeckCheck.h"
#include "TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::contains;
using testing_support::filesIn;
using Words = std::vector<std::string>;

namespace {

// Three short shots: a title card, the surface over three steps, the
// basins turning under a camera key.
const char* const shortStory = R"(title = "A short story"

[[shots]]
name = "opening"
slide = "The story's title"
description = "A title card"
seconds = 1
card = { title = "A short story", lines = ["told over the demo run"], fade_in = 0.2, fade_out = 0.2 }

[[shots]]
name = "surface"
slide = "Surface speed"
description = "The speed at the surface over three steps"
show = ["border", "sheet", "legends", "timebar"]
steps = { from = 10, to = 30, hold = 4 }
caption = "Speed at the surface"

[[shots]]
name = "basins"
slide = "The basins"
show = ["basins", "box"]
frames = 12
[[shots.camera]]
frame = 0
elevation = 90
[[shots.camera]]
frame = 11
elevation = 30
azimuth = 40
)";

std::string writeStory(const std::string& dir, const std::string& text)
{
  const std::string path = dir + "/story.toml";
  std::ofstream(path) << text;
  return path;
}

RunResult ondalume(const Words& args)
{
  Words argv{testing_support::ondalumeProgram()};
  argv.insert(argv.end(), args.begin(), args.end());
  return testing_support::run(argv);
}

const Words shotMovies{"basins.mpg", "opening.mpg", "surface.mpg"};

} // namespace

TEST(StoryRecord, WorkersAndResumeGiveTheFilesOfOneProcess)
{
  const std::string dir = testing_support::freshDirectory("story-jobs");
  const std::string story = writeStory(dir, shortStory);
  const std::string data = testing_support::demoDataDir();
  for (const std::string jobs : {"1", "2"}) {
    const RunResult r = ondalume({"record", "--data", data, "--story", story, "--jobs", jobs, "--output", dir + "/j" + jobs});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(filesIn(dir + "/j" + jobs), shotMovies) << jobs;
  }
  for (const std::string& movie : shotMovies) {
    EXPECT_GT(bytesOf(dir + "/j1/" + movie).size(), 1000u) << movie;
    EXPECT_EQ(bytesOf(dir + "/j1/" + movie), bytesOf(dir + "/j2/" + movie)) << movie;
  }
  // A shot named alone is the shot "all" makes.
  const RunResult one = ondalume({"record", "--data", data, "--story", story, "--jobs", "1", "--output", dir + "/one", "basins"});
  ASSERT_EQ(one.status, 0) << one.output;
  EXPECT_EQ(bytesOf(dir + "/one/basins.mpg"), bytesOf(dir + "/j1/basins.mpg"));

  // Resumed after a shot was lost: that shot alone is recorded again, the
  // same; a changed story is another input, and every shot is recorded anew.
  fs::remove(dir + "/j1/surface.mpg");
  const RunResult resumed = ondalume({"record", "--data", data, "--story", story, "--resume", "--output", dir + "/j1"});
  ASSERT_EQ(resumed.status, 0) << resumed.output;
  EXPECT_TRUE(contains(resumed.output, "basins.mpg") && contains(resumed.output, "opening.mpg")) << resumed.output;
  EXPECT_EQ(bytesOf(dir + "/j1/surface.mpg"), bytesOf(dir + "/j2/surface.mpg"));
  std::ofstream(story, std::ios::app) << "\n# changed\n";
  const RunResult changed = ondalume({"record", "--data", data, "--story", story, "--resume", "--output", dir + "/j1"});
  ASSERT_EQ(changed.status, 0) << changed.output;
  EXPECT_FALSE(contains(changed.output, "skipped")) << changed.output;
}

TEST(StoryRecord, PageAndDeckListTheShotsUnderTheirTitles)
{
  const std::string dir = testing_support::freshDirectory("story-deck");
  const std::string story = writeStory(dir, shortStory);
  const RunResult r = ondalume({"record", "--data", testing_support::demoDataDir(), "--story", story, "--format", "mp4",
                                "--deck", dir + "/talk.pptx", "--output", dir + "/out"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::string page = bytesOf(dir + "/out/index.html");
  for (const char* text : {"A short story", "The story&#39;s title", "Surface speed", "The basins", "opening.mp4",
                           "surface.mp4", "basins.mp4", "The speed at the surface over three steps"})
    EXPECT_TRUE(contains(page, text)) << text;
  EXPECT_LT(page.find("opening.mp4"), page.find("surface.mp4"));
  EXPECT_LT(page.find("surface.mp4"), page.find("basins.mp4"));
  std::string slides;
  for (const auto& [name, entry] : deck_check::readDeck(dir + "/talk.pptx"))
    if (contains(name, "ppt/slides/slide"))
      slides += entry.bytes;
  for (const char* text : {"A short story", "Surface speed", "The basins"})
    EXPECT_TRUE(contains(slides, text)) << text;
}

TEST(StoryRecord, CheckDescribesEachShotAndWhatTheRunLacks)
{
  const std::string dir = testing_support::freshDirectory("story-check");
  const std::string story = writeStory(dir, shortStory);
  const std::string data = testing_support::demoDataDir();
  const RunResult whole = ondalume({"check", "--data", data, "--story", story});
  EXPECT_EQ(whole.status, 0) << whole.output;
  for (const char* text : {"3 shots", "# shot opening", "# shot surface", "# shot basins"})
    EXPECT_TRUE(contains(whole.output, text)) << text << "\n" << whole.output;
  EXPECT_FALSE(contains(whole.output, "cannot be made")) << whole.output;

  // A run that saved the volume of step 10 alone: the surface shot lacks
  // steps 20 and 30, told by check and refused by record before anything
  // is written; the other shots are made.
  std::ofstream(dir + "/run.toml") << "[volume]\nsteps = [10]\n";
  const Words run{"--data", data, "--run", dir + "/run.toml", "--story", story};
  Words check{"check"};
  check.insert(check.end(), run.begin(), run.end());
  const RunResult partial = ondalume(check);
  EXPECT_EQ(partial.status, 1) << partial.output;
  EXPECT_TRUE(contains(partial.output, "shot surface cannot be made: the run lacks the surface of steps 20, 30"))
    << partial.output;
  Words record{"record", "--output", dir + "/out", "surface"};
  record.insert(record.end(), run.begin(), run.end());
  const RunResult refused = ondalume(record);
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_TRUE(contains(refused.output, "the surface of steps 20, 30")) << refused.output;
  EXPECT_FALSE(fs::exists(dir + "/out"));
  record[3] = "all"; // what the run can make, the rest named
  const RunResult rest = ondalume(record);
  EXPECT_EQ(rest.status, 0) << rest.output;
  EXPECT_EQ(filesIn(dir + "/out"), (Words{"basins.mpg", "opening.mpg"})) << rest.output;
  EXPECT_TRUE(contains(rest.output, "left out")) << rest.output;
}

TEST(StoryRecord, ABrokenStoryIsRefusedNamingItsLineWithNothingWritten)
{
  const std::string dir = testing_support::freshDirectory("story-broken");
  struct Case {
    const char* what;
    std::string text;
    std::string named; // in the message, after the file's name
  };
  const std::vector<Case> cases = {
    {"unknown key", std::string(shortStory) + "colour = 3\n", ":30: shots[2].camera[1].colour"},
    {"step not saved", "title = \"t\"\n[[shots]]\nname = \"a\"\nshow = [\"sheet\"]\nstep = 15\n", ":5: shots[0].step"},
    {"no frames", "title = \"t\"\n[[shots]]\nname = \"a\"\nframes = 0\n", ":4: shots[0].frames"},
  };
  for (const Case& c : cases) {
    const std::string story = writeStory(dir, c.text);
    const std::string out = dir + "/out";
    for (const char* command : {"record", "check"}) {
      Words args{command, "--data", testing_support::demoDataDir(), "--story", story};
      if (std::string(command) == "record")
        args.insert(args.end(), {"--output", out});
      const RunResult r = ondalume(args);
      EXPECT_EQ(r.status, 1) << c.what << " " << command << "\n" << r.output;
      EXPECT_TRUE(contains(r.output, story + c.named)) << c.what << " " << command << "\n" << r.output;
    }
    EXPECT_TRUE(!fs::exists(out) || filesIn(out).empty()) << c.what;
  }
}
