// A run file cannot harm the program: hostile texts are parsed or refused
// by file and line, never crash it nor take long; texts and files have
// their limits; only a regular file of a sane size is read, and "check"
// refuses the worst of them at once.
#include "RunFile.h"
#include "TestSupport.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace fs = std::filesystem;
using testing_support::contains;

namespace {

void writeText(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

// count copies of part, with separator between them.
std::string joined(const std::string& part, int count, const std::string& separator = ".")
{
  std::string text = part;
  for (int i = 1; i < count; ++i)
    text += separator + part;
  return text;
}

std::string repeated(const std::string& part, int count)
{
  std::string text;
  for (int i = 0; i < count; ++i)
    text += part;
  return text;
}

// One table after another, each of its own name: [t], [t1], [t2], ...
std::string manyTables(int count)
{
  std::string text = "[t]\n";
  for (int i = 1; i < count; ++i)
    text += "[t" + std::to_string(i) + "]\n";
  return text;
}

std::string junk(size_t size)
{
  std::mt19937 random(1);
  std::string text(size, '\0');
  for (char& c : text)
    c = char(random());
  return text;
}

// Seconds spent in f.
double secondsOf(const std::function<void()>& f)
{
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Parses text; the message of the RunError it throws, "" when it parses.
std::string refusal(const std::string& text, const std::string& file = "run.toml")
{
  try {
    parseRun(text, file, "/d");
    return "";
  } catch (const RunError& e) {
    return e.what();
  }
}

// A valid run whose values, comment and quoted key hold many dots, none of
// them parts of a key.
const std::string dottedValues = R"(# a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r.s.t.u.v.w.x.y.z
[files]
mesh = "v1.2.3/a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r/mesh.bin"
speed = 'out.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17/speed.{step:04}.bin'
border = """border."quoted".1.2.3.4.5.6.7.8.9.10.11.\
12.13.14.15.16.17.vtk"""

[steps]
unit = "s.........................x" # 28 characters

[region]
title = "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T \"Region\" 1.2.3"

[grid]
spacing = 1.5e3
"samples" = [12, 8, 5]
)";

// Each row: a hostile text, and what the message refusing it must hold
// after "hostile.toml:" (none: it must parse). Whichever, it must not
// crash the program and must take well under a second.
TEST(RunFileSafety, HostileTextsAreParsedOrRefused)
{
  const std::string parts = joined("a", 50000);
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } rows[] = {
    {"a header of 50,000 parts", "[" + parts + "]\n", "1: a dotted key or table name of more than 16 parts"},
    {"a key of 50,000 parts", "[grid]\n" + parts + " = 1\n", "2: a dotted key or table name of more than 16"},
    {"quoted parts", joined("\"a\"", 50000) + " = 1\n", "1: a dotted key"},
    {"parts apart", "[" + joined("a", 50000, " . ") + "]\n", "1: a dotted key"},
    {"a key in an inline table", "x = { " + parts + " = 1 }\n", "1: a dotted key"},
    {"an array of tables", "[[" + parts + "]]\n", "1: a dotted key"},
    {"17 parts", "[" + joined("a", 17) + "]\n", "1: a dotted key or table name of more than 16 parts"},
    {"16 parts", "[" + joined("a", 16) + "]\n", "1: a: unknown table"},
    {"dots in a value", "[grid]\nspacing = 1" + repeated(".5", 100) + "\n", "2: a dotted key"},
    {"deep arrays", "x = " + repeated("[", 100000) + repeated("]", 100000) + "\n", "1: "},
    {"deep arrays left open", "x = " + repeated("[", 100000) + "\n", "1: "},
    {"deep inline tables", "x = " + repeated("{a=", 100000) + "1" + repeated("}", 100000) + "\n", "1: "},
    {"inline tables of 16-part keys", "x = " + repeated("{" + joined("a", 16) + "=", 250) + "1" +
                                        repeated("}", 250) + "\n",
     "1: x: unknown table"},
    {"a 10 MB title", "[region]\ntitle = \"" + std::string(10000000, 'x') + "\"\n",
     "2: region.title: 10000000 characters"},
    {"a 10 MB text of an unknown key", "[region]\nsubtitle = '" + std::string(10000000, 'x') + "'\n",
     "2: region.subtitle: unknown key"},
    {"a 1 MB comment", "# " + std::string(1000000, '.') + "\n[grid]\nspacing = 5\n", nullptr},
    {"binary junk", junk(65536), ""},
    {"NUL bytes", std::string("[grid]\nspacing = 1\0\0\0\n", 22), "2: "},
    {"a NUL byte in a text", std::string("[region]\ntitle = \"a\0b\"\n", 23), "2: "},
    {"bytes that are not UTF-8", "[region]\ntitle = \"\xff\xfe\"\n", "2: "},
    {"an unterminated string", "[region]\ntitle = \"Small\n", "2: "},
    {"an unterminated multi-line string", "[region]\ntitle = \"\"\"Small\n\n", ""},
    {"an unterminated literal string", "[region]\ntitle = '''Small\n", ""},
    {"an unterminated table name", "[grid\nsamples = [1, 2, 3]\n", "1: "},
    {"an unterminated inline table", "[grid]\nsamples = {a = 1\n", "2: "},
    {"a huge whole number", "[grid]\nsamples = [99999999999999999999999999, 2, 2]\n", "2: "},
    {"a huge number", "[grid]\nspacing = 1e999999\n", "2: "},
    {"the largest last step", "[steps]\nfirst = 0\nlast = 9223372036854775807\n",
     "3: steps.last: expected a step number from 0 to 1000000000"},
    {"the smallest first step", "[steps]\nfirst = -9223372036854775808\n", "2: steps.first: expected a step number"},
    {"the largest stride", "[steps]\nfirst = 0\nlast = 1000000000\nstride = 9223372036854775807\n",
     "3: steps.last: 1 saved step is too few"},
    {"a stride past the largest step", "[steps]\nfirst = 1\nlast = 1000000000\nstride = 9223372036854775807\n",
     "3: steps.last: 1 saved step is too few"},
    {"a repeated table", "[grid]\nspacing = 1\n[grid]\n", "3: "},
    {"a table repeated 100,000 times", repeated("[grid]\n", 100000), "2: "},
    {"100,000 tables", manyTables(100000), "1: t: unknown table"},
    {"dots in quoted values", dottedValues, nullptr},
  };
  for (const auto& row : rows) {
    std::string message;
    const double seconds = secondsOf([&] { message = refusal(row.text, "hostile.toml"); });
    EXPECT_LT(seconds, 1.0) << row.what;
    if (!row.message) {
      EXPECT_EQ(message, "") << row.what;
      continue;
    }
    const std::string expected = std::string("hostile.toml:") + row.message;
    EXPECT_EQ(message.rfind(expected, 0), 0u) << row.what << "\nexpected: " << expected << "\ngot: " << message;
  }

  // What the dotted values say is read as it was written.
  const RunDescription run = parseRun(dottedValues, "run.toml", "/d");
  EXPECT_EQ(run.meshFile, "v1.2.3/a.b.c.d.e.f.g.h.i.j.k.l.m.n.o.p.q.r/mesh.bin");
  EXPECT_EQ(run.speedName(0), "out.1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17/speed.0010.bin");
  EXPECT_EQ(run.borderFile, "border.\"quoted\".1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.vtk");
  EXPECT_EQ(run.timeUnit, "s.........................x");
  EXPECT_EQ(run.title, "A.B.C.D.E.F.G.H.I.J.K.L.M.N.O.P.Q.R.S.T \"Region\" 1.2.3");
  EXPECT_EQ(run.spacing, 1500);
  EXPECT_EQ(run.samples[0], 12);
  EXPECT_EQ(run.where("grid.samples"), "run.toml:16: grid.samples");
}

// Texts up to their limits are read; a character or byte more is refused.
TEST(RunFileSafety, TextsHaveTheirLimits)
{
  const std::string title100(100, 't');
  const std::string accented = repeated("\xc3\xa9", 200); // 200 characters, 400 bytes
  const std::string name4096 = std::string(4092, 'n') + ".bin";
  const std::string tooLongName = std::string(4093, 'n') + ".bin";
  const struct {
    std::string text;
    std::string RunDescription::*field;
    std::string value;
  } accepted[] = {
    {"[region]\ntitle = \"" + title100 + "\"\n", &RunDescription::title, title100},
    {"[region]\ntitle = \"" + accented + "\"\n", &RunDescription::title, accented},
    {"[steps]\nunit = \"" + std::string(32, 'u') + "\"\n", &RunDescription::timeUnit, std::string(32, 'u')},
    {"[files]\nmesh = \"" + name4096 + "\"\n", &RunDescription::meshFile, name4096},
  };
  for (const auto& row : accepted) {
    EXPECT_EQ(refusal(row.text), "") << row.text.substr(0, 40);
    if (refusal(row.text).empty()) {
      EXPECT_EQ(parseRun(row.text, "run.toml", "/d").*row.field, row.value);
    }
  }

  const struct {
    std::string text;
    const char* message;
  } refused[] = {
    {"[region]\ntitle = \"" + std::string(201, 't') + "\"\n",
     "run.toml:2: region.title: 201 characters: a title holds at most 200 (it is drawn at 24 pt across a 768-pixel "
     "frame)"},
    {"[region]\ntitle = \"" + std::string(20000, 't') + "\"\n", "run.toml:2: region.title: 20000 characters"},
    {"[steps]\nunit = \"" + std::string(33, 'u') + "\"\n",
     "run.toml:2: steps.unit: 33 characters: a unit holds at most 32"},
    {"[files]\nmesh = \"" + tooLongName + "\"\n", "run.toml:2: files.mesh: 4097 bytes: a file name holds at most 4096"},
    {"[files]\nborder = \"" + tooLongName + "\"\n", "run.toml:2: files.border: 4097 bytes"},
    {"[files]\nspeed = \"" + std::string(4091, 's') + "{step}\"\n", "run.toml:2: files.speed: 4097 bytes"},
    {"[files]\nspeed = [\"a\", \"" + tooLongName + "\"]\n", "run.toml:2: files.speed: 4097 bytes"},
  };
  for (const auto& row : refused) {
    const std::string message = refusal(row.text);
    EXPECT_EQ(message.rfind(row.message, 0), 0u) << "expected: " << row.message << "\ngot: " << message;
  }

  // A long text that is only compared is not repeated whole in the message.
  const std::string message = refusal("[values]\nbyte_order = \"" + std::string(10000000, 'b') + "\"\n");
  EXPECT_TRUE(contains(message, "run.toml:2: values.byte_order: expected \"big\" or \"little\", not \"bbb")) << message;
  EXPECT_LT(message.size(), 200u);
}

// Each row: steps too few or too many, and the message; a stride left out
// is said to be 10, and one step is one step.
TEST(RunFileSafety, StepCountsAreToldPlainly)
{
  const struct {
    const char* text;
    const char* message;
  } rows[] = {
    {"[steps]\nfirst = 10\nlast = 15\n",
     "run.toml:3: steps.last: 1 saved step is too few: the movies need at least 6 (the stride is 10 when not given)"},
    {"[steps]\nfirst = 10\nlast = 40\n",
     "run.toml:3: steps.last: 4 saved steps are too few: the movies need at least 6 (the stride is 10 when not given)"},
    {"[steps]\nfirst = 1\nlast = 4\nstride = 1\n", "run.toml:3: steps.last: 4 saved steps are too few: the movies need at least 6"},
    {"[steps]\nlist = [7]\n", "run.toml:2: steps.list: 1 saved step is too few: the movies need at least 6"},
  };
  for (const auto& row : rows) {
    const std::string message = refusal(row.text);
    EXPECT_EQ(message, row.message);
  }

  // A list holds no more steps than a range may give.
  std::string list = "[steps]\nlist = [0";
  for (int step = 1; step <= maximumSavedSteps; ++step)
    list += ", " + std::to_string(step);
  EXPECT_EQ(refusal(list + "]\n"),
            "run.toml:2: steps.list: 100001 saved steps: more than 100000 is not a run this program can show");
}

// Only a regular file of at most maximumRunFileBytes is read; whatever else
// is named, or lies as run.toml in the data directory, is refused naming
// it. A data directory without run.toml has the defaults.
TEST(RunFileSafety, OnlyRegularFilesAreRead)
{
  const std::string dir = testing_support::freshDirectory("run-file-kinds");
  const auto fifo = [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); };
  const auto oversized = [](const std::string& path) {
    writeText(path, "");
    fs::resize_file(path, maximumRunFileBytes + 1);
  };
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    std::string message;
  } rows[] = {
    {"directory", [](const std::string& path) { fs::create_directory(path); }, "a directory, not a run file"},
    {"fifo", fifo, "a named pipe (FIFO), not a run file"},
    {"dangling", [](const std::string& path) { fs::create_symlink("nowhere.toml", path); },
     "a symbolic link to nothing"},
    {"loop", [](const std::string& path) { fs::create_symlink(fs::path(path).filename(), path); },
     "cannot open the run file: Too many levels of symbolic links"},
    {"oversized", oversized, "more than 16 MiB (16777216 bytes): not a run file"},
    {"device", [](const std::string& path) {
       mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 5)); // /dev/zero's numbers; root may
     },
     "a character device, not a run file"},
  };
  for (const auto& row : rows) {
    // Named on the command line, and as a data directory's run.toml.
    const std::string data = dir + "/" + row.what;
    fs::create_directory(data);
    for (const std::string& path : {data + "/named.toml", data + "/run.toml"}) {
      row.make(path);
      if (!fs::exists(fs::symlink_status(path)))
        GTEST_SKIP() << "no " << row.what << " can be made here";
      try {
        const bool named = path != data + "/run.toml";
        loadRun(data, named ? path : "");
        ADD_FAILURE() << "read " << path;
      } catch (const RunError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": " + row.message);
      }
    }
    if (std::string(row.what) == "oversized")
      fs::remove_all(data);
  }

  // A run file that is not there is an error; a run.toml that is not there,
  // or a data directory that is not there, mean the defaults.
  try {
    loadRun(dir, dir + "/missing.toml");
    ADD_FAILURE() << "read a missing run file";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), dir + "/missing.toml: cannot open the run file: No such file or directory");
  }
  EXPECT_EQ(loadRun(dir).file, "");
  EXPECT_EQ(loadRun(dir + "/nowhere").file, "");
}

