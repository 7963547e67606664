// The slide deck writer with made-up movies: the package's structure and
// relationships, the deck as LibreOffice Impress shows it, the movie's
// place on the slide, escaping, and the deck's atomic write.
#include "DeckCheck.h"
#include "PresentationPage.h"
#include "SlideDeck.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {
// A short movie of one of ffmpeg's test pictures, as a browser and
// PowerPoint play it.
void makeMovie(const std::string& path, const std::string& source, int frames)
{
  const RunResult r = run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source + "=size=384x312:rate=25",
                           "-frames:v", std::to_string(frames), "-c:v", "libx264", "-pix_fmt", "yuv420p", "-movflags",
                           "+faststart", path});
  ASSERT_EQ(r.status, 0) << r.output;
}
}

// Three movies with different pictures under names of "Do all", one not
// of it: the deck holds the three in order, with their posters.
TEST(SlideDeck, HoldsEachMovieOnceWithItsPosterAndLibreOfficeShowsThem)
{
  const std::string dir = freshDirectory("deck-fixture");
  makeMovie(dir + "/part0-1.mp4", "testsrc", 10);
  makeMovie(dir + "/part2-1.mp4", "smptebars", 10);
  makeMovie(dir + "/part8-4.mp4", "rgbtestsrc", 10);
  makeMovie(dir + "/part1-1.mp4", "testsrc", 10); // not played by "Do all"
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());
  const std::string deck = dir + "/../deck-fixture.pptx";
  writePresentationDeck(dir, parseMovieFormat("mp4"), deck, MovieCounts());

  std::vector<std::string> movies, posters;
  for (const char* name : {"part0-1", "part2-1", "part8-4"}) {
    movies.push_back(dir + "/" + name + ".mp4");
    posters.push_back(dir + "/" + name + ".png");
  }
  deck_check::expectWellMadeDeck(deck, movies, posters,
                                 {"Prev. Video \u2013 part0-1", "Basin Video \u2013 part2-1", "Zoom+time V. \u2013 part8-4"});
  deck_check::expectOfficeShowsPosters(deck, posters, "deck-fixture");
}

// Movies of several megabytes come out whole, byte for byte.
TEST(SlideDeck, ALargeMovieIsStoredWhole)
{
  const std::string dir = freshDirectory("deck-large");
  makeMovie(dir + "/part0-1.mp4", "testsrc", 1);
  writePresentationPage(dir, parseMovieFormat("mp4"), MovieCounts());
  std::string large(5 << 20, '\0');
  for (size_t i = 0; i < large.size(); ++i)
    large[i] = char((i * 2654435761u) >> 13);
  std::ofstream(dir + "/large.mp4", std::ios::binary) << large;
  Deck deck{"T", "", {{"A - large", dir + "/large.mp4", dir + "/part0-1.png", 384, 312, 120, ""}}};
  writeSlideDeck(dir + "/deck.pptx", deck);
  deck_check::expectWellMadeDeck(dir + "/deck.pptx", {dir + "/large.mp4"}, {dir + "/part0-1.png"}, {"A - large"});
}

TEST(SlideDeck, TheMovieFillsTheSpaceUnderTheTitleInItsProportions)
{
  const struct {
    int width, height;
  } cases[] = {{768, 624}, {1920, 1080}, {640, 480}, {1000, 100}};
  for (const auto& c : cases) {
    const SlideRect r = movieRect(c.width, c.height);
    EXPECT_NEAR(double(r.cx) / double(r.cy), double(c.width) / c.height, 0.01) << c.width << "x" << c.height;
    EXPECT_GT(r.y, 700000) << "below the title";
    EXPECT_LE(r.y + r.cy, slideHeightEmu);
    EXPECT_GE(r.x, 0);
    EXPECT_NEAR(double(r.x), double(slideWidthEmu - r.x - r.cx), 2.0) << "centred";
    // One side reaches the edge of the space: nothing larger would fit.
    EXPECT_TRUE(r.cx >= slideWidthEmu - 2 * 457200 - 2 || r.y + r.cy >= slideHeightEmu - 457200 / 2 - 2)
      << c.width << "x" << c.height;
  }
}

TEST(SlideDeck, EscapesText)
{
  const std::pair<std::string, std::string> cases[] = {
    {"Zoom+time V.", "Zoom+time V."},
    {"a<b>c", "a&lt;b&gt;c"},
    {"Tom & \"Jerry\" 's", "Tom &amp; &quot;Jerry&quot; &apos;s"},
    {"&amp;", "&amp;amp;"},
    {std::string("bell\a"), "bell "}, // not allowed in XML at all
  };
  for (const auto& [text, escaped] : cases)
    EXPECT_EQ(xmlEscape(text), escaped) << text;
  DeckMovie movie{"<b>\"A & B\"</b>", "x/<m>.mp4", "x.png", 768, 624, 1200, ""};
  for (const std::string& xml : {movieSlideXml(movie), titleSlideXml("R&D <talk>", "\"x\""), coreXml("R&D", "2024")})
    EXPECT_TRUE(deck_check::parseXml(xml)) << xml;
  EXPECT_NE(movieSlideXml(movie).find("<a:t>&lt;b&gt;&quot;A &amp; B&quot;&lt;/b&gt;</a:t>"), std::string::npos);
}

TEST(SlideDeck, AFailedWriteNamesTheDeckAndLeavesNothing)
{
  const std::string base = freshDirectory("deck-unwritable");
  makeMovie(base + "/part0-1.mp4", "testsrc", 3);
  writePresentationPage(base, parseMovieFormat("mp4"), MovieCounts());
  fs::create_directories(base + "/taken.pptx/inside");
  const struct {
    std::string deck, reason;
  } cases[] = {
    {base + "/missing/deck.pptx", std::make_error_code(std::errc::no_such_file_or_directory).message()},
    // The deck's name is taken by a directory: the rename fails.
    {base + "/taken.pptx", std::make_error_code(std::errc::is_a_directory).message()},
  };
  for (const auto& c : cases) {
    try {
      writePresentationDeck(base, parseMovieFormat("mp4"), c.deck, MovieCounts());
      ADD_FAILURE() << "no error for " << c.deck;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("cannot write " + c.deck + ": " + c.reason), std::string::npos) << e.what();
    }
  }
  // A movie that goes missing while the deck is made: the deck is not
  // written, and no temporary is left.
  Deck deck{"T", "", {{"A - part0-1", base + "/gone.mp4", base + "/part0-1.png", 384, 312, 120, ""}}};
  EXPECT_THROW(writeSlideDeck(base + "/deck.pptx", deck), std::runtime_error);
  EXPECT_EQ(filesIn(base), (std::vector<std::string>{"index.html", "part0-1.mp4", "part0-1.png", "taken.pptx"}));
  EXPECT_TRUE(partialFilesIn(base).empty());
}
