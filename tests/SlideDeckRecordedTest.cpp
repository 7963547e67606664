// A recorded presentation as a deck: `ondalume record --format mp4 --deck`
// writes the movies, their posters, the page and the deck, which holds
// each movie once and which LibreOffice Impress shows slide by slide with
// the posters.
#include "DeckCheck.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace testing_support;

TEST(SlideDeckRecorded, RecordedMp4MoviesMakeADeckThatOfficeShows)
{
  const std::string dir = freshDirectory("deck-recorded");
  const std::string deck = dir + "/../deck-recorded.pptx";
  const RunResult r = run({ondalumeProgram(), "record", "--data", demoDataDir(), "--output", dir, "--format", "mp4",
                           "--deck", deck, "part0-1", "part0-2"});
  ASSERT_EQ(r.status, 0) << r.output;
  const std::vector<std::string> movies = {dir + "/part0-1.mp4", dir + "/part0-2.mp4"};
  const std::vector<std::string> posters = {dir + "/part0-1.png", dir + "/part0-2.png"};
  deck_check::expectWellMadeDeck(deck, movies, posters, {"Prev. Video \u2013 part0-1", "Prev. Video \u2013 part0-2"});
  deck_check::expectOfficeShowsPosters(deck, posters, "deck-recorded");
}
