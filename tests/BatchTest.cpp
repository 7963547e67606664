// Many data sets in one run: the batch file's lines, and a batch in which
// one data set lacks a time step while the others complete.
#include "Batch.h"
#include "BuiltInRun.h"
#include "RecordMpi.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::filesIn;
using testing_support::run;

using testing_support::contains;

namespace {


using Words = std::vector<std::string>;

TEST(Batch, LinesMakeWords)
{
  const struct {
    std::string line;
    Words words;
  } cases[] = {
    {"", {}},
    {"   \t ", {}},
    {"# a comment", {}},
    {"  # indented comment", {}},
    {"data out", {"data", "out"}},
    {"data\tout  part0-1 part3-1.mpg", {"data", "out", "part0-1", "part3-1.mpg"}},
    {"data out # why", {"data", "out"}},
    {"\"/runs/run 1/data\" \"out #1\" all", {"/runs/run 1/data", "out #1", "all"}},
    {"/runs/\"run 1\"/data out", {"/runs/run 1/data", "out"}},
    {"run#1 out", {"run#1", "out"}}, // '#' inside a word is part of it
  };
  for (const auto& c : cases)
    EXPECT_EQ(batchWords(c.line), c.words) << c.line;

  for (const std::string bad : {"\"data out", "data \"out", "data \"\" out"})
    EXPECT_THROW(batchWords(bad), BatchError) << bad;
}

TEST(Batch, WordsMakeEntries)
{
  const BatchEntry all = batchEntry({"d", "o"});
  EXPECT_EQ(all.data, "d");
  EXPECT_EQ(all.output, "o");
  EXPECT_EQ(all.movies.size(), doAllMovies().size()) << "no names: all";
  EXPECT_EQ(batchEntry({"d", "o", "part3-2", "part0-1.mpg"}).movies, (Words{"part0-1.mpg", "part3-2.mpg"}));

  const struct {
    Words words;
    std::string message;
  } bad[] = {
    {{"d"}, "needs a data directory and an output directory"},
    {{"d", "o", "nosuch"}, "unknown sequence 'nosuch'"},
    {{"d", "o", "prev"}, "not the sequence 'prev'"},
  };
  for (const auto& c : bad) {
    try {
      batchEntry(c.words);
      ADD_FAILURE() << c.words[0] << ": no error";
    } catch (const BatchError& e) {
      EXPECT_TRUE(contains(e.what(), c.message)) << e.what();
    }
  }
}

void write(const std::string& path, const std::string& text)
{
  std::ofstream(path) << text;
}

// A mistake anywhere stops the run before anything is recorded, naming the
// file and line: a usage error.
TEST(Batch, BadFileIsAUsageError)
{
  const std::string dir = testing_support::freshDirectory("batch-bad");
  const std::string file = dir + "/study.txt";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
    {"# fine\n" + dir + " " + dir + " part0-1\n\n" + dir + " " + dir + " part9-9\n", ":4: unknown sequence 'part9-9'"},
    {dir + " \"" + dir + "\n", ":1: a quote is not closed"},
    {"# nothing\n", ": no data sets in the batch file"},
    // Two data sets into one directory would leave only the last one's movies.
    {"a " + dir + "/out part3-1 part5-3\nb " + dir + "/out part3-2 part5-3\n",
     ":1 and " + file + ":2 would both write " + dir + "/out/part5-3.mpg, of different data"},
    {"a " + dir + "/out part0-1\n# the same directory spelt otherwise\nb " + dir + "/./out/ all\n",
     ":1 and " + file + ":3 would both write " + dir + "/out/part0-1.mpg"},
  };
  for (const auto& c : cases) {
    write(file, c.text);
    const auto r = run({testing_support::ondalumeProgram(), "record", "--batch", file});
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_TRUE(contains(r.output, file + c.message)) << r.output;
    EXPECT_EQ(filesIn(dir), Words{"study.txt"});
  }
  const auto mixed = run({testing_support::ondalumeProgram(), "record", "--batch", file, "part0-1"});
  EXPECT_EQ(mixed.status, 2) << mixed.output;
  const auto missing = run({testing_support::ondalumeProgram(), "record", "--batch", dir + "/nosuch.txt"});
  EXPECT_EQ(missing.status, 2) << missing.output;
  EXPECT_TRUE(contains(missing.output, dir + "/nosuch.txt: cannot read")) << missing.output;
}

