#include "BorderFile.h"

#include "InputError.h"
#include "InputFile.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <vtkCellArray.h>
#include <vtkDoubleArray.h>
#include <vtkFloatArray.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

namespace {

// A number in text takes a few dozen characters at most; a longer word is
// damage, reported where it starts instead of read to its end.
constexpr size_t longestWord = 64;
// The title line, as long as VTK's legacy format allows.
constexpr size_t longestTitle = 256;
// Far beyond any state border; keeps a wrong file from filling memory.
constexpr long long largestFile = 256LL << 20;

const char* const header = "# vtk DataFile Version";

bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string lowerCase(std::string word)
{
  for (char& c : word)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return word;
}

// The whole word as a number, in the C locale whatever the user's is.
template <class T> std::errc parseNumber(std::string_view word, T& value)
{
  if (word.size() > 1 && word[0] == '+' && word[1] != '-' && word[1] != '+')
    word.remove_prefix(1);
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc() && end != word.data() + word.size())
    return std::errc::invalid_argument;
  return error;
}

uint64_t bigEndian(const char* bytes, int width)
{
  uint64_t value = 0;
  for (int i = 0; i < width; ++i)
    value = value << 8 | uint8_t(bytes[i]);
  return value;
}

class BorderParser {
public:
  BorderParser(const std::string& bytes, const std::string& name) : text(bytes), name(name) {}

  vtkSmartPointer<vtkPolyData> parse()
  {
    readHeader();
    for (std::string keyword = word(); !keyword.empty(); keyword = word()) {
      const std::string section = lowerCase(keyword);
      if (section == "points")
        readPoints();
      else if (section == "lines")
        readLines();
      else if (section == "vertices" || section == "polygons" || section == "triangle_strips" ||
               section == "point_data" || section == "cell_data" || section == "field" || section == "metadata")
        fail("section " + keyword + " is not read here: a border holds POINTS and LINES only");
      else
        fail("'" + keyword + "' where a section (POINTS, LINES) or the end of the file should be");
    }
    if (pointCount == 0 || cellCount == 0)
      fail("no border lines in it");
    auto border = vtkSmartPointer<vtkPolyData>::New();
    border->SetPoints(points);
    auto lines = vtkSmartPointer<vtkCellArray>::New();
    lines->ImportLegacyFormat(cells.data(), vtkIdType(cells.size()));
    border->SetLines(lines);
    return border;
  }

private:
  [[noreturn]] void fail(const std::string& problem) const { throw InputError(name + ": " + at + ": " + problem); }

  void atLine() { at = "line " + std::to_string(line); }
  // Once binary data was read, lines no longer mean anything to a reader.
  void atPosition() { linesMeanSomething ? atLine() : (void)(at = "byte " + std::to_string(pos)); }

  // The next word, or "" at the end of the file.
  std::string word()
  {
    while (pos < text.size() && isSpace(text[pos]))
      line += text[pos++] == '\n';
    atPosition();
    const size_t start = pos;
    while (pos < text.size() && !isSpace(text[pos]))
      if (++pos - start > longestWord)
        fail("a word of more than " + std::to_string(longestWord) + " characters, longer than any number");
    return text.substr(start, pos - start);
  }

  // The rest of the current line, which ends a header line or the words
  // of a section before its binary data.
  std::string restOfLine(size_t longest, const std::string& what)
  {
    atLine();
    size_t end = text.find('\n', pos);
    if (end == std::string::npos)
      end = text.size();
    if (end - pos > longest)
      fail(what + " longer than " + std::to_string(longest) + " characters");
    std::string rest = text.substr(pos, end - pos);
    if (!rest.empty() && rest.back() == '\r')
      rest.pop_back();
    pos = end;
    if (pos < text.size()) {
      ++pos;
      ++line;
    }
    return rest;
  }

  void readHeader()
  {
    if (text.compare(0, std::strlen(header), header) != 0)
      throw InputError(name + ": not a legacy VTK file (no \"" + header + "\" header)");
    const std::string first = restOfLine(longestTitle, "the first line");
    // Version 5 files list cells by offsets, older ones by lengths.
    offsetLayout = std::strtol(first.c_str() + std::strlen(header), nullptr, 10) >= 5;
    restOfLine(longestTitle, "the title");
    const std::string format = word();
    if (lowerCase(format) == "binary")
      binary = true;
    else if (lowerCase(format) != "ascii")
      fail("'" + format + "' where ASCII or BINARY should be");
    const std::string dataset = word();
    if (lowerCase(dataset) != "dataset")
      fail("'" + dataset + "' where DATASET POLYDATA should be");
    const std::string type = word();
    if (lowerCase(type) != "polydata")
      fail("dataset '" + type + "' is not POLYDATA");
  }

