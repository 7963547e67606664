// Nothing is written where it must not be: a deck's name that is not a
// deck's, or names a file the recording reads or writes, a directory, a
// device, a fifo, a place that cannot be written, is refused before
// anything is recorded and leaves every file as it was; a link is written
// where it points. --resume tells movies apart by their content, and a
// recording clears what a killed one left unfinished.
#include "ChildProcess.h"
#include "DemoData.h"
#include "PausedProcess.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::bytesOf;
using testing_support::contains;
using testing_support::filesIn;
using testing_support::snapshotOf;

namespace {

std::vector<std::string> recordArgs(const std::string& out, const std::vector<std::string>& extra)
{
  std::vector<std::string> argv{testing_support::ondalumeProgram(), "record", "--data",
                                testing_support::demoDataDir(), "--output", out};
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

TEST(OutputSafety, DeckTargetsAreCheckedBeforeAnythingIsRecorded)
{
  const std::string dir = testing_support::freshDirectory("safety-deck");
  const std::string out = dir + "/out";
  fs::create_directories(out);
  // A presentation recorded earlier, with its page and manifest.
  const auto earlier = testing_support::run(recordArgs(out, {"--format", "mp4", "part5-3"}));
  ASSERT_EQ(earlier.status, 0) << earlier.output;
  std::ofstream(dir + "/run.toml") << smallRun;
  fs::create_symlink(out + "/part5-3.mp4", dir + "/movie.pptx");
  fs::create_symlink(out + "/index.html", dir + "/page.pptx");
  fs::create_symlink(testing_support::demoDataDir() + "/ca_border_flipped.vtk", dir + "/border.pptx");
  fs::create_symlink("loop-b.pptx", dir + "/loop-a.pptx");
  fs::create_symlink("loop-a.pptx", dir + "/loop-b.pptx");
  fs::create_directory(dir + "/folder.pptx");
  ASSERT_EQ(::mkfifo((dir + "/fifo.pptx").c_str(), 0644), 0);
  const bool device = ::mknod((dir + "/null.pptx").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

  const struct {
    std::string deck;
    int status;
    std::string message;
  } rows[] = {
    {"", 2, "--deck needs a file name"},
    {dir + "/run.toml", 2, "give a name ending in .pptx"},
    {out + "/part5-3.mp4", 2, "give a name ending in .pptx"},
    {out + "/index.html", 2, "give a name ending in .pptx"},
    {out + "/.ondalume-manifest", 2, "give a name ending in .pptx"},
    {dir + "/movie.pptx", 1, "which this recording reads or writes"},
    {dir + "/page.pptx", 1, "which this recording reads or writes"},
    {dir + "/border.pptx", 1, "which this recording reads or writes"},
    {dir + "/loop-a.pptx", 1, "Too many levels of symbolic links"},
    {dir + "/folder.pptx", 1, "Is a directory"},
    {dir + "/fifo.pptx", 1, "not a regular file"},
    {device ? dir + "/null.pptx" : "", device ? 1 : 2, device ? "not a regular file" : "needs a file name"},
    {dir + "/nope/talk.pptx", 1, dir + "/nope does not exist"},
    {"/proc/talk.pptx", 1, "cannot write the deck"},
  };
  const auto before = snapshotOf(dir);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.deck);
    const auto r = testing_support::run(recordArgs(out, {"--format", "mp4", "--deck", row.deck, "part5-1"}));
    EXPECT_EQ(r.status, row.status) << r.output;
    EXPECT_TRUE(contains(r.output, row.message)) << r.output;
    EXPECT_FALSE(fs::exists(out + "/part5-1.mp4")) << "recorded before the deck was refused";
    EXPECT_TRUE(snapshotOf(dir) == before) << "a file was changed";
  }

  // A link is followed: the deck is written where it points, the link kept.
  fs::create_symlink("decks/talk.pptx", dir + "/talk.pptx");
  fs::create_directory(dir + "/decks");
  const auto linked = testing_support::run(recordArgs(out, {"--format", "mp4", "--deck", dir + "/talk.pptx", "part5-3"}));
  EXPECT_EQ(linked.status, 0) << linked.output;
  EXPECT_TRUE(fs::is_symlink(dir + "/talk.pptx"));
  EXPECT_GT(fs::file_size(dir + "/decks/talk.pptx"), 1000u);
}

// A small data set in dir whose run file names its files as replaced
// (e.g. mesh.bin by part5-3.mpg); returns the run file.
std::string smallDataSet(const std::string& dir, const std::map<std::string, std::string>& names = {})
{
  fs::create_directories(dir);
  std::string text = smallRun;
  for (const auto& [from, to] : names)
    text.replace(text.find(from), from.size(), to);
  std::ofstream(dir + "/run.toml") << text;
  demo::writeDataset(loadRun(dir, dir + "/run.toml"));
  return dir + "/run.toml";
}

// Every file the program writes (a movie, a snapshot's or a map's picture,
// the deck) named, however it is spelt, as one of the inputs of the run or
// of another data set of the batch: refused before anything is drawn, the
// file named, and every file left as it was.
TEST(OutputSafety, NothingIsWrittenOverAnInput)
{
  const std::string dir = testing_support::freshDirectory("safety-inputs");
  const std::string data = dir + "/data", out = dir + "/out", other = dir + "/other";
  fs::create_directories(out);
  const std::string refusedMovie = ": cannot be written: that is ";
  const std::string picture = "cannot write the picture: that is ";
  const std::string notPng = "give a name ending in .png";
  using Words = std::vector<std::string>;
  const struct {
    const char* name;
    std::function<Words()> args; // makes the files, returns the command line
    int status;
    Words message; // each part is in the output
  } rows[] = {
    {"a movie over the mesh, the output directory the data directory",
     [&] {
       smallDataSet(data, {{"mesh.bin", "part5-3.mpg"}});
       return Words{"record", "--data", data, "--output", data, "part5-3"};
     },
     1, {data + "/part5-3.mpg" + refusedMovie, "part5-3.mpg, which this recording reads"}},
    {"a movie over a step",
     [&] {
       smallDataSet(data, {{"speed_{step:03}.bin", "part{step}-3.mpg"}});
       return Words{"record", "--data", data, "--output", data, "part0-1"};
     },
     1, {data + "/part5-3.mpg" + refusedMovie, "part5-3.mpg, which this recording reads"}},
    {"a poster over the border through a link",
     [&] {
       smallDataSet(data);
       fs::create_symlink(data + "/border.vtk", out + "/part5-3.png");
       return Words{"record", "--data", data, "--output", out, "part5-3"};
     },
     1, {out + "/part5-3.png" + refusedMovie, "border.vtk, which this recording reads"}},
    {"a movie over the run file by a hard link",
     [&] {
       smallDataSet(data);
       fs::create_hard_link(data + "/run.toml", out + "/part5-3.mpg");
       return Words{"record", "--data", data, "--output", out, "part5-3"};
     },
     1, {out + "/part5-3.mpg" + refusedMovie, "run.toml, which this recording reads"}},
    {"the page over the mesh, the output directory spelt another way",
     [&] {
       smallDataSet(data, {{"mesh.bin", "index.html"}});
       return Words{"record", "--data", data, "--output", out + "/.././data/.", "part5-3"};
     },
     1, {out + "/.././data/./index.html" + refusedMovie, "index.html, which this recording reads"}},
    {"a movie over a file of another data set of the batch",
     [&] {
       smallDataSet(data, {{"mesh.bin", "part5-3.mpg"}});
       smallDataSet(other);
       std::ofstream(dir + "/batch.txt") << other << " " << data << " part5-3\n" << data << " " << out << " part5-3\n";
       return Words{"record", "--batch", dir + "/batch.txt"};
     },
     1, {data + "/part5-3.mpg" + refusedMovie, "part5-3.mpg, which this recording reads"}},
    {"a snapshot over the mesh spelt another way",
     [&] {
       smallDataSet(data, {{"mesh.bin", "mesh.png"}});
       return Words{"snapshot", "--data", data, data + "/./mesh.png"};
     },
     1, {data + "/./mesh.png: " + picture, "mesh.png, which this recording reads"}},
    {"a snapshot over a step",
     [&] {
       smallDataSet(data);
       return Words{"snapshot", "--data", data, data + "/speed_010.bin"};
     },
     2, {"snapshot " + data + "/speed_010.bin: the picture is written as a .png file; " + notPng}},
    {"a map over the border through a link",
     [&] {
       smallDataSet(data);
       fs::create_symlink("../data/border.vtk", out + "/peak.png");
       return Words{"map", "peak", "--data", data, out + "/peak.png"};
     },
     1, {out + "/peak.png: " + picture, "border.vtk, which this recording reads"}},
    {"a map over another run's mesh",
     [&] {
       smallDataSet(data);
       smallDataSet(other);
       return Words{"map", "peak", "--data", data, other + "/mesh.bin"};
     },
     2, {"map " + other + "/mesh.bin: the picture is written as a .png file; " + notPng}},
    {"the deck over a step by a hard link",
     [&] {
       smallDataSet(data);
       fs::create_hard_link(data + "/speed_010.bin", out + "/talk.pptx");
       return Words{"record", "--data", data, "--output", out, "--format", "mp4", "--deck", out + "/talk.pptx",
                    "part5-3"};
     },
     1, {out + "/talk.pptx: cannot write the deck: that is ", "speed_010.bin, which this recording reads"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const std::string& place : {data, other})
      fs::remove_all(place);
    fs::remove_all(out);
    fs::create_directories(out);
    Words argv = row.args();
    argv.insert(argv.begin(), testing_support::ondalumeProgram());
    const auto before = snapshotOf(dir);
    const auto r = testing_support::run(argv);
    EXPECT_EQ(r.status, row.status) << r.output;
    for (const std::string& part : row.message)
      EXPECT_TRUE(contains(r.output, part)) << "expected: " << part << "\ngot: " << r.output;
    EXPECT_TRUE(snapshotOf(dir) == before) << "a file was changed or added: " << r.output;
  }
}

// One cell of the table below: the program's command line, run in root,
// and what it must say of the file it is asked to write over an input.
struct OverInput {
  std::string label;
  std::string root;
  std::vector<std::string> argv;
  std::string file;     // the written file as the command line spells it
  std::string because;  // what the refusal says of it
};

// The cells, run a few at a time: each refusal comes before anything is
// drawn, so a cell takes the time the program needs to start.
void checkRefusals(const std::vector<OverInput>& cells)
{
  const size_t together = 8;
  for (size_t first = 0; first < cells.size(); first += together) {
    const size_t end = std::min(cells.size(), first + together);
    std::vector<std::map<std::string, std::string>> before;
    std::vector<ChildProcess> children;
    for (size_t i = first; i < end; ++i) {
      before.push_back(snapshotOf(cells[i].root));
      ChildOptions options;
      options.argv = cells[i].argv;
      options.workingDirectory = cells[i].root;
      options.captureOutput = true;
      children.emplace_back(options);
    }
    for (size_t i = first; i < end; ++i) {
      const OverInput& cell = cells[i];
      SCOPED_TRACE(cell.label);
      const RunResult r = children[i - first].wait(120s);
      EXPECT_EQ(r.status, 1) << r.output;
      EXPECT_TRUE(contains(r.output, cell.file + ": ")) << "the file is not named: " << cell.file << "\n" << r.output;
      EXPECT_TRUE(contains(r.output, cell.because)) << "expected: " << cell.because << "\ngot: " << r.output;
      EXPECT_TRUE(snapshotOf(cell.root) == before[i - first]) << "a file was changed or added: " << r.output;
    }
  }
}

// Every file the program writes (a movie, a poster, the page, the manifest,
// a snapshot's or a map's picture, the deck) x every input it may meet
// (the mesh, a step, the border, the run file, a file of another data set
// of the batch, recorded or set aside) x every way of spelling the one as
// the other: the file named, exit 1 before anything is drawn, and every
// file left as it was.
TEST(OutputSafety, NoWrittenFileIsAnInputHoweverItIsSpelt)
{
  using Words = std::vector<std::string>;
  const std::string base = testing_support::freshDirectory("safety-table");
  enum class Writes { IntoOutput, Snapshot, Map, Deck };
  const struct {
    const char* what;
    std::string name; // of the file written
    Writes writes;
    Words format;
  } writers[] = {
    {"a movie", "part5-3.mpg", Writes::IntoOutput, {}},
    {"a poster", "part5-3.png", Writes::IntoOutput, {"--format", "mp4"}},
    {"the page", "index.html", Writes::IntoOutput, {"--format", "mp4"}},
    {"the manifest", ".ondalume-manifest", Writes::IntoOutput, {}},
    {"a snapshot", "start.png", Writes::Snapshot, {}},
    {"a map", "peak.png", Writes::Map, {}},
    {"the deck", "talk.pptx", Writes::Deck, {}},
  };
  // Each makes the data under root with the input named name, in the
  // folder it tells, and returns how the data is given ({} for a batch).
  const struct {
    const char* what;
    const char* folder;
    std::function<Words(const std::string& root, const std::string& name)> make;
  } inputs[] = {
    {"the mesh", "data",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data", {{"mesh.bin", name}});
       return Words{"--data", root + "/data"};
     }},
    {"a step", "data",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data", {{"\"speed_{step:03}.bin\"", "[\"" + name +
                                      "\", \"speed_010.bin\", \"speed_015.bin\", \"speed_020.bin\", "
                                      "\"speed_025.bin\", \"speed_030.bin\"]"}});
       return Words{"--data", root + "/data"};
     }},
    {"the border", "data",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data", {{"border.vtk", name}});
       return Words{"--data", root + "/data"};
     }},
    {"the run file", "data",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data");
       fs::rename(root + "/data/run.toml", root + "/data/" + name);
       return Words{"--data", root + "/data", "--run", root + "/data/" + name};
     }},
    {"another data set's mesh", "other",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data");
       smallDataSet(root + "/other", {{"mesh.bin", name}});
       return Words{};
     }},
    {"the mesh of a data set set aside", "other",
     [](const std::string& root, const std::string& name) {
       smallDataSet(root + "/data");
       smallDataSet(root + "/other", {{"mesh.bin", name}});
       fs::remove(root + "/other/speed_030.bin");
       return Words{};
     }},
  };
  // Each returns the directory, spelt its way, where the input in folder
  // is met as name (making the link it needs); relative spellings are
  // from root.
  using Spell = std::function<std::string(const std::string& root, const std::string& folder, const std::string& name)>;
  const struct {
    const char* what;
    Spell dir;
  } spellings[] = {
    {"as named", [](const std::string& root, const std::string& folder, auto&) { return root + "/" + folder; }},
    {"with ./", [](const std::string& root, const std::string& folder, auto&) { return root + "/" + folder + "/."; }},
    {"with ..", [](const std::string& root, const std::string& folder, auto&) { return root + "/out/../" + folder; }},
    {"relative", [](auto&, const std::string& folder, auto&) { return "./" + folder; }},
    {"through a symbolic link",
     [](const std::string& root, const std::string& folder, const std::string& name) {
       fs::create_symlink("../" + folder + "/" + name, root + "/out/" + name);
       return root + "/out";
     }},
    {"through a hard link",
     [](const std::string& root, const std::string& folder, const std::string& name) {
       fs::create_hard_link(root + "/" + folder + "/" + name, root + "/out/" + name);
       return root + "/out";
     }},
    {"in a linked directory",
     [](const std::string& root, const std::string& folder, auto&) {
       fs::create_directory_symlink(folder, root + "/alias");
       return root + "/alias";
     }},
  };

  std::vector<OverInput> cells;
  for (const auto& writer : writers)
    for (const auto& input : inputs)
      for (const auto& spelling : spellings) {
        const bool batch = std::string(input.folder) == "other";
        if (batch && writer.writes != Writes::IntoOutput)
          continue; // a batch records movies into directories only
        // A manifest that is a link is not a file: refused as such, never
        // followed; in a batch that line is set aside and the others are
        // recorded.
        const bool linkedManifest =
          writer.name == ".ondalume-manifest" && std::string(spelling.what) == "through a symbolic link";
        if (batch && linkedManifest)
          continue;
        OverInput cell;
        cell.label = std::string(writer.what) + " over " + input.what + ", " + spelling.what;
        cell.root = base + "/" + std::to_string(cells.size());
        for (const char* folder : {"out", "movies", "batch-out"})
          fs::create_directories(cell.root + "/" + folder);
        const Words given = input.make(cell.root, writer.name);
        const std::string dir = spelling.dir(cell.root, input.folder, writer.name);
        cell.file = (fs::path(dir) / writer.name).string();
        cell.because = linkedManifest ? "not a file" : writer.name + ", which this recording reads";
        Words& argv = cell.argv;
        argv = {testing_support::ondalumeProgram()};
        const auto add = [&argv](const Words& words) { argv.insert(argv.end(), words.begin(), words.end()); };
        switch (writer.writes) {
        case Writes::IntoOutput:
          if (batch) {
            // The other data set is recorded too, into a directory of its own.
            std::ofstream(cell.root + "/batch.txt") << cell.root << "/other " << cell.root << "/batch-out part5-3\n"
                                                    << cell.root << "/data " << dir << " part5-3\n";
            add({"record", "--batch", cell.root + "/batch.txt"});
          } else {
            add({"record"});
            add(given);
            add({"--output", dir, "part5-3"});
          }
          add(writer.format);
          break;
        case Writes::Snapshot:
          add({"snapshot"});
          add(given);
          add({cell.file});
          break;
        case Writes::Map:
          add({"map", "peak"});
          add(given);
          add({cell.file});
          break;
        case Writes::Deck:
          add({"record"});
          add(given);
          add({"--output", cell.root + "/movies", "--format", "mp4", "--deck", cell.file, "part5-3"});
          break;
        }
        cells.push_back(cell);
      }
  checkRefusals(cells);

  // No output named as an input: the data directory, spelt any way, takes
  // the movies, the posters, the page and the manifest, its files kept.
  const std::string root = base + "/kept";
  smallDataSet(root + "/data");
  const auto data = snapshotOf(root + "/data");
  ChildOptions options;
  options.argv = {testing_support::ondalumeProgram(), "record", "--data", root + "/data", "--output", "./data/.",
                  "--format", "mp4", "part5-3"};
  options.workingDirectory = root;
  options.captureOutput = true;
  const RunResult kept = ChildProcess(options).wait(120s);
  EXPECT_EQ(kept.status, 0) << kept.output;
  for (const char* name : {"part5-3.mp4", "part5-3.png", "index.html", ".ondalume-manifest"})
    EXPECT_TRUE(fs::is_regular_file(root + "/data/" + name)) << name;
  auto after = snapshotOf(root + "/data");
  for (const char* name : {"part5-3.mp4", "part5-3.png", "index.html", ".ondalume-manifest"})
    after.erase(name);
  EXPECT_TRUE(after == data) << "an input was changed";
  if (!HasFailure())
    fs::remove_all(base);
}

