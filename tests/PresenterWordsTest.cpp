// The presenter's words: the talk's title from the run (else its region)
// or --title, slide titles of the run's own, what each movie shows on the
// page, the deck and in --help, and the speed's unit on its legend.
#include "BuildScene.h"
#include "DeckCheck.h"
#include "DemoData.h"
#include "InputCheck.h"
#include "RecordRequest.h"
#include "RunFile.h"
#include "Scene.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::contains;

namespace {

// One slide key is bare and the other is quoted with its extension, so both spellings are tried.
// The quotes are needed because TOML reads a dot in a bare key as a nested table. part5-3 is left
// out on purpose, to show what an unnamed slide gets.
const char* const words = R"(
[speed]
unit = "m/s"

[presentation]
slides = { part3-1 = "The first shaking", "part3-2.mpg" = "It spreads" }
)";

// The small run with those words, its files written; returns the run file.
std::string wordyRun(const std::string& dir)
{
  std::string text = smallRun;
  // The length is that of the text searched for, not of its replacement. If smallRun lost that
  // region name, find would give npos and replace would throw, stopping the test here.
  text.replace(text.find("Small Region"), std::strlen("Small Region"), "Mountain Front Region");
  // The unnamed stream is closed at the end of this statement, so the file is complete before
  // loadRun opens it.
  std::ofstream(dir + "/run.toml") << text << words;
  demo::writeDataset(loadRun(dir, dir + "/run.toml"));
  return dir + "/run.toml";
}

TEST(PresenterWords, TitlesSlidesAndDescriptionsReachThePageAndTheDeck)
{
  const std::string dir = testing_support::freshDirectory("words-run");
  const std::string run = wordyRun(dir);
  const std::string program = testing_support::ondalumeProgram();
  const struct {
    std::vector<std::string> title; // --title, if any
    // Kept unescaped, since the page and the deck escape it in their own ways. The second row has
    // an ampersand and angle brackets, so a title written raw would fail.
    std::string expected;
  } rows[] = {
    {{}, "Mountain Front Region"},
    {{"--title", "Ground motion & <basins>"}, "Ground motion & <basins>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.expected);
    const std::string out = testing_support::freshDirectory("words-out");
    std::vector<std::string> argv{program, "record", "--data", dir, "--run", run, "--output", out, "--format",
                                  "mp4", "--deck", out + "/talk.pptx", "part3-1", "part3-2", "part5-3"};
    argv.insert(argv.end(), row.title.begin(), row.title.end());
    const auto r = testing_support::run(argv);
    ASSERT_EQ(r.status, 0) << r.output;

    const std::string page = bytesOf(out + "/index.html");
    const std::string title = htmlEscape(row.expected);
    EXPECT_TRUE(contains(page, "<title>" + title + "</title>")) << page.substr(0, 400);
    EXPECT_FALSE(contains(page, presentationTitle)) << "the old fixed title";
    EXPECT_TRUE(contains(page, "data-caption=\"The first shaking\" data-name=\"part3-1\""));
    // The run file said "part3-2.mpg" and the movies are mp4, yet the page names the movie without
    // an extension.
    EXPECT_TRUE(contains(page, "data-caption=\"It spreads\" data-name=\"part3-2\""));
    EXPECT_TRUE(contains(page, "data-caption=\"Speed Video 2\" data-name=\"part5-3\"")) << "not renamed";
    EXPECT_TRUE(contains(page, "data-description=\"" + htmlEscape(findMovie("part5-3").movie->description)));

    const auto deck = deck_check::readDeck(out + "/talk.pptx");
    // The title takes slide 1 and the movies follow in order, so part5-3, the third one named, is
    // on slide 4. The lookups by at() throw on a missing entry.
    ASSERT_TRUE(deck.count("ppt/slides/slide1.xml"));
    EXPECT_TRUE(contains(deck.at("ppt/slides/slide1.xml").bytes, xmlEscape(row.expected)));
    EXPECT_TRUE(contains(deck.at("ppt/slides/slide2.xml").bytes, "The first shaking \u2013 part3-1"));
    EXPECT_TRUE(contains(deck.at("ppt/slides/slide2.xml").bytes, xmlEscape(findMovie("part3-1").movie->description)));
    EXPECT_TRUE(contains(deck.at("ppt/slides/slide4.xml").bytes, "Speed Video 2 \u2013 part5-3"));
  }
}

TEST(PresenterWords, RunFileMistakesAreNamed)
{
  const std::string dir = testing_support::freshDirectory("words-bad");
  // Called for the data files it writes, so that the mistake in bad.toml is what stops the
  // recording and not missing data.
  wordyRun(dir);
  const struct {
    std::string text, message;
  } rows[] = {
    {"[presentation]\nslides = { part9-9 = \"x\" }\n", "presentation.slides.part9-9: no movie of that name"},
    {"[presentation]\nslides = \"x\"\n", "presentation.slides: expected a table"},
    {"[presentation]\ntitle = \"" + std::string(201, 'x') + "\"\n", "presentation.title: 201 characters"},
    {"[speed]\nunit = \"" + std::string(33, 'u') + "\"\n", "speed.unit: 33 characters"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    // Built on smallRun without the words above: a second [presentation] or [speed] header would
    // be a TOML error of its own and hide the one expected. Opening the file again empties it, so
    // each row stands alone.
    std::ofstream(dir + "/bad.toml") << smallRun << "\n" << row.text;
    const auto r = testing_support::run({testing_support::ondalumeProgram(), "record", "--data", dir, "--run",
                                         dir + "/bad.toml", "--output", dir, "part5-3"});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, dir + "/bad.toml:")) << r.output;
    EXPECT_TRUE(contains(r.output, row.message)) << r.output;
    EXPECT_FALSE(fs::exists(dir + "/part5-3.mpg"));
  }
}

