// The headless command line: usage errors, input errors and what is left
// on disk, driving the real program.
#include "BuiltInRun.h"
#include "ChildProcess.h"
#include "MovieFormat.h"
#include "OndalumeConfig.h"
#include "RunFile.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::run;

using testing_support::contains;

namespace {

// Shared by the tests of the main program; ToolsUsage names its two programs itself. Nothing is
// linked in and called directly: each case starts the executable anew, so no state passes between
// cases except through files on disk.
const std::string program = testing_support::ondalumeProgram();


// Every row holds a complete command line after the program's name, together with the exit status
// and a piece of the text it must print. The rows with status 0 ask for help or the version, those
// with 2 are refused as command lines, and those with 1 are well formed but name a run file that
// cannot be opened.
TEST(CommandLine, UsageErrors)
{
  // The version row joins adjacent string literals, so ONDALUME_VERSION has to be a string literal
  // macro for this table to compile.
  const struct {
    std::vector<std::string> args;
    int status;
    // Looked for anywhere in the output, so a row may hold just the start of a longer message. The
    // text must still match exactly, including repeated spaces and the order of listed names.
    std::string message;
  } cases[] = {
    {{"record", "nosuch"}, 2, "unknown sequence 'nosuch'; valid names are: prev prev2 basin speed depth speed2"},
    {{"record"}, 2, "no sequence named"},
    {{"record", "--frobnicate", "prev"}, 2, "unknown option '--frobnicate'"},
    {{"record", "prev", "--data"}, 2, "--data: 1 required DIR missing"},
    {{"record", "--output"}, 2, "--output: 1 required DIR missing"},
    {{"snapshot"}, 2, "snapshot takes one file name"},
    {{"snapshot", "a.png", "b.png"}, 2, "unexpected argument 'b.png'"},
    {{"--help"}, 0, "ondalume record [OPTIONS] SEQUENCE..."},
    {{"record", "--help"}, 0, "ondalume record [OPTIONS] SEQUENCE..."},
    {{"help"}, 0, "ondalume snapshot [OPTIONS] FILE.png"},
    {{"--version"}, 0, "ondalume " ONDALUME_VERSION "\nVTK 9."},
    {{"record", "prev", "part0-2.mpg"}, 2, "name either sequences or movies, not both"},
    {{"record", "--jobs", "0", "all"}, 2, "--jobs needs a number of workers from 1 to 64"},
    {{"record", "--jobs=x", "all"}, 2, "--jobs needs a number of workers from 1 to 64"},
    {{"record", "--jobs", "2", "prev"}, 2, "--jobs shares out movies: name movies or 'all', not the sequence 'prev'"},
    {{"--help"}, 0, "MOVIE...         record single movies as \"Do all\" makes them"},
    {{"record", "--format", "avi", "prev"}, 2, "--format: unknown movie format 'avi' (expected mpeg2, mp4 or webm)"},
    {{"--format", "mpeg4"}, 2, "--format: unknown movie format 'mpeg4' (expected mpeg2, mp4 or webm)"},
    {{"record", "--help"}, 0, "--format FORMAT"},
    {{"record", "--help"}, 0, "--deck FILE.pptx"},
    {{"record", "--deck", "talk.pptx", "prev"}, 2, "--deck needs --format mp4"},
    {{"record", "--format", "webm", "--deck", "talk.pptx", "all"}, 2, "--deck needs --format mp4"},
    {{"record", "--format", "mp4", "--deck", "talk.pptx", "--batch", "study.txt"}, 2,
     "--deck makes the deck of one output directory; it cannot be given with --batch"},
    {{"--help"}, 0, "ondalume check [--data DIR] [--run FILE]"},
    {{"record", "--help"}, 0, "--run FILE"},
    {{"--help"}, 0, "Frames of each movie for the built-in run:"},
    {{"--help"}, 0, " part3-1 75 part3-2 60"},
    {{"check", "--run", "/nonexistent/ondalume/run.toml"}, 1, "/nonexistent/ondalume/run.toml: cannot open the run file"},
    {{"record", "--run", "/nonexistent/ondalume/run.toml", "all"}, 1, "run.toml: cannot open the run file"},
  };
  for (const auto& c : cases) {
    // The rows leave out the program, which must come first in the argument vector.
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = run(argv);
    // The failure text reads the first argument, so a new row needs at least one.
    EXPECT_EQ(r.status, c.status) << c.args[0] << ": " << r.output;
    EXPECT_TRUE(contains(r.output, c.message)) << r.output;
  }
}

// The help's sequence list is the sequence table itself: every name, button
// and movie file, and the "Do all" order.
TEST(CommandLine, HelpListsTheSequenceTable)
{
  // The expected text is built from the same tables the program is compiled with, so a new
  // sequence needs no change here, while a help text that lags behind the table fails.
  const auto r = run({program, "--help"});
  ASSERT_EQ(r.status, 0) << r.output;
  for (const SequenceInfo& s : allSequences()) {
    // Each name is added with a space before it: movies A and B give " A B". With the button's
    // quotes and colon in front and the newline behind, the check fails on a missing, extra or
    // reordered file.
    std::string files;
    for (const MovieFile& m : s.movies)
      files += " " + m.name;
    // The spaces on both sides keep one name from passing for another: "prev" must not be
    // satisfied by "prev2".
    EXPECT_TRUE(contains(r.output, " " + s.name + " ")) << s.name;
    EXPECT_TRUE(contains(r.output, "\"" + s.button + "\":" + files + "\n")) << s.name << ": " << r.output;
  }
  // Built in the order doAllSequences() returns, so the help must show the order of recording and
  // not just the same set of names.
  std::string doAll;
  for (const SequenceInfo* s : doAllSequences())
    doAll += " " + s->name;
  EXPECT_TRUE(contains(r.output, "\"Do all\":" + doAll + "\n")) << r.output;
}

// --format's help and its error name every format of the table; the help
// gives each one's codec, container and file extension, and the default.
TEST(CommandLine, FormatOptionListsTheFormatTable)
{
  const auto help = run({program, "record", "--help"});
  ASSERT_EQ(help.status, 0) << help.output;
  // A format outside the table is given on purpose, because the refusal is the message that lists
  // the accepted ones.
  const auto wrong = run({program, "record", "--format", "avi", "prev"});
  ASSERT_EQ(wrong.status, 2) << wrong.output;
  const size_t expected = wrong.output.find("(expected ");
  // This has to stop the test: substr throws when its start is npos.
  ASSERT_NE(expected, std::string::npos) << wrong.output;
  // Cutting here drops the echoed wrong word and everything before the list, so a format name
  // printed earlier cannot satisfy the check below.
  const std::string listed = wrong.output.substr(expected);
  for (const MovieFormat& f : movieFormats()) {
    // The closing bracket is left out because the default format's entry goes on with "; the
    // default" after its extension, as the last check expects.
    EXPECT_TRUE(contains(help.output, f.name + " (" + f.codecTitle + ", " + f.container + ", " + f.extension))
      << f.name << ": " << help.output;
    // The first name also has a space before it, the one that ends "(expected ".
    EXPECT_TRUE(contains(listed, " " + f.name)) << f.name << ": " << wrong.output;
  }
  EXPECT_TRUE(contains(help.output, defaultMovieFormat().name + " (" + defaultMovieFormat().codecTitle))
    << help.output;
  // The mark is tied to the default's extension, so it fails if the help marks a format with
  // another extension instead.
  EXPECT_TRUE(contains(help.output, defaultMovieFormat().extension + "; the default)")) << help.output;
}

// The directory given before the command counts as the one given after it,
// in either spelling; the data directory is checked before anything starts.
TEST(CommandLine, DataBeforeTheCommand)
{
  const std::string work = testing_support::freshDirectory("cli-data-first");
  // The two rows differ in command as well as in spelling, so both record and snapshot are shown
  // to take a directory given ahead of them.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data", work + "/nowhere", "record", "prev"},
        std::vector<std::string>{"--data=" + work + "/nowhere", "snapshot", work + "/a.png"}}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = run(argv);
    // Status 1 and not 2: the words were understood, but the place they name is not there.
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, work + "/nowhere: data directory does not exist")) << r.output;
  }
  // Checked after both runs: neither the missing data directory nor the picture a.png may have
  // been created.
  EXPECT_TRUE(fs::is_empty(work));
}