// The size limit is far above a real run's: 100,000 steps each named in
// the list are read, and so is a file of the limit's size exactly.
TEST(RunFileSafety, TheLargestRunFilesAreRead)
{
  const std::string dir = testing_support::freshDirectory("run-file-largest");
  std::string names = "[files]\nspeed = [", steps = "]\n[steps]\nlist = [";
  for (int i = 0; i < maximumSavedSteps; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "\"MZ47z_VEL_R2_%06d00.bin\"", 10 * (i + 1));
    names += (i ? ", " : "") + std::string(name);
    steps += (i ? ", " : "") + std::to_string(10 * (i + 1));
  }
  const std::string listed = names + steps + "]\n";
  EXPECT_LT(listed.size(), size_t(maximumRunFileBytes) / 4);
  writeText(dir + "/listed.toml", listed);
  const RunDescription run = loadRun(dir, dir + "/listed.toml");
  ASSERT_EQ(run.steps.size(), size_t(maximumSavedSteps));
  EXPECT_EQ(run.speedName(99999), "MZ47z_VEL_R2_100000000.bin");

  std::string full = "# the largest run file, a comment\n#";
  full += std::string(size_t(maximumRunFileBytes) - full.size() - 1, '.') + "\n";
  ASSERT_EQ(full.size(), size_t(maximumRunFileBytes));
  writeText(dir + "/full.toml", full);
  EXPECT_EQ(loadRun(dir, dir + "/full.toml").steps.size(), 22u);
  fs::remove_all(dir);
}