TEST(OutputSafety, ResumeTellsMoviesOfOneSizeApartByTheirContent)
{
  const std::string dir = testing_support::freshDirectory("safety-resume");
  std::ofstream(dir + "/run.toml") << smallRun;
  demo::writeDataset(loadRun(dir, dir + "/run.toml"));
  const std::string out = dir + "/out";
  fs::create_directories(out);
  const std::vector<std::string> argv{testing_support::ondalumeProgram(), "record", "--data", dir, "--output", out,
                                      "part3-1", "part3-2"};
  const auto first = testing_support::run(argv);
  ASSERT_EQ(first.status, 0) << first.output;
  const std::string a = bytesOf(out + "/part3-1.mpg"), b = bytesOf(out + "/part3-2.mpg");
  ASSERT_NE(a, b);
  // Each replaced by the other, cut or padded to its own size (two movies
  // of a run are often of one size), with a fresh time.
  std::string aInB = a, bInA = b;
  aInB.resize(b.size(), '\0');
  bInA.resize(a.size(), '\0');
  std::ofstream(out + "/part3-1.mpg", std::ios::binary | std::ios::trunc) << bInA;
  std::ofstream(out + "/part3-2.mpg", std::ios::binary | std::ios::trunc) << aInB;
  ASSERT_EQ(fs::file_size(out + "/part3-1.mpg"), a.size());

  std::vector<std::string> resume = argv;
  resume.push_back("--resume");
  const auto again = testing_support::run(resume);
  EXPECT_EQ(again.status, 0) << again.output;
  EXPECT_FALSE(contains(again.output, "skipped")) << again.output;
  EXPECT_TRUE(bytesOf(out + "/part3-1.mpg") == a);
  EXPECT_TRUE(bytesOf(out + "/part3-2.mpg") == b);
  // Now as written: both skipped.
  const auto third = testing_support::run(resume);
  EXPECT_TRUE(contains(third.output, "skipped, already recorded: part3-1.mpg, part3-2.mpg")) << third.output;
}

