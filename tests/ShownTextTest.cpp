// Text from outside reaches the terminal and the run's listing with its
// control characters escaped: every hostile name reads back through the
// listing as the same run, and the messages that quote a name, a unit, a
// colour or a path hold no byte a terminal acts on.
#include "DemoData.h"
#include "RunFile.h"
#include "ShownText.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>

using testing_support::contains;

namespace {

// The text as a TOML basic string, written here on its own: every byte
// below 0x20, DEL and C1 as \uXXXX, quotes and backslashes escaped.
std::string quoted(const std::string& text)
{
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    char escape[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The first byte a terminal would act on (C0 but the line break, DEL, C1,
// a byte that is not UTF-8); "" when there is none.
std::string actedOn(const std::string& text)
{
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = utf8CharacterLength(text, i);
    if (length == 0 || (c < 0x20 && c != '\n') || c == 0x7f ||
        (c == 0xc2 && static_cast<unsigned char>(text[i + 1]) < 0xa0))
      return "byte " + std::to_string(c) + " at " + std::to_string(i) + " of: " + text;
    i += length - 1;
  }
  return "";
}

std::string longName()
{
  std::string name;
  for (int i = 0; i < 16; ++i)
    name += "\u00e9\u2014\x1b\u0085"; // 64 characters
  return name;
}

struct Hostile {
  const char* what;
  std::string text;
};

const Hostile hostile[] = {
  {"a bell", "Bell\a"},
  {"a screen clear", "\x1b[2J\x1b[H"},
  {"a carriage return", "Fake\rline"},
  {"a NUL", std::string("Nul\0after", 9)},
  {"a tab", "a\tb"},
  {"quotes", "\"N\" 'S'"},
  {"backslashes", "C:\\dir\\u0041"},
  {"a line break", "two\n[grid]\nlines"},
  {"DEL", "del\x7f"},
  {"C1 controls", "csi\u009b2J nel\u0085 osc\u009d"},
  {"a long name", longName()},
};

// Each hostile text as a place's name, the region's title, the speed's
// unit and the mesh's file name: the listing holds none of its control
// characters, is TOML, and reads back as the same run, its listing the
// same.
TEST(ShownText, HostileNamesReadBackThroughTheListing)
{
  for (const Hostile& h : hostile) {
    SCOPED_TRACE(h.what);
    const std::string unit = h.text.size() > 30 ? h.text.substr(0, 24) : h.text;
    std::string text = smallRun;
    text.replace(text.find("\"mesh.bin\""), 10, quoted(h.text + ".bin"));
    text.replace(text.find("\"Small Region\""), 14, quoted(h.text));
    text += "\n[speed]\nunit = " + quoted(unit) + "\n\n[[places]]\nname = " + quoted(h.text) +
            "\nkind = \"city\"\nx = 0\ny = 0\n";
    // The run file's own name and directory are in the listing's comments.
    const std::string file = "/d/" + h.text + ".toml", directory = "/d/" + h.text;
    const RunDescription run = parseRun(text, file, directory);
    ASSERT_EQ(run.places.size(), 1u);
    ASSERT_EQ(run.places[0].name, h.text);
    const std::string listing = run.text();
    EXPECT_EQ(actedOn(listing), "");

    RunDescription back;
    try {
      back = parseRun(listing, file, directory);
    } catch (const RunError& e) {
      ADD_FAILURE() << "the listing does not read back: " << e.what() << "\n" << listing;
      continue;
    }
    EXPECT_EQ(back.text(), listing);
    ASSERT_EQ(back.places.size(), 1u);
    EXPECT_EQ(back.places[0].name, h.text);
    EXPECT_EQ(back.title, h.text);
    EXPECT_EQ(back.speedUnit, unit);
    EXPECT_EQ(back.meshFile, h.text + ".bin");
  }
}

// A run file that is not UTF-8 is refused, the message naming the file and
// line, not quoting the bytes.
TEST(ShownText, RunFileNotUtf8IsRefusedWithoutItsBytes)
{
  const std::string text = std::string(smallRun) + "\n[[places]]\nname = \"bad\xff\x1b[2J\"\nkind = \"city\"\nx = 0\ny = 0\n";
  try {
    parseRun(text, "run.toml", "/d");
    ADD_FAILURE() << "accepted";
  } catch (const RunError& e) {
    EXPECT_TRUE(contains(e.what(), "run.toml:25:")) << e.what();
    EXPECT_EQ(actedOn(e.what()), "");
  }
}

// The program's messages that quote a text from the run file, the command
// line or a path show its control characters escaped.
TEST(ShownText, MessagesShowControlCharactersEscaped)
{
  const std::string dir = testing_support::freshDirectory("shown-text");
  {
    std::ofstream(dir + "/run.toml") << smallRun;
    demo::writeDataset(loadRun(dir));
  }
  // The small run with more tables, or another mesh's name.
  const auto runFile = [&dir](const std::string& name, const std::string& extra, const std::string& mesh = "") {
    std::string text = smallRun;
    if (!mesh.empty())
      text.replace(text.find("\"mesh.bin\""), 10, mesh);
    std::ofstream(dir + "/" + name) << text + extra;
    return dir + "/" + name;
  };
  const std::string program = testing_support::ondalumeProgram();
  struct Row {
    const char* what;
    std::vector<std::string> argv;
    std::string shown; // the text as the message shows it
  };
  const Row rows[] = {
    {"an unknown colour map", {program, "snapshot", "--data", dir, "--colors", "sh\x1b[2J", dir + "/a.png"},
     "'sh\\u001b[2J'"},
    {"the speed's unit against the ShakeMap palette",
     {program, "check", "--data", dir, "--run",
      runFile("unit.toml", "\n[speed]\nunit = \"m\\u001b[2J/s\\u0007\"\ncolors = \"shakemap\"\n")},
     "not 'm\\u001b[2J/s\\u0007'"},
    {"--colors against the speed's unit",
     {program, "snapshot", "--data", dir, "--run", runFile("unit2.toml", "\n[speed]\nunit = \"\\u009b2J\"\n"),
      "--colors", "shakemap", dir + "/b.png"},
     "not '\\u009b2J'"},
    {"a missing mesh's name",
     {program, "check", "--data", dir, "--run",
      runFile("mesh.toml", "", "\"m\\u0007\\u001b]0;title\\u0007.bin\"")},
     "m\\u0007\\u001b]0;title\\u0007.bin: cannot open"},
    {"a run file's path", {program, "check", "--data", dir, "--run", dir + "/no\x1b[2J.toml"}, "no\\u001b[2J.toml"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const auto r = testing_support::run(row.argv);
    EXPECT_NE(r.status, 0) << r.output;
    EXPECT_EQ(actedOn(r.output), "");
    EXPECT_TRUE(contains(r.output, row.shown)) << r.output;
  }
}

} // namespace