// The help counts the frames of the run in use from its run file alone: it
// opens none of the simulation files, which may be slow, unreadable or
// not there yet. An image that is a FIFO would hold an open forever.
TEST(CommandLine, HelpOpensNoDataFile)
{
  const std::string work = testing_support::freshDirectory("cli-help-data");
  const std::string runText = "[values]\nformat = \"sw4\"\n\n[files]\nmesh = \"mesh.3Dimg\"\n"
                              "velocity = [\"ux_{step}.3Dimg\", \"uy_{step}.3Dimg\", \"uz_{step}.3Dimg\"]\n"
                              "border = \"border.vtk\"\n\n[steps]\nfirst = 10\nlast = 300\nstride = 10\nunit = \"s\"\n";
  const auto runDirectory = [&](const std::string& name, bool fifos) {
    const std::string dir = work + "/" + name;
    fs::create_directory(dir);
    std::ofstream(dir + "/run.toml") << runText;
    if (fifos) {
      std::vector<std::string> images{"mesh.3Dimg", "border.vtk"};
      for (int step = 10; step <= 300; step += 10)
        for (const char* component : {"ux", "uy", "uz"})
          images.push_back(std::string(component) + "_" + std::to_string(step) + ".3Dimg");
      for (const std::string& image : images)
        EXPECT_EQ(::mkfifo((dir + "/" + image).c_str(), 0600), 0) << image << ": " << std::strerror(errno);
    }
    return dir;
  };
  const std::string fifos = runDirectory("fifos", true), missing = runDirectory("missing", false);
  // Each movie's frames as the help lists them ("part0-1 30"), for the
  // run's 30 steps; some differ from the built-in run's.
  const MovieCounts counts(loadRunFile(missing)), builtIn;
  std::vector<std::string> entries;
  bool differ = false;
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies) {
      entries.push_back(" " + movie.name.substr(0, movie.name.find('.')) + " " + std::to_string(counts.frames(movie)));
      differ = differ || counts.frames(movie) != builtIn.frames(movie);
    }
  ASSERT_TRUE(differ) << "the run's steps must tell it from the built-in run";

  const std::string unreadable = work + "/unreadable";
  fs::create_directory(unreadable);
  fs::permissions(unreadable, fs::perms::none);
  const struct {
    std::vector<std::string> args;
    std::string frames; // the line that names the run counted
  } cases[] = {
    {{"--help", "--data", fifos}, "Frames of each movie for " + fifos + "/run.toml:\n"},
    {{"record", "--help", "--data", fifos}, "Frames of each movie for " + fifos + "/run.toml:\n"},
    {{"--help", "--data", missing}, "Frames of each movie for " + missing + "/run.toml:\n"},
    // Without a run.toml to be seen, the built-in run; root sees that there is none.
    {{"--help", "--data", unreadable},
     ::geteuid() == 0 ? "Frames of each movie for the built-in run:\n" : "Frames of each movie for the built-in run ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ChildProcess child(ChildOptions{argv, {}, "", true});
    // Generous: a help that opened a FIFO would never end.
    const RunResult r = child.wait(std::chrono::seconds(60));
    ASSERT_FALSE(child.timedOut()) << "the help opened a simulation file";
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(contains(r.output, "ondalume record [OPTIONS] SEQUENCE...")) << r.output;
    EXPECT_TRUE(contains(r.output, c.frames)) << r.output;
    if (c.frames.find("run.toml") == std::string::npos)
      continue;
    for (const std::string& entry : entries) {
      EXPECT_TRUE(contains(r.output, entry + " ") || contains(r.output, entry + "\n")) << entry << "\n" << r.output;
    }
  }
  fs::permissions(unreadable, fs::perms::owner_all);
}