TEST(OutputSafety, ARecordingClearsWhatAKilledOneLeftUnfinished)
{
  const std::string out = testing_support::freshDirectory("safety-leftovers");
  // Another program's file of that ending is not ours to remove.
  std::ofstream(out + "/notes.partial") << "mine";
  ChildOptions options;
  options.argv = recordArgs(out, {"part2-1"});
  options.environment = {"DISPLAY="};
  options.captureOutput = true;
  options.ownProcessGroup = true; // so that it may be paused
  ChildProcess killed(options);
  // Killed while its temporary movie is there: paused as it is looked at.
  auto paused =
    PausedProcess::when(killed.pid(), [&] { return testing_support::partialFilesIn(out).size() == 2; });
  ASSERT_TRUE(paused) << "the movie's temporary never appeared";
  ::kill(killed.pid(), SIGKILL);
  paused.reset();
  EXPECT_EQ(killed.wait(60s).status, 128 + SIGKILL);

  const auto r = testing_support::run(recordArgs(out, {"part5-3"}));
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "left unfinished by a run that was stopped")) << r.output;
  EXPECT_EQ(testing_support::partialFilesIn(out), std::vector<std::string>{"notes.partial"});
}

TEST(OutputSafety, AManifestThatIsNotAFileIsToldBeforeRecording)
{
  const std::string out = testing_support::freshDirectory("safety-manifest");
  fs::create_directory(out + "/.ondalume-manifest");
  const auto r = testing_support::run(recordArgs(out, {"--resume", "part5-3"}));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, out + "/.ondalume-manifest: not a file")) << r.output;
  EXPECT_FALSE(contains(r.output, "worker")) << r.output;
  EXPECT_FALSE(fs::exists(out + "/part5-3.mpg"));
}

} // namespace
