// Where a recording writes, checked before anything is recorded or drawn:
// the output directory, and a file the user names for the program to write
// beside its movies (the deck) or instead of them (the snapshot's picture),
// where what is there under that name must be ours to replace.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

// An output (a movie directory, the deck, a picture) that cannot be
// written there.
class OutputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// --output names a directory that is not there but whose parent is: it is
// made, and a line says so. Anything else is left to checkOutputDirectory.
void makeOutputDirectory(const std::string& dir);

// The output directory exists and takes files, and its manifest, if there
// is one, is a file: OutputError otherwise.
void checkOutputDirectory(const std::string& dir);

// OutputError naming the first of outputs (the movies, posters, page and
// manifest a recording may write) that is one of inputs however either is
// spelled: "./", "..", a symbolic or hard link, a relative path; the
// message ends with what to do (remedy).
void checkNoOutputIsAnInput(const std::vector<std::string>& outputs, const std::vector<std::string>& inputs,
                            const std::string& remedy = "give another --output");

// What is written, for the messages ("the deck"), the extension its name
// must have (".pptx"; empty: any) and the option that names it.
struct OutputTarget {
  std::string what;
  std::string extension;
  std::string option;
};

// Checks the path and returns where to write: the path itself, or, when it
// is a symbolic link, the file it points to (the link is followed, never
// replaced). Refused: an empty name or another extension (UsageError); a
// directory, device, fifo or socket, a link loop, a folder that does not
// exist or cannot be written in (a temporary file is made there and removed
// to tell), and any of the paths in taken, the run's inputs and the
// recording's other outputs, however either is spelt (OutputError).
std::string checkOutputTarget(const std::string& path, const OutputTarget& target,
                              const std::vector<std::string>& taken);