// The same movie of the same data into the same directory, however the
// directories are spelt, is recorded once; other movies of a repeated line
// stay with it.
TEST(Batch, RepeatsAreRecordedOnce)
{
  const std::string dir = testing_support::freshDirectory("batch-repeats");
  fs::create_directories(dir + "/out");
  fs::create_directory_symlink(dir + "/out", dir + "/link");
  const auto entry = [](const std::string& data, const std::string& output, const Words& movies, int line) {
    BatchEntry e;
    e.data = data;
    e.output = output;
    e.movies = movies;
    e.line = line;
    return e;
  };
  const std::vector<BatchEntry> entries = {
    entry("a", dir + "/out", {"part0-1.mpg", "part3-2.mpg"}, 1),
    entry("./a", dir + "/link", {"part0-1.mpg", "part5-3.mpg"}, 2), // part0-1 again, through the link
    entry("a", dir + "/out/", {"part3-2.mpg"}, 3),                  // nothing new: dropped
    entry("b", dir + "/other", {"part0-1.mpg"}, 4),                 // another directory: no clash
  };
  const std::vector<BatchEntry> kept = withoutClashes(entries, "study.txt");
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].movies, (Words{"part0-1.mpg", "part3-2.mpg"}));
  EXPECT_EQ(kept[1].movies, Words{"part5-3.mpg"});
  EXPECT_EQ(kept[1].line, 2);
  EXPECT_EQ(kept[2].data, "b");
}

// Data sets without their data or output directory are named and set
// aside before anything is recorded.
TEST(Batch, MissingDirectoriesAreNamed)
{
  const std::string dir = testing_support::freshDirectory("batch-missing");
  write(dir + "/study.txt", dir + "/nosuch " + dir + " part0-1\n" + testing_support::demoDataDir() + " " + dir +
                              "/nosuch-out part0-1\n");
  const auto r = run({testing_support::ondalumeProgram(), "record", "--batch", dir + "/study.txt"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: " + dir + "/nosuch failed: data directory does not exist")) << r.output;
  EXPECT_TRUE(contains(r.output, "ondalume: " + testing_support::demoDataDir() + " failed: " + dir +
                                   "/nosuch-out: output directory does not exist"))
    << r.output;
  EXPECT_EQ(filesIn(dir), Words{"study.txt"});
}

// MPI starts only under a launcher (Open MPI's mpirun, PMI or PMIx as
// under srun); a plain run never touches it.
TEST(Batch, LauncherSeenOnlyInItsEnvironment)
{
  const char* names[] = {"OMPI_COMM_WORLD_SIZE", "PMI_SIZE", "PMIX_RANK"};
  for (const char* name : names)
    ::unsetenv(name);
  EXPECT_FALSE(launchedByMpi());
  for (const char* name : names) {
    ::setenv(name, "1", 1);
    EXPECT_TRUE(launchedByMpi()) << name;
    ::unsetenv(name);
  }
}

// Three copies of the demo data made of links, one without the step-60
// file: the good ones give the movies of a plain run; the damaged one gives
// those that do not need the step and names the file.
TEST(Batch, DamagedDataSetFailsAlone)
{
  const Words movies{"part0-1", "part3-1", "part3-2"};
  const std::string dir = testing_support::freshDirectory("batch-sets");
  const std::string plain = dir + "/plain";
  fs::create_directory(plain);
  Words argv{testing_support::ondalumeProgram(), "record", "--data", testing_support::demoDataDir(), "--output", plain};
  argv.insert(argv.end(), movies.begin(), movies.end());
  const auto reference = run(argv);
  ASSERT_EQ(reference.status, 0) << reference.output;

  const std::string missing = timeStepName(60);
  std::string batch = "# a study of three runs\n";
  for (const std::string set : {"one", "two words", "damaged"}) {
    fs::create_directories(dir + "/" + set + "/data");
    fs::create_directories(dir + "/" + set + "/out");
    for (const auto& entry : fs::directory_iterator(testing_support::demoDataDir()))
      if (!(set == "damaged" && entry.path().filename() == missing))
        fs::create_symlink(entry.path(), dir + "/" + set + "/data/" + entry.path().filename().string());
    batch += "\"" + dir + "/" + set + "/data\" \"" + dir + "/" + set + "/out\" part0-1 part3-1 part3-2\n";
  }
  write(dir + "/study.txt", batch);
  const auto r = run({testing_support::ondalumeProgram(), "record", "--jobs", "2", "--batch", dir + "/study.txt"});
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_TRUE(contains(r.output, dir + "/damaged/data: part3-2.mpg failed: " + dir + "/damaged/data/" + missing))
    << r.output;

  const Words all{"part0-1.mpg", "part3-1.mpg", "part3-2.mpg"};
  ASSERT_EQ(filesIn(plain), all);
  for (const std::string set : {"one", "two words", "damaged"}) {
    const std::string out = dir + "/" + set + "/out";
    const Words expected = set == "damaged" ? Words{"part0-1.mpg", "part3-1.mpg"} : all;
    EXPECT_EQ(filesIn(out), expected) << set;
    for (const std::string& m : expected)
      EXPECT_TRUE(bytesOf(out + "/" + m) == bytesOf(plain + "/" + m)) << set << " " << m << " differs";
  }
}

} // namespace
