// A file the user names for the program to write beside its movies (the
// deck) or instead of them (the snapshot's picture), checked before
// anything is recorded or drawn: what is there under that name must be
// ours to replace.
#pragma once

#include <string>
#include <vector>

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
// recording's other outputs (OutputError).
std::string checkOutputTarget(const std::string& path, const OutputTarget& target,
                              const std::vector<std::string>& taken);