// The generator and the benchmark share the parser: the same exits and
// messages for help, wrong words and a missing data directory.
TEST(CommandLine, ToolsUsage)
{
  const std::string generator = ONDALUME_DEMO_DATA_PROGRAM, bench = ONDALUME_BENCH_PROGRAM;
  const struct {
    std::vector<std::string> argv;
    int status;
    std::string message;
  } cases[] = {
    {{generator, "--help"}, 0, "ondalume-demo-data [--force] DIR"},
    {{generator, "--version"}, 0, "ondalume-demo-data " ONDALUME_VERSION "\n"},
    {{generator}, 2, "ondalume-demo-data: no directory given"},
    {{generator, "a", "b"}, 2, "unexpected argument 'b'"},
    {{generator, "--frobnicate", "a"}, 2, "unknown option '--frobnicate'"},
    {{bench, "--help"}, 0, "ondalume-bench [--data DIR] --render-modes"},
    {{bench, "--data=/nonexistent/ondalume", "--render-modes"}, 1, "/nonexistent/ondalume: data directory does not exist"},
    {{bench, "--work"}, 2, "--work: 1 required DIR missing"},
    {{bench, "--size", "768x624,1919x1080", "--render-modes"}, 2, "--size 1919x1080: width and height must be even"},
    {{bench, "--format", "mpeg4", "--render-modes"}, 2, "--format: unknown movie format 'mpeg4' (expected mpeg2, mp4"},
    {{bench, "--busy", "-1", "--render-modes"}, 1, "--busy: Value -1 not in range 0 to 256"},
  };
  for (const auto& c : cases) {
    const auto r = run(c.argv);
    EXPECT_EQ(r.status, c.status) << c.argv[0] << ": " << r.output;
    EXPECT_TRUE(contains(r.output, c.message)) << "expected: " << c.message << "\ngot: " << r.output;
  }
}

