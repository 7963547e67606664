// The presentation as one web page: index.html in the output directory plays
// the movies there in "Do all" order, with a row of posters (each movie's
// first frame as PNG) to jump to one. It is made to present from: nothing
// plays before the first key or click, a movie holds its last picture at
// its end (or goes on to the next one), and it has full screen, pause and
// replay, all on keys that "?" lists. Everything the page needs is inline,
// so it opens from a disk or stick with no network.
#pragma once

#include "MovieFormat.h"
#include "Sequences.h"

#include <map>
#include <string>
#include <vector>

// The title of the page and of the slide deck.
extern const char* const presentationTitle;

struct PresentationEntry {
  std::string movie;       // file name in the output directory, "part0-1.mp4"
  std::string poster;      // "part0-1.png"
  std::string caption;     // the panel's button caption, or the run's own slide title
  int frames = 0;
  std::string description; // what the movie shows
};

// The presenter's words: the talk's title, and slide titles of their own
// by movie ("part4-2"), which replace the button's caption.
struct PresentationWords {
  std::string title = presentationTitle;
  std::map<std::string, std::string> slideTitles;
};

struct RunDescription;

// The presenter's words of a run: the title given (--title), else the
// run's, and the run's slide titles.
PresentationWords wordsOf(const RunDescription& run, const std::string& title = "");

// The "Do all" movies of that format present in the directory, in order,
// then the others presented when recorded (presentedMovies), with their
// frames in the run they were recorded from.
std::vector<PresentationEntry> presentationEntries(const std::string& outputDir, const MovieFormat& format,
                                                   const MovieCounts& counts, const PresentationWords& words = {});

// The page for those entries under that title: page/page.html with its
// style and script inline, and the entries filled in.
std::string presentationHtml(const std::vector<PresentationEntry>& entries,
                             const std::string& title = presentationTitle);

// Text made safe for HTML content and quoted attributes.
std::string htmlEscape(const std::string& text);

// Writes the movie's first frame as a PNG picture; false when the movie
// cannot be decoded.
bool writeFirstFramePng(const std::string& moviePath, const std::string& pngPath);

// The page's file name in the output directory.
inline const char* const presentationPageName = "index.html";

// Posters of the movies present, then index.html (written under a
// temporary name and renamed, so a reader never sees half a page). Throws
// std::runtime_error naming the file that could not be written.
void writePresentationPage(const std::string& outputDir, const MovieFormat& format, const MovieCounts& counts,
                           const PresentationWords& words = {});
