// The presentation as a PowerPoint deck (Office Open XML, 16:9): a title
// slide, then one slide per movie in "Do all" order with the movie embedded,
// its poster shown until it plays, and the movie starting by itself when
// the slide is shown. Conference rooms have PowerPoint or a PDF viewer and
// nothing else; the deck carries its movies inside, each stored once.
//
// The parts that are the same in every deck (theme, master, layouts and
// some relationships) are the XML files in deck/, built into the library;
// the parts made here are those that depend on the movies.
#pragma once

#include "MovieFormat.h"
#include "PresentationPage.h"
#include "Sequences.h"

#include <string>
#include <vector>

struct DeckMovie {
  std::string title;      // the slide's title: "Prev. Video - part0-1"
  std::string moviePath;  // the MP4 file embedded
  std::string posterPath; // its first frame as PNG
  int width = 0, height = 0; // picture size, for the shape's proportions
  int durationMs = 0;
  std::string description; // under the title: what the movie shows
};

struct Deck {
  std::string title;    // the title slide's
  std::string subtitle; // under it; may be empty
  std::vector<DeckMovie> movies;
};

// Where a shape sits on the slide, in EMU (914400 to the inch).
struct SlideRect {
  long long x = 0, y = 0, cx = 0, cy = 0;
};

// 16:9, 13.333 x 7.5 inches.
constexpr long long slideWidthEmu = 12192000;
constexpr long long slideHeightEmu = 6858000;

// The movie's shape: as large as fits under the title, centred, with the
// picture's proportions.
SlideRect movieRect(int width, int height);

// Text made safe for XML content and quoted attributes.
std::string xmlEscape(const std::string& text);

// Parts of the package that depend on what the deck holds.
std::string coreXml(const std::string& title, const std::string& createdUtc);
std::string titleSlideXml(const std::string& title, const std::string& subtitle);
// The slide of one movie: its media is ppt/media/mediaK.mp4, its poster
// ppt/media/imageK.png, K its place among the movies (from 1).
std::string movieSlideXml(const DeckMovie& movie);

// Writes the deck under a temporary name and renames it when whole. Throws
// std::runtime_error naming the file that could not be written or read.
void writeSlideDeck(const std::string& deckPath, const Deck& deck);

// The deck of the "Do all" movies of that format in the directory, with
// the page's posters (made where missing); a movie that cannot be decoded
// has no poster and is left out, since it would not play either.
void writePresentationDeck(const std::string& outputDir, const MovieFormat& format, const std::string& deckPath,
                           const MovieCounts& counts, const PresentationWords& words = {});
