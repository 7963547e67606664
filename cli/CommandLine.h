// The ondalume program's command line: the desktop control panel, or the
// headless commands "ondalume record", "ondalume snapshot" and
// "ondalume check".
#pragma once

#include "RecordSettings.h"

#include <functional>
#include <string>

// The command line tells the desktop the data directory (--data or the
// build's default), the run file (--run; empty: the data directory's
// run.toml or the defaults), and the movie format and frame size when
// --format and --size name them (RecordSettings). Starts the desktop shell with the arguments that are not ondalume's own
// (Qt's options, a file to open); returns its exit status.
using DesktopStart = std::function<int(int argc, char** argv, const RecordSettings& settings)>;

// Parses argv once, then runs the command it names, or the desktop when it
// names none. Returns the exit status: 0, 1 for bad input or a failed
// recording, 2 for a usage error.
int runOndalume(int argc, char** argv, const DesktopStart& desktop);

// Text of --version.
const char* versionText();