TEST(CommandLine, InputAndOutputErrorsNameThePlace)
{
  const std::string work = testing_support::freshDirectory("cli-errors");
  // The space in the name shows that a path stays one argument and is printed back unbroken.
  const std::string empty = work + "/empty data";
  fs::create_directories(empty);
  // The temporary stream is destroyed at the end of this statement, so the file is written and
  // closed before a program looks at it.
  std::ofstream(work + "/a file") << "not a directory";
  const std::string out = work + "/out";
  fs::create_directories(out);
  // A directory that bears a deck's name, for the row where the path exists but cannot be written
  // as a file.
  fs::create_directories(work + "/folder.pptx");

  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
    {{"--data", work + "/nowhere"}, work + "/nowhere: data directory does not exist"},
    {{"--data=" + work + "/nowhere"}, work + "/nowhere: data directory does not exist"},
    {{"--data", work + "/a file"}, work + "/a file: not a directory"},
    {{"--data", empty}, empty + "/ca_border_flipped.vtk: cannot open: No such file or directory"},
    {{"--output", work + "/missing/deeper"}, work + "/missing/deeper: output directory does not exist"},
    // The deck's place is told before anything is recorded.
    {{"--format", "mp4", "--deck", work + "/folder.pptx"}, work + "/folder.pptx: cannot write the deck: Is a directory"},
    {{"--format", "mp4", "--deck", work + "/nowhere/talk.pptx"},
     work + "/nowhere/talk.pptx: cannot write the deck: " + work + "/nowhere does not exist"},
    {{"--format", "mp4", "--deck", work + "/a file/talk.pptx"},
     work + "/a file/talk.pptx: cannot write the deck: " + work + "/a file is not a directory"},
  };
  for (const auto& c : cases) {
    // A valid output directory comes first and the row's options follow. The row with its own
    // --output therefore gives the option twice, and its message shows that the later one counts.
    std::vector<std::string> argv = {program, "record", "--output", out};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    // The sequence goes last, after complete pairs of option and value, so it cannot be taken for
    // an option's value.
    argv.push_back("prev");
    const auto r = run(argv);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_TRUE(contains(r.output, c.message)) << "expected: " << c.message << "\ngot: " << r.output;
  }
  // One look after the loop covers all rows, since they share this directory. It also holds for
  // the deck rows, whose fault must be found before the first movie is started.
  EXPECT_TRUE(fs::is_empty(out)) << "nothing written after an input error";
}