  // A count of a section's header: each unit takes at least `valuesPerUnit`
  // values of two bytes (a digit and a separator) or four (binary), which
  // bounds it by the size of the file.
  long long count(const std::string& keyword, long long valuesPerUnit)
  {
    const std::string w = word();
    long long value = -1;
    if (parseNumber(w, value) != std::errc() || value < 0)
      fail("count '" + w + "' of " + keyword + " is not a count");
    const long long bytesPerValue = binary ? 4 : 2;
    if (value > (long long)(text.size()) / (valuesPerUnit * bytesPerValue))
      fail("count '" + w + "' of " + keyword + " does not fit a file of " + std::to_string(text.size()) + " bytes");
    return value;
  }

  // Binary data starts after the end of its section's line and must be in
  // the file whole.
  void startBinaryData(long long bytes, const std::string& what)
  {
    const std::string rest = restOfLine(longestWord, "the " + what + " line");
    if (rest.find_first_not_of(" \t") != std::string::npos)
      fail("'" + rest + "' after the " + what + " line, where its binary data should start");
    linesMeanSomething = false;
    at = "byte " + std::to_string(pos);
    const long long left = (long long)(text.size() - pos);
    if (left < bytes)
      fail("the file ends inside the " + what + " data: " + std::to_string(bytes) + " bytes declared, " +
           std::to_string(left) + " there");
  }

  void readPoints()
  {
    if (points)
      fail("a second POINTS section");
    pointCount = count("POINTS", 3);
    const std::string type = word();
    if (lowerCase(type) == "float")
      points = readCoordinates<vtkFloatArray, float, uint32_t>("float");
    else if (lowerCase(type) == "double")
      points = readCoordinates<vtkDoubleArray, double, uint64_t>("double");
    else
      fail("point type '" + type + "' is not read here (float or double)");
  }

  template <class Array, class T, class Word> vtkSmartPointer<vtkPoints> readCoordinates(const std::string& typeName)
  {
    const long long values = pointCount * 3;
    if (binary)
      startBinaryData(values * (long long)sizeof(T), "POINTS");
    auto coordinates = vtkSmartPointer<Array>::New();
    coordinates->SetNumberOfComponents(3);
    coordinates->SetNumberOfTuples(pointCount);
    T* out = coordinates->GetPointer(0);
    auto which = [](long long v) {
      return "coordinate " + std::to_string(v % 3) + " of point " + std::to_string(v / 3);
    };
    for (long long v = 0; v < values; ++v) {
      T value = 0;
      if (binary) {
        at = "byte " + std::to_string(pos);
        const Word bits = Word(bigEndian(text.data() + pos, sizeof(T)));
        std::memcpy(&value, &bits, sizeof(T));
        pos += sizeof(T);
      } else {
        const std::string w = word();
        if (w.empty())
          fail("the file ends inside the POINTS list: " + std::to_string(v) + " of " + std::to_string(values) +
               " coordinates there");
        const std::errc error = parseNumber(w, value);
        if (error == std::errc::result_out_of_range)
          fail("'" + w + "' is beyond the range of a " + typeName + " (" + which(v) + ")");
        if (error != std::errc())
          fail("'" + w + "' is not a number (" + which(v) + ")");
      }
      if (!std::isfinite(value))
        fail(which(v) + " is not finite");
      out[v] = value;
    }
    auto result = vtkSmartPointer<vtkPoints>::New();
    result->SetData(coordinates);
    return result;
  }

  // One whole number of a cell list: text, or a big-endian integer of
  // `width` bytes.
  long long listValue(const std::string& list, long long index, long long length, int width)
  {
    if (binary) {
      at = "byte " + std::to_string(pos);
      const uint64_t bits = bigEndian(text.data() + pos, width);
      pos += size_t(width);
      return width == 4 ? (long long)int32_t(uint32_t(bits)) : (long long)int64_t(bits);
    }
    const std::string w = word();
    if (w.empty())
      fail("the file ends inside the " + list + ": " + std::to_string(index) + " of " + std::to_string(length) +
           " values there");
    long long value = 0;
    if (parseNumber(w, value) != std::errc())
      fail("'" + w + "' in the " + list + " is not a whole number");
    return value;
  }

  long long pointIndex(const std::string& list, long long index, long long length, int width, long long cell)
  {
    const long long value = listValue(list, index, length, width);
    if (value < 0 || value >= pointCount)
      fail("point index " + std::to_string(value) + " of cell " + std::to_string(cell) + " is outside the " +
           std::to_string(pointCount) + " points");
    return value;
  }

  void readLines()
  {
    if (!points)
      fail("LINES before POINTS");
    if (!cells.empty() || cellCount)
      fail("a second LINES section");
    offsetLayout ? readOffsetLines() : readLegacyLines();
  }

