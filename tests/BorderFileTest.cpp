// The border reader: what it builds equals VTK's legacy reader on good
// files, and no damaged file gets past it other than read correctly or
// rejected with a message.
#include "BorderFile.h"
#include "DemoData.h"
#include "BuiltInRun.h"
#include "TestSupport.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include <vtkCellArray.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPointData.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

namespace {

// An index in lines counts points, not coordinates: index 2 means coordinates 6 to 8. legacyText
// turns a Border into file text and checks nothing, so an index without a point goes out as it
// stands.
struct Border {
  std::vector<double> coordinates; // x, y, z per point
  std::vector<std::vector<int>> lines;
};

// Three points that need all digits of a float, and a huge one in double.
const Border sample{
  {0.1, -2.5e-3, 123456.789, 1e5, 3.0, -7.25, 6.02214076e23, -0.0, 1.0 / 3.0, 4, 5, 6},
  {{0, 1, 2, 3}, {2}, {3, 1}},
};

// Takes the lowest width bytes of bits, highest byte first, whatever the machine's own byte order.
// The value 10 at width 4 becomes 00 00 00 0a.
void appendBigEndian(std::string& out, uint64_t bits, int width)
{
  for (int i = width - 1; i >= 0; --i)
    out += char(bits >> (8 * i) & 0xff);
}

// Writes the same border in each form the tests need. The version does more than change the first
// line: below 5 the lines are one list of 32-bit counts and indices, from 5 on they are separate
// 64-bit offsets and connectivity.
std::string legacyText(const Border& b, bool binary, bool isDouble, int version)
{
  // The division drops a remainder, while the loop below writes every coordinate, so the
  // coordinates must come in threes for the header to agree with the data.
  const size_t points = b.coordinates.size() / 3;
  std::string text = "# vtk DataFile Version " + std::to_string(version) + ".0\nborder fixture\n";
  text += binary ? "BINARY\n" : "ASCII\n";
  text += "DATASET POLYDATA\nPOINTS " + std::to_string(points) + (isDouble ? " double\n" : " float\n");
  char number[64];
  for (size_t i = 0; i < b.coordinates.size(); ++i) {
    const double value = b.coordinates[i];
    if (binary && isDouble) {
      uint64_t bits;
      // Copies the bit pattern, as a cast to an integer would convert the number and lose its
      // fraction and the sign of -0.0.
      std::memcpy(&bits, &value, 8);
      appendBigEndian(text, bits, 8);
    } else if (binary) {
      // Narrowing comes first, so that the four bytes are those of a float. The sample's largest
      // value, about 6e23, is still within a float's range of about 3.4e38.
      const float single = float(value);
      uint32_t bits;
      std::memcpy(&bits, &single, 4);
      appendBigEndian(text, bits, 4);
    } else {
      // 17 significant digits bring back any double exactly, and 9 any float, so the text loses
      // nothing that its declared type can hold.
      std::snprintf(number, sizeof number, isDouble ? "%.17g" : "%.9g", value);
      text += number;
      text += i % 3 == 2 ? "\n" : " ";
    }
  }
  // ASCII rows have ended their own lines by now. Binary data has no line end of its own, so this
  // one sets it apart from the LINES keyword.
  if (binary)
    text += "\n";
  // Appends to the text being built. The width counts for binary only; in ASCII each value is
  // followed by a space, the last one too.
  auto writeValues = [&](const std::vector<long long>& values, int width) {
    for (long long v : values)
      if (binary)
        appendBigEndian(text, uint64_t(v), width);
      else
        text += std::to_string(v) + " ";
    text += "\n";
  };
  // Both layouts are collected in one pass. The sample gives legacy 4 0 1 2 3 1 2 2 3 1, offsets 0
  // 4 5 7 and connectivity 0 1 2 3 2 3 1.
  std::vector<long long> legacy, offsets{0}, connectivity;
  for (const auto& line : b.lines) {
    legacy.push_back((long long)line.size());
    // Each offset is the end of one line and the start of the next, which is why the list begins
    // with a 0 and has one entry more than there are lines.
    offsets.push_back(offsets.back() + (long long)line.size());
    for (int index : line) {
      legacy.push_back(index);
      connectivity.push_back(index);
    }
  }
  if (version < 5) {
    text += "LINES " + std::to_string(b.lines.size()) + " " + std::to_string(legacy.size()) + "\n";
    writeValues(legacy, 4);
  } else {
    text += "LINES " + std::to_string(offsets.size()) + " " + std::to_string(connectivity.size()) + "\n";
    text += "OFFSETS vtktypeint64\n";
    writeValues(offsets, 8);
    text += "CONNECTIVITY vtktypeint64\n";
    writeValues(connectivity, 8);
  }
  return text;
}

std::string writeFile(const std::string& path, const std::string& bytes)
{
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // reader opens the path. Binary mode keeps bytes equal to a newline as they are.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// Turns the cells into plain vectors, so that two cell arrays compare by value, whatever way each
// stores its cells, and gtest can print them when they differ.
std::vector<std::vector<vtkIdType>> cellsOf(vtkCellArray* cells)
{
  std::vector<std::vector<vtkIdType>> result;
  vtkNew<vtkIdList> ids;
  for (vtkIdType c = 0; c < cells->GetNumberOfCells(); ++c) {
    // The one id list is filled anew for each cell, hence the copy in the next statement.
    cells->GetCellAtId(c, ids);
    result.emplace_back(ids->begin(), ids->end());
  }
  return result;
}

// The ASSERTs leave this function only; the calling test goes on with its next file or variant.
void expectSamePolyData(vtkPolyData* ours, vtkPolyData* vtks)
{
  ASSERT_NE(ours->GetPoints(), nullptr);
  ASSERT_NE(vtks->GetPoints(), nullptr);
  vtkDataArray* a = ours->GetPoints()->GetData();
  vtkDataArray* b = vtks->GetPoints()->GetData();
  EXPECT_EQ(a->GetDataType(), b->GetDataType());
  ASSERT_EQ(a->GetNumberOfTuples(), b->GetNumberOfTuples());
  ASSERT_EQ(a->GetNumberOfComponents(), b->GetNumberOfComponents());
  // Compares bits, not numbers: -0.0 in place of 0.0 would pass an == but fails here.
  EXPECT_EQ(std::memcmp(a->GetVoidPointer(0), b->GetVoidPointer(0),
                        size_t(a->GetNumberOfValues() * a->GetDataTypeSize())),
            0)
    << "coordinates differ";
  EXPECT_EQ(cellsOf(ours->GetLines()), cellsOf(vtks->GetLines()));
  EXPECT_EQ(ours->GetNumberOfVerts(), vtks->GetNumberOfVerts());
  EXPECT_EQ(ours->GetNumberOfPolys(), vtks->GetNumberOfPolys());
  EXPECT_EQ(ours->GetNumberOfStrips(), vtks->GetNumberOfStrips());
  EXPECT_EQ(ours->GetPointData()->GetNumberOfArrays(), vtks->GetPointData()->GetNumberOfArrays());
  // Exact equality is right for the bounds, since both come from coordinates that should be the
  // same to the bit.
  double ourBounds[6], vtkBounds[6];
  ours->GetBounds(ourBounds);
  vtks->GetBounds(vtkBounds);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(ourBounds[i], vtkBounds[i]);
}

TEST(BorderFile, ReadsGoodFilesAsVtksLegacyReader)
{
  const std::string dir = testing_support::freshDirectory("borderfile-good");
  demo::writeBorder(dir + "/demo.vtk");
  struct File {
    std::string name;
    std::string path;
  };
  std::vector<File> files{{"demo border", dir + "/demo.vtk"}};
  // Two encodings, two point types and three versions make 12 files, 13 with the demo border.
  // Versions 3 and 4 differ in their first line only.
  for (bool binary : {false, true})
    for (bool isDouble : {false, true})
      for (int version : {3, 4, 5}) {
        const std::string name = std::string(binary ? "binary" : "ascii") + (isDouble ? "-double" : "-float") +
                                 "-v" + std::to_string(version);
        files.push_back({name, writeFile(dir + "/" + name + ".vtk", legacyText(sample, binary, isDouble, version))});
      }
  for (const File& file : files) {
    SCOPED_TRACE(file.name);
    vtkSmartPointer<vtkPolyData> ours;
    // A rejected good file is a failure, but caught here so that the remaining files are still
    // compared.
    try {
      ours = readBorderFile(file.path);
    } catch (const InputError& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    vtkNew<vtkPolyDataReader> reader;
    reader->SetFileName(file.path.c_str());
    // The reader does its work in Update; its output holds nothing to compare before that.
    reader->Update();
    expectSamePolyData(ours, reader->GetOutput());
  }
}

// A damaged demo border and the message it must give, after "<file>: ".
struct Damage {
  const char* name;
  // Returns a damaged copy; the demo text is shared by all rows and must stay whole.
  std::function<std::string(const std::string& demo)> damage;
  // May stop before the end of the real message, as in "does not fit a file of", where a size
  // follows; expectRejected looks for it as a part of the text.
  std::string message;
};

// Changes the first match only. If from is missing, the test fails, so that a change of the demo
// border cannot quietly turn a row into undamaged text. EXPECT is used because ASSERT cannot
// return from a function with a result.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

// The damaged files that crashed VTK's reader or were drawn from memory
// beyond the points; the demo's list is on line 367.
const std::vector<Damage>& crashingDamage()
{
  // The messages follow from the demo's one closed line: 361 indices (0 to 359, then 0 again) and
  // their count make 362 values. Cutting 24 characters after the start of LINES leaves the 12 of
  // its header and "361 0 1 2 3 ", hence 5 values; cutting the last 6 removes "359 0" and its
  // newline, hence 360.
  static const std::vector<Damage> rows{
    {"negative point index", [](auto& d) { return replaced(d, "361 0 1 2 ", "361 0 -5 2 "); },
     "line 367: point index -5 of cell 0 is outside the 360 points"},
    {"cell larger than its list", [](auto& d) { return replaced(d, "361 0 1 2 ", "5000 0 1 2 "); },
     "line 367: cell 0 of LINES has 5000 points, more than the 361 values left of its list of 362"},
    {"cut early in the lines", [](auto& d) { return d.substr(0, d.find("LINES") + 24); },
     "line 367: the file ends inside the LINES list: 5 of 362 values there"},
    {"cut late in the lines", [](auto& d) { return d.substr(0, d.size() - 6); },
     "line 367: the file ends inside the LINES list: 360 of 362 values there"},
    {"5 million digits after a short lines header",
     [](auto& d) { return d.substr(0, d.find("LINES")) + "LINES 1 362\n" + std::string(5000000, '7') + "\n"; },
     "line 367: a word of more than 64 characters, longer than any number"},
    {"point index beyond the points", [](auto& d) { return replaced(d, " 359 0\n", " 99999 0\n"); },
     "line 367: point index 99999 of cell 0 is outside the 360 points"},
    {"point index one past the last point", [](auto& d) { return replaced(d, " 359 0\n", " 360 0\n"); },
     "line 367: point index 360 of cell 0 is outside the 360 points"},
  };
  return rows;
}

// Other damage, one row per check.
const std::vector<Damage>& otherDamage()
{
  static const std::vector<Damage> rows{
    {"list longer than its cells", [](auto& d) { return replaced(d, "LINES 1 362", "LINES 1 363") + " 0\n"; },
     "line 366: the 1 LINES take 362 values, the list declares 363"},
    {"value after the list", [](auto& d) { return d + "7\n"; },
     "line 368: '7' where a section (POINTS, LINES) or the end of the file should be"},
    {"cell of no points", [](auto& d) { return replaced(d, "LINES 1 362\n361 ", "LINES 2 362\n0 360 "); },
     "line 367: cell 0 of LINES has 0 points"},
    {"more cells than the list holds", [](auto& d) { return replaced(d, "LINES 1 362", "LINES 200 362"); },
     "line 366: 200 LINES need at least 400 values, the list declares 362"},
    {"coordinate beyond a float", [](auto& d) { return replaced(d, " 0\n", " 1e39\n"); },
     "line 6: '1e39' is beyond the range of a float (coordinate 2 of point 0)"},
    {"infinite coordinate", [](auto& d) { return replaced(d, " 0\n", " -inf\n"); },
     "line 6: coordinate 2 of point 0 is not finite"},
    {"NaN coordinate", [](auto& d) { return replaced(d, " 0\n", " nan\n"); },
     "line 6: coordinate 2 of point 0 is not finite"},
    {"word for a coordinate", [](auto& d) { return replaced(d, " 0\n", " zero\n"); },
     "line 6: 'zero' is not a number (coordinate 2 of point 0)"},
    {"cut in the points", [](auto& d) { return d.substr(0, d.find("\n", 4000)); },
     "line 199: the file ends inside the POINTS list: 582 of 1080 coordinates there"},
    {"lines before points", [](auto& d) { return replaced(d, "POINTS", "LINES 1 2\n1 0\nPOINTS"); },
     "line 5: LINES before POINTS"},
    {"polygons", [](auto& d) { return d + "POLYGONS 1 4\n3 0 1 2\n"; },
     "line 368: section POLYGONS is not read here: a border holds POINTS and LINES only"},
    {"point data", [](auto& d) { return d + "POINT_DATA 360\n"; }, "line 368: section POINT_DATA is not read here"},
    {"integer points", [](auto& d) { return replaced(d, "360 float", "360 int"); },
     "line 5: point type 'int' is not read here (float or double)"},
    {"not poly data", [](auto& d) { return replaced(d, "POLYDATA", "STRUCTURED_POINTS"); },
     "line 4: dataset 'STRUCTURED_POINTS' is not POLYDATA"},
    {"neither ascii nor binary", [](auto& d) { return replaced(d, "ASCII", "TEXT"); },
     "line 3: 'TEXT' where ASCII or BINARY should be"},
    {"no lines", [](auto& d) { return d.substr(0, d.find("LINES")); }, "line 366: no border lines in it"},
    {"huge point count", [](auto& d) { return replaced(d, "POINTS 360", "POINTS 2000000000"); },
     "line 5: count '2000000000' of POINTS does not fit a file of"},
    {"negative count", [](auto& d) { return replaced(d, "LINES 1 362", "LINES -1 362"); },
     "line 366: count '-1' of LINES is not a count"},
    {"long title", [](auto& d) { return replaced(d, "state border (demo)", std::string(300, 't')); },
     "line 2: the title longer than 256 characters"},
  };
  return rows;
}

// The demo is written and read once; each row then damages it in memory and is parsed under the
// name border.vtk, with which the message must begin its position.
void expectRejected(const std::vector<Damage>& rows)
{
  std::string demo;
  {
    const std::string dir = testing_support::freshDirectory("borderfile-damage");
    demo::writeBorder(dir + "/demo.vtk");
    demo = testing_support::bytesOf(dir + "/demo.vtk");
  }
  for (const Damage& row : rows) {
    SCOPED_TRACE(row.name);
    // Only InputError counts as a rejection. Any other exception leaves this function and fails
    // the test.
    try {
      parseBorder(row.damage(demo), "border.vtk");
      ADD_FAILURE() << "read without complaint";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find("border.vtk: " + row.message), std::string::npos)
        << "expected: " << row.message << "\ngot: " << e.what();
    }
  }
}

TEST(BorderFile, RejectsWhatCrashedVtksReader)
{
  expectRejected(crashingDamage());
}

TEST(BorderFile, RejectsEachKindOfDamage)
{
  expectRejected(otherDamage());
}

TEST(BorderFile, BinaryDamageNamesTheByte)
{
  const std::string good = legacyText(sample, true, false, 3);
  // The data of POINTS starts after the fifth line; the LINES list after
  // the points' 48 bytes, a newline and "LINES 3 10\n".
  const size_t points = good.find("float\n") + 6;
  // The header with its newline is 11 characters, so this is the offset of the list's first byte.
  const size_t list = good.find("LINES 3 10\n") + 11;
  // The cut keeps 10 of the list's 40 bytes (10 values of 4), so it ends in the middle of the
  // third value.
  std::string nan = good, index = good, pastLast = good, cut = good.substr(0, list + 10);
  // Four bytes on is the second coordinate of the first point. A float with all bits set is a NaN,
  // in either byte order.
  std::memset(&nan[points + 4], 0xff, 4);
  // Value 0 of the list is the cell's count, so its fourth index is value 4, at byte 16. The + 3
  // reaches the lowest byte of the big-endian number and turns 3 into 9.
  index[list + 4 * 4 + 3] = 9;    // the fourth index of the first cell
  pastLast[list + 4 * 4 + 3] = 4; // the same, one past the last point
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } rows[] = {
    {"NaN coordinate", nan, "byte " + std::to_string(points + 4) + ": coordinate 1 of point 0 is not finite"},
    {"index beyond the points", index,
     "byte " + std::to_string(list + 16) + ": point index 9 of cell 0 is outside the 4 points"},
    {"index one past the last point", pastLast,
     "byte " + std::to_string(list + 16) + ": point index 4 of cell 0 is outside the 4 points"},
    {"cut inside the list", cut,
     "byte " + std::to_string(list) + ": the file ends inside the LINES data: 40 bytes declared, 10 there"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    try {
      parseBorder(row.bytes, "border.vtk");
      ADD_FAILURE() << "read without complaint";
    } catch (const InputError& e) {
      // The whole message is known here, offsets included, so it must match exactly and not just
      // in part.
      EXPECT_EQ(std::string(e.what()), "border.vtk: " + row.message);
    }
  }
}

// Random damage of the demo border, ASCII and BINARY: each variant is read
// or rejected with a message; the sanitizer build catches any access out of
// bounds on the way.
TEST(BorderFile, SurvivesThousandsOfDamagedFiles)
{
  const std::string dir = testing_support::freshDirectory("borderfile-mutants");
  demo::writeBorder(dir + "/demo.vtk");
  const std::string ascii = testing_support::bytesOf(dir + "/demo.vtk");
  // The binary originals are made from what the parser reads here, as legacyText needs the border
  // as numbers.
  vtkSmartPointer<vtkPolyData> demoBorder = parseBorder(ascii, "demo");
  Border asBorder;
  for (vtkIdType p = 0; p < demoBorder->GetNumberOfPoints(); ++p) {
    double x[3];
    demoBorder->GetPoint(p, x);
    asBorder.coordinates.insert(asBorder.coordinates.end(), x, x + 3);
  }
  for (const auto& cell : cellsOf(demoBorder->GetLines()))
    asBorder.lines.emplace_back(cell.begin(), cell.end());
  // Together these cover ASCII and binary, float and double, and both layouts of the lines.
  const std::string originals[] = {ascii, legacyText(asBorder, true, false, 3), legacyText(asBorder, true, true, 5)};

  // A fixed seed repeats the same damage on each run, so a variant's number in a failure finds it
  // again. All damages draw from this one generator: adding a draw changes every variant after it.
  std::mt19937 random(20261217);
  // n must be at least 1, since n - 1 wraps around at 0. That holds because each damage starts
  // from a whole original, never from an already damaged text.
  auto below = [&](size_t n) { return size_t(std::uniform_int_distribution<size_t>(0, n - 1)(random)); };
  // Bytes that matter to a parser of numbers and keywords. There is a zero byte in the middle, so
  // the length must come from sizeof, less the closing zero; strlen would stop short.
  const char interesting[] = "0123456789-+.eE \n\t\r\xff\x00LINESPOT";
  const std::vector<std::function<std::string(std::string)>> damages{
    [&](std::string t) { // a few bytes changed
      // One to four changes. Two may hit the same place, or a byte may be replaced by itself, so a
      // variant can come out unchanged.
      for (size_t n = 1 + below(4); n > 0; --n)
        t[below(t.size())] = below(2) ? char(below(256)) : interesting[below(sizeof interesting - 1)];
      return t;
    },
    [&](std::string t) { return t.substr(0, below(t.size())); }, // cut
    [&](std::string t) { // a line repeated
      // The line starts after the last newline at or before a random place, or at 0 in the first
      // line. If that place is the text's final newline, the line is empty and nothing changes. In
      // binary data a line is whatever lies between two bytes of value 10.
      const size_t start = t.rfind('\n', below(t.size())), from = start == std::string::npos ? 0 : start + 1;
      const size_t end = t.find('\n', from);
      return t.insert(from, t.substr(from, end == std::string::npos ? std::string::npos : end - from + 1));
    },
    [&](std::string t) { // a line removed
      const size_t start = t.rfind('\n', below(t.size())), from = start == std::string::npos ? 0 : start + 1;
      const size_t end = t.find('\n', from);
      return t.erase(from, end == std::string::npos ? std::string::npos : end - from + 1);
    },
  };

  // VTK's warnings on oddities it reads past (a damaged version number).
  const int warnings = vtkObject::GetGlobalWarningDisplay();
  vtkObject::GlobalWarningDisplayOff();
  int variants = 0, read = 0, rejected = 0;
  // A return or a failed ASSERT ends this one variant only; the counters and the loops below carry
  // on.
  auto check = [&](const std::string& bytes) {
    ++variants;
    SCOPED_TRACE("variant " + std::to_string(variants));
    vtkSmartPointer<vtkPolyData> border;
    try {
      border = parseBorder(bytes, "mutant.vtk");
    } catch (const InputError& e) {
      ++rejected;
      const std::string message = e.what();
      // rfind from position 0 can match at the start only, so this asks whether the message begins
      // with the file's name.
      EXPECT_EQ(message.rfind("mutant.vtk: ", 0), 0u) << message;
      // Longer than a name and the shortest line position, so there must be some text that says
      // what is wrong.
      EXPECT_GT(message.size(), std::strlen("mutant.vtk: line 1: ")) << message;
      return;
    }
    // What is read is whole: every index names a point, and VTK's reader,
    // safe on such a file, reads the same (checked on one in four, VTK's
    // reader taking most of the time).
    ++read;
    for (const auto& cell : cellsOf(border->GetLines()))
      for (vtkIdType id : cell)
        ASSERT_TRUE(id >= 0 && id < border->GetNumberOfPoints());
    if (read % 4 == 0) {
      vtkNew<vtkPolyDataReader> reader;
      reader->ReadFromInputStringOn();
      // The length is passed along, because the bytes may hold zeros that would end a C string
      // early.
      reader->SetBinaryInputString(bytes.data(), int(bytes.size()));
      reader->Update();
      expectSamePolyData(border, reader->GetOutput());
    }
  };

  const auto started = std::chrono::steady_clock::now();
  const std::clock_t cpuStarted = std::clock();
  // 3 originals and 4 damages make 12 variants a round, 12000 in all. After a failure the round
  // under way is finished and no other begins, which keeps the output readable.
  for (int round = 0; round < 1000 && !HasFailure(); ++round)
    for (const std::string& original : originals)
      for (const auto& damage : damages)
        check(damage(original));
  // The named damages, 26 rows, go through the same check; here they may be read or rejected, as
  // their exact messages are tested above.
  for (const auto* rows : {&crashingDamage(), &otherDamage()})
    for (const Damage& row : *rows)
      check(row.damage(ascii));
  vtkObject::SetGlobalWarningDisplay(warnings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double cpuSeconds = double(std::clock() - cpuStarted) / CLOCKS_PER_SEC;
  std::printf("%d damaged borders: %d read, %d rejected, in %.2f s (%.2f s of processor time)\n", variants, read,
              rejected, seconds, cpuSeconds);
  // Both counts must be above 0, or the checks of one of the two outcomes would have passed
  // without ever running.
  EXPECT_GT(rejected, 0);
  EXPECT_GT(read, 0) << "some damage (a repeated coordinate line, a changed digit) leaves a readable border";
}

} // namespace
