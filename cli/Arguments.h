// What the command line was given, as the options table fills it, and
// what every command makes of it: the data directory, the settings of a
// recording, the colour map in place of the run's.
#pragma once

#include "DataSet.h"
#include "RecordSettings.h"

#include <string>
#include <vector>

namespace CLI {
class Option;
}

// The value of an option that more than one command takes (--format
// before the command and after it): given when the parser counted it on
// any of them, so that an empty --format '' is an error rather than the
// default.
struct GivenOption {
  std::string value;
  std::vector<const CLI::Option*> declared; // where the options table put it
  bool given() const;
};

// The words after the program name, as the options table fills them; the
// command resolves them into settings and a request.
struct Arguments {
  std::string data, output;
  std::string run; // --run: the run file
  std::string story; // --story: the shots recorded in place of the presentation's movies
  std::vector<std::string> words; // sequences or movies
  std::string jobs; // --jobs; empty: as many as the machine allows (WorkerChoice.h)
  std::string batch;
  std::string picture;
  std::string mapName; // map: what to draw ("peak")
  GivenOption format;
  GivenOption deck;  // the PowerPoint deck to write, if any
  std::string title; // --title: the talk's title on the page and the deck
  GivenOption size;
  bool resume = false;
  GivenOption colours; // --colors: the colour map in place of the run's
};

// The data directory of --data, which the parser has checked is one, or
// the build's default.
std::string dataDirectoryOf(const std::string& dir);

// The settings the command line gives: the data directory and run file,
// the format and the frame size (checked against the format when one is
// known, or when checkSizeForFormat asks for the default format).
RecordSettings settingsOf(const Arguments& args, bool checkSizeForFormat);

// --colors in place of the run's colour map: an unknown name is a usage
// error, a map the run's speed unit cannot use an input error.
void checkColoursOption(const Arguments& args);
void applyColoursOption(const Arguments& args, DataSet& set);