  // "LINES cells size", then per cell its number of points and their
  // indices; `size` counts all of those values.
  void readLegacyLines()
  {
    const long long declared = count("LINES", 2);
    const long long size = count("LINES", 1);
    const std::string headerAt = at;
    if (size < 2 * declared)
      fail(std::to_string(declared) + " LINES need at least " + std::to_string(2 * declared) +
           " values, the list declares " + std::to_string(size));
    if (binary)
      startBinaryData(size * 4, "LINES");
    const std::string list = "LINES list";
    cells.reserve(size_t(size));
    for (long long cell = 0; cell < declared; ++cell) {
      const long long length = listValue(list, (long long)cells.size(), size, 4);
      const long long left = size - (long long)cells.size() - 1;
      if (length < 1)
        fail("cell " + std::to_string(cell) + " of LINES has " + std::to_string(length) + " points");
      if (length > left)
        fail("cell " + std::to_string(cell) + " of LINES has " + std::to_string(length) + " points, more than the " +
             std::to_string(left) + " values left of its list of " + std::to_string(size));
      cells.push_back(length);
      for (long long p = 0; p < length; ++p)
        cells.push_back(pointIndex(list, (long long)cells.size(), size, 4, cell));
    }
    if ((long long)cells.size() != size) {
      at = headerAt;
      fail("the " + std::to_string(declared) + " LINES take " + std::to_string(cells.size()) +
           " values, the list declares " + std::to_string(size));
    }
    cellCount = declared;
  }

  // Version 5: "LINES offsets connectivity", then the cells' offsets into
  // the connectivity list and that list, each under its own keyword.
  void readOffsetLines()
  {
    const long long offsetCount = count("LINES", 1);
    const long long connectivityCount = count("LINES", 1);
    const std::vector<long long> offsets = readOffsetList("OFFSETS", offsetCount);
    if (offsetCount == 0 || offsets[0] != 0)
      fail("OFFSETS must start at 0");
    for (size_t i = 1; i < offsets.size(); ++i)
      if (offsets[i] <= offsets[i - 1])
        fail("offset " + std::to_string(offsets[i]) + " of cell " + std::to_string(i - 1) +
             " is not past the one before: every line holds at least one point");
    if (offsets.back() != connectivityCount)
      fail("the last offset, " + std::to_string(offsets.back()) + ", is not the length of CONNECTIVITY, " +
           std::to_string(connectivityCount));
    const int width = listWidth("CONNECTIVITY", connectivityCount);
    const std::string list = "CONNECTIVITY list";
    cells.reserve(size_t(offsetCount - 1 + connectivityCount));
    long long read = 0;
    for (size_t cell = 0; cell + 1 < offsets.size(); ++cell) {
      cells.push_back(offsets[cell + 1] - offsets[cell]);
      for (long long p = offsets[cell]; p < offsets[cell + 1]; ++p)
        cells.push_back(pointIndex(list, read++, connectivityCount, width, (long long)cell));
    }
    cellCount = offsetCount - 1;
  }

  // "KEYWORD vtktypeint64" (or 32); returns the width of a binary value.
  int listWidth(const std::string& keyword, long long length)
  {
    const std::string w = word();
    if (w != keyword)
      fail("'" + w + "' where " + keyword + " should be");
    const std::string type = word();
    const int width = type == "vtktypeint64" ? 8 : type == "vtktypeint32" ? 4 : 0;
    if (!width)
      fail("type '" + type + "' of " + keyword + " is not read here (vtktypeint64 or vtktypeint32)");
    if (binary)
      startBinaryData(length * width, keyword);
    return width;
  }

  std::vector<long long> readOffsetList(const std::string& keyword, long long length)
  {
    const int width = listWidth(keyword, length);
    std::vector<long long> values(static_cast<size_t>(length));
    for (long long i = 0; i < length; ++i)
      values[size_t(i)] = listValue(keyword + " list", i, length, width);
    return values;
  }

  const std::string& text;
  const std::string& name;
  size_t pos = 0;
  long long line = 1;
  bool linesMeanSomething = true;
  std::string at = "line 1";
  bool offsetLayout = false;
  bool binary = false;
  long long pointCount = 0;
  vtkSmartPointer<vtkPoints> points;
  long long cellCount = 0;
  std::vector<vtkIdType> cells; // the legacy list: per cell its length, then its indices
};

} // namespace

vtkSmartPointer<vtkPolyData> parseBorder(const std::string& bytes, const std::string& name)
{
  return BorderParser(bytes, name).parse();
}

namespace {
std::atomic<size_t> bordersRead{0};
}

size_t borderFilesRead()
{
  return bordersRead;
}

vtkSmartPointer<vtkPolyData> readBorderFile(const std::string& path)
{
  ++bordersRead;
  const InputFile file(path);
  file.requireRegular();
  std::string bytes;
  std::string problem;
  if (file.size() > largestFile)
    problem = std::to_string(file.size()) + " bytes, too large for a border";
  else {
    bytes.resize(size_t(file.size()));
    if (std::string error; !readAt(file.fd(), 0, bytes.data(), bytes.size(), error, "changed while read"))
      problem = error == "changed while read" ? error : "cannot read: " + error;
  }
  if (!problem.empty())
    throw InputError(path + ": " + problem);
  return parseBorder(bytes, path);
}