// "check" and "record" given the worst files exit 1 naming the file, no
// later than a second after the program starts. The start is measured by a
// run file that is not there.
TEST(RunFileSafety, TheProgramRefusesHostileFilesAtOnce)
{
  const std::string program = testing_support::ondalumeProgram();
  const std::string dir = testing_support::freshDirectory("run-file-program");
  const auto start = std::chrono::steady_clock::now();
  const RunResult missing = runChild({program, "check", "--run", dir + "/missing.toml"});
  const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start) +
                     std::chrono::seconds(1);
  ASSERT_EQ(missing.status, 1) << missing.output;

  const std::string fifo = dir + "/fifo.toml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir + "/data");
  ASSERT_EQ(mkfifo((dir + "/data/run.toml").c_str(), 0600), 0);
  writeText(dir + "/parts.toml", "[" + joined("a", 50000) + "]\n");
  writeText(dir + "/title.toml", "[region]\ntitle = \"" + std::string(10000000, 'x') + "\"\n");
  const std::string out = testing_support::freshDirectory("run-file-program-out");

  const struct {
    std::vector<std::string> argv;
    std::string message;
  } rows[] = {
    {{"check", "--run", fifo}, fifo + ": a named pipe (FIFO), not a run file"},
    {{"check", "--data", dir + "/data"}, dir + "/data/run.toml: a named pipe (FIFO), not a run file"},
    {{"check", "--run", dir}, dir + ": a directory, not a run file"},
    {{"check", "--run", dir + "/parts.toml"}, dir + "/parts.toml:1: a dotted key or table name of more than 16 parts"},
    {{"check", "--run", dir + "/title.toml"}, dir + "/title.toml:2: region.title: 10000000 characters"},
    {{"record", "--run", dir + "/title.toml", "--output", out, "all"},
     dir + "/title.toml:2: region.title: 10000000 characters"},
  };
  for (const auto& row : rows) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), row.argv.begin(), row.argv.end());
    const RunResult result = runChild(argv, limit);
    EXPECT_EQ(result.status, 1) << row.argv[0] << " " << row.argv[2] << ": " << result.output;
    EXPECT_TRUE(contains(result.output, "ondalume: " + row.message)) << result.output;
  }
  EXPECT_TRUE(testing_support::filesIn(out).empty());
}

} // namespace
