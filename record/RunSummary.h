// The last lines of a recording, on standard output: how many movies it
// wrote into each output directory and what else it wrote there, e.g.
// "19 movies in talk; open talk/index.html to present". Whatever a run
// writes beside the movies (the presentation page, ...) adds its line with
// written().
#pragma once

#include <map>
#include <string>
#include <vector>

class RunSummary {
public:
  // A movie written into the output directory (empty: the working one).
  void movieWritten(const std::string& output);
  // Something else written there, as the words that tell of it.
  void written(const std::string& output, const std::string& what);
  // The directory as the summary names it: as given, the working
  // directory by its path.
  static std::string shownDirectory(const std::string& output);
  // One line per output directory, in the order first told.
  std::vector<std::string> lines() const;
  void print() const;

private:
  struct Directory {
    int movies = 0;
    std::vector<std::string> written;
  };
  std::vector<std::string> order;
  std::map<std::string, Directory> directories;
  Directory& of(const std::string& output);
};