// --size is judged before anything is read or drawn: the shape of the
// word, even sides, the smallest and largest frames, the frames narrower
// than the scene's, and the largest frame of the format's levels (MPEG-2's
// told in its own terms, H.264's level named for H.264 only). A size that
// passes goes on to the output directory's check (exit 1 here).
TEST(CommandLine, SizeIsCheckedFirst)
{
  // Neither the last directory nor its parent exists. Rows with an acceptable size point here, so
  // they end with status 1 at the directory check instead of recording every movie.
  const std::string missing = testing_support::freshDirectory("cli-size") + "/missing/deeper";
  // The order of the checks shows in the rows: 1x1 is both odd and too small, and must be called
  // odd. The least width keeps the 768:624 shape, rounded up to even: at height 600, 600 * 768 /
  // 624 is 738.5, hence 740. 4094x4094 has sides under 4096 but 16,760,836 pixels, more than the
  // 9,437,184 of 4096x2304.
  const struct {
    std::vector<std::string> args;
    // 2 means the size was refused, 1 that it passed and the run stopped at the output directory.
    int status;
    std::string message;
  } cases[] = {
    {{"record", "--size", "big", "all"}, 2, "--size big: expected WIDTHxHEIGHT in pixels, e.g. 1920x1080"},
    {{"record", "--size", "1920x", "all"}, 2, "--size 1920x: expected WIDTHxHEIGHT"},
    {{"record", "--size", "-640x480", "all"}, 2, "expected WIDTHxHEIGHT"},
    {{"record", "--size", "0x0", "all"}, 2, "--size 0x0: expected WIDTHxHEIGHT"},
    {{"record", "--size", "1921x1080", "all"}, 2, "--size 1921x1080: width and height must be even"},
    {{"record", "--size", "1920x1081", "all"}, 2, "width and height must be even"},
    {{"record", "--size", "318x240", "all"}, 2, "--size 318x240: smaller than 320x240"},
    {{"record", "--size", "4098x2304", "--format", "mp4", "all"}, 2, "larger than players take (at most 4096 on a side"},
    {{"record", "--size", "4096x2320", "--format", "mp4", "all"}, 2, "4096x2304 in all, H.264 level 5.1"},
    {{"record", "--size", "4096x2304", "all"}, 2, "--size 4096x2304: MPEG-2 takes at most 1920x1152 (Main Profile at High Level"},
    {{"record", "--size", "4094x4094", "all"}, 2, "--size 4094x4094: MPEG-2 takes at most 1920x1152 (Main Profile at High Level"},
    {{"record", "--size", "1922x1152", "--format", "mpeg2", "all"}, 2, "--size 1922x1152: MPEG-2 takes at most 1920x1152"},
    {{"record", "--size", "4094x4094", "--format", "mp4", "all"}, 2, "--size 4094x4094: larger than players take (at most 4096 on a side and 4096x2304 in all, H.264 level 5.1)"},
    {{"record", "--size", "4094x4094", "--format", "webm", "all"}, 2, "--size 4094x4094: larger than players take (at most 4096 on a side and 4096x2304 in all)"},
    {{"record", "--size", "600x600", "all"}, 2, "narrower than the scene's 768:624 frame; at this height the width must be at least 740"},
    {{"record", "--size", "766x624", "all"}, 2, "the width must be at least 768"},
    {{"record", "--jobs", "2", "--size", "1x1", "all"}, 2, "--size 1x1: width and height must be even"},
    {{"snapshot", "--size", "641x480", "a.png"}, 2, "--size 641x480: width and height must be even"},
    {{"--size", "10x10"}, 2, "--size 10x10: smaller than 320x240"},
    {{"record", "--size", "4096x2304", "--format", "mp4", "--output", missing, "all"}, 1, "output directory does not exist"},
    {{"record", "--size", "1920\u00d71080", "--output", missing, "all"}, 1, "output directory does not exist"},
    {{"record", "--size", "768x624", "--output", missing, "all"}, 1, "output directory does not exist"},
    {{"record", "--size", "1920x1152", "--output", missing, "all"}, 1, "output directory does not exist"},
    {{"record", "--help"}, 0, "--size WxH"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto r = run(argv);
    EXPECT_EQ(r.status, c.status) << c.args[2] << ": " << r.output;
    EXPECT_TRUE(contains(r.output, c.message)) << "expected: " << c.message << "\ngot: " << r.output;
  }
}

// At another size the pictures are drawn at that size, and the run names
// the files it wrote in its progress lines and its summary; the manifest
// tells a movie of another size from one to keep.
TEST(CommandLine, RecordsAtTheSizeGiven)
{
  const std::string out = testing_support::freshDirectory("cli-size-record");
  // The common part of the recording commands below. It is const and gets copied, so one run's
  // options cannot leak into the next.
  const std::vector<std::string> record = {program, "record", "--data", testing_support::demoDataDir(),
                                           "--output", out, "--format", "mp4"};
  auto wide = record;
  wide.insert(wide.end(), {"--size", "1280x720", "part0-1"});
  const auto r = run(wide);
  // The checks after this read the movie from disk, so a failed run ends the test here.
  ASSERT_EQ(r.status, 0) << r.output;
  const auto info = testing_support::probeMovie(out + "/part0-1.mp4");
  EXPECT_EQ(info.width, 1280);
  EXPECT_EQ(info.height, 720);
  // The size changes the picture alone: RecordsTheOpeningMovies expects 30 frames of the same
  // movie at the default size.
  EXPECT_EQ(info.frames, 30);
  EXPECT_TRUE(contains(r.output, "part0-1.mp4   30 frames")) << r.output;
  // Catches a progress or summary line that names the default format's files during an mp4 run.
  EXPECT_FALSE(contains(r.output, ".mpg")) << r.output;
  EXPECT_TRUE(contains(r.output, "1 movie in " + out + "; open " + out + "/index.html to present\n")) << r.output;
  EXPECT_TRUE(fs::exists(out + "/index.html"));

  // Resumed at the same size it is kept; at another it is made again.
  auto again = wide;
  // Put in before the last element, so the movie's name stays at the end of the command line.
  again.insert(again.end() - 1, "--resume");
  const auto kept = run(again);
  ASSERT_EQ(kept.status, 0) << kept.output;
  EXPECT_TRUE(contains(kept.output, "skipped, already recorded: part0-1.mp4")) << kept.output;
  // The summary counts what this run recorded, not what the directory holds, and still points to
  // the page.
  EXPECT_TRUE(contains(kept.output, "0 movies in " + out + "; open")) << kept.output;
  // Starts from the common part, without --size, so the manifest's entry for 1280x720 must not
  // match.
  auto otherSize = record;
  otherSize.insert(otherSize.end(), {"--resume", "part0-1"});
  const auto made = run(otherSize);
  ASSERT_EQ(made.status, 0) << made.output;
  EXPECT_FALSE(contains(made.output, "skipped")) << made.output;
  EXPECT_TRUE(contains(made.output, "part0-1.mp4")) << made.output;
  EXPECT_FALSE(contains(made.output, ".mpg")) << made.output;
  // The file itself is probed, because the output alone would not show that the 1280 wide movie
  // had been replaced.
  EXPECT_EQ(testing_support::probeMovie(out + "/part0-1.mp4").width, 768);

  const std::string picture = out + "/start.png";
  const auto s = run({program, "snapshot", "--data", testing_support::demoDataDir(), "--size", "1920x1080", picture});
  ASSERT_EQ(s.status, 0) << s.output;
  const testing_support::Picture png = testing_support::readPng(picture);
  EXPECT_EQ(png.width, 1920);
  EXPECT_EQ(png.height, 1080);
}

TEST(CommandLine, RecordsTheOpeningMovies)
{
  const std::string out = testing_support::freshDirectory("cli-record");
  // Both sequences go into one run, so prev2 starts from the state prev leaves. No --format is
  // given, which makes this the test of the default one.
  const auto r = run({program, "record", "--data", testing_support::demoDataDir(), "--output", out, "prev", "prev2"});
  ASSERT_EQ(r.status, 0) << r.output;
  const struct {
    const char* name;
    int frames;
  } expected[] = {{"part0-1.mpg", 30}, {"part0-2.mpg", 80}, {"part0-3.mpg", 30}, {"part1-1.mpg", 45}};
  for (const auto& e : expected) {
    const auto info = testing_support::probeMovie(out + "/" + e.name);
    EXPECT_EQ(info.frames, e.frames) << e.name;
    EXPECT_EQ(info.codec, "mpeg2video");
    EXPECT_TRUE(contains(r.output, e.name)) << "one progress line per movie";
  }
  // The manifest checked below lies in the same directory, so this count relies on filesIn leaving
  // it out.
  EXPECT_EQ(testing_support::filesIn(out).size(), 4u) << "the movies and nothing else";
  // The newline directly after the directory is the point: an mp4 run goes on with "; open" and
  // the page there.
  EXPECT_TRUE(contains(r.output, "4 movies in " + out + "\n")) << "the summary: no page for MPEG-2\n" << r.output;
  EXPECT_TRUE(fs::exists(out + "/.ondalume-manifest")) << "what they were made from, for --resume";

  // Named as movies, they come out as the sequences made them: part1-1
  // from what "Prev. Video" leaves, part0-3 after the others played dry.
  const std::string alone = testing_support::freshDirectory("cli-record-movies");
  // The names are given in reverse order, one without and one with its extension; both spellings
  // must be accepted.
  const auto m =
    run({program, "record", "--data", testing_support::demoDataDir(), "--output", alone, "part1-1", "part0-3.mpg"});
  ASSERT_EQ(m.status, 0) << m.output;
  EXPECT_EQ(testing_support::filesIn(alone), (std::vector<std::string>{"part0-3.mpg", "part1-1.mpg"}));
  // Compared byte for byte with the first run's files, so drawing and encoding must be repeatable.
  // The comparison sits inside EXPECT_TRUE, which keeps whole movies out of the failure text.
  for (const char* name : {"part0-3.mpg", "part1-1.mpg"})
    EXPECT_TRUE(testing_support::bytesOf(alone + "/" + name) == testing_support::bytesOf(out + "/" + name))
      << name << " differs";
  // 45 frames of part1-1 and 30 of part0-3 make 75. The movies passed through to reach the right
  // starting state, such as the 80 frames of part0-2, must not be counted.
  EXPECT_TRUE(contains(m.output, "75 frames in")) << m.output;
}

} // namespace