TEST(PresenterWords, HelpTellsWhatEachMovieShowsOnce)
{
  const auto r = testing_support::run({testing_support::ondalumeProgram(), "--help"});
  EXPECT_EQ(r.status, 0);
  for (const MovieOfSequence& m : doAllMovies())
    EXPECT_TRUE(contains(r.output, m.movie->description)) << m.movie->name;
  const std::string once = "a page to present from";
  const size_t first = r.output.find(once);
  // Must stop the test here: npos + 1 wraps to 0, so the next search would start over, find
  // nothing and pass.
  ASSERT_NE(first, std::string::npos) << r.output;
  EXPECT_EQ(r.output.find(once, first + 1), std::string::npos) << "said twice";
}

TEST(PresenterWords, TheSpeedLegendCarriesTheRunsUnit)
{
  const std::string dir = testing_support::freshDirectory("words-unit");
  const std::string run = wordyRun(dir);
  // The legend is read from a scene built in this process, so nothing has to be recorded.
  const ScenePtr withUnit = buildScene(checkRun(loadRun(dir, run)));
  EXPECT_STREQ(withUnit->speedBar->GetTitle(), "Speed Magnitude (m/s, log scale)");
  const ScenePtr without = buildScene(testing_support::demoDataDir());
  EXPECT_STREQ(without->speedBar->GetTitle(), "Speed Magnitude (log scale)");
}

TEST(PresenterWords, OutputIsMadeWhenItsParentIsThere)
{
  const std::string dir = testing_support::freshDirectory("words-output");
  // Only the parent directory exists at this point; "talk" is left for the program to make.
  const auto made = testing_support::run({testing_support::ondalumeProgram(), "record", "--data",
                                          testing_support::demoDataDir(), "--output", dir + "/talk", "part5-3"});
  EXPECT_EQ(made.status, 0) << made.output;
  EXPECT_TRUE(contains(made.output, "made the output directory " + dir + "/talk\n")) << made.output;
  EXPECT_TRUE(fs::exists(dir + "/talk/part5-3.mpg"));
  EXPECT_EQ(made.output.find("\nondalume"), std::string::npos);
}

} // namespace
