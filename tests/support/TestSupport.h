// Helpers shared by the tests: the demo data location, running programs,
// reading movies back, and comparing pictures with reviewed baselines.
#pragma once

#include "ChildProcess.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

class vtkRenderWindow;

namespace testing_support {

// The full demo dataset made by the test fixture.
std::string demoDataDir();

// A fresh empty directory under the build tree for one test.
std::string freshDirectory(const std::string& name);

using ::RunResult;
// Runs argv directly (no shell) and waits for it.
RunResult run(const std::vector<std::string>& argv);

// A whole file's bytes ("" when it cannot be read).
std::string bytesOf(const std::string& path);

// Names of the entries of a directory, sorted; the manifest a recording
// keeps beside its movies is left out (the tests of resuming look at it).
std::vector<std::string> filesIn(const std::string& dir);

// Every file below dir (links not followed) by its path there, with its
// bytes, or where a link points, or its kind: equal before and after when
// nothing was changed, added or removed.
std::map<std::string, std::string> snapshotOf(const std::string& dir);

// Whether text holds part.
bool contains(const std::string& text, const std::string& part);

// The text with each (from, to) replaced where from is first found; a from
// not found fails the test.
using TextEdits = std::vector<std::pair<std::string, std::string>>;
std::string edited(std::string text, const TextEdits& edits);

// The entries of a directory that are temporary files (*.partial).
std::vector<std::string> partialFilesIn(const std::string& dir);

// Looks at condition every interval until it holds (true) or limit has
// passed (false): a test waits for what it must see, never for a set time,
// and the limit is there only to end a test whose event never comes.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = std::chrono::seconds(60),
               std::chrono::microseconds interval = std::chrono::milliseconds(5));

// Whether a process has ended: gone, or a zombie not yet waited for (which
// ChildProcess::running() would wait for, freeing its number).
bool processEnded(pid_t pid);

// Path of the ondalume program under test.
std::string ondalumeProgram();

struct MovieInfo {
  std::string container; // ffprobe's names of its demuxer: "mov,mp4,m4a,3gp,3g2,mj2"
  std::string codec;
  int width = 0, height = 0, frames = 0;
};
MovieInfo probeMovie(const std::string& path);

// An RGB picture, rows top-down.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t(y) * width + x) * 3]; }
};

// Every frame of a movie, decoded.
std::vector<Picture> decodeMovie(const std::string& path);
Picture readPng(const std::string& path);
// The render window as last drawn (not drawn again).
Picture grabWindow(vtkRenderWindow* window);
void writePng(const Picture& picture, const std::string& path);

// Peak signal-to-noise ratio in dB (infinity for identical pictures).
double psnr(const Picture& a, const Picture& b);

// Compares with tests/baselines/NAME.png within a tolerance of the PSNR
// kind; a missing baseline is written to the build tree for review and the
// comparison fails. Returns an empty string when the picture matches.
std::string compareWithBaseline(const Picture& picture, const std::string& name, double minimumPsnr = 30);

} // namespace testing_support
