#include "GridFile.h"

#include "GridBounds.h"
#include "InputError.h"
#include "InputFormat.h"
#include "MessageText.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

#include <hdf5.h>

namespace {

std::string lower(std::string text)
{
  for (char& c : text)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The spacing of evenly spaced coordinates; InputError naming the axis when
// they are not.
double spacingOf(const std::vector<double>& values, const std::string& file, const std::string& axis)
{
  const double step = values[1] - values[0];
  for (size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i] - values[i - 1] - step) > 1e-6 * std::fabs(step) || step == 0)
      throw InputError(file + ": axis " + axis + ": unevenly spaced: " + shortNumber(values[i] - values[i - 1]) +
                       " from index " + std::to_string(i - 1) + ", " + shortNumber(step) + " from index 0");
  return step;
}

} // namespace

char axisOf(const std::string& name, const std::string& axisAttribute)
{
  if (!axisAttribute.empty())
    return char(std::toupper(static_cast<unsigned char>(axisAttribute[0])));
  const std::string n = lower(name);
  struct Names {
    char axis;
    std::vector<std::string> names;
  };
  static const Names known[] = {{'X', {"x", "lon", "longitude", "easting"}},
                                {'Y', {"y", "lat", "latitude", "northing"}},
                                {'Z', {"z", "depth", "height", "level", "altitude", "elevation"}},
                                {'T', {"t", "time"}}};
  for (const Names& k : known)
    if (std::find(k.names.begin(), k.names.end(), n) != k.names.end())
      return k.axis;
  return 0;
}

std::string timeUnitOf(const std::string& units)
{
  const std::string word = lower(units.substr(0, units.find(' ')));
  if (word.rfind("second", 0) == 0 || word == "s")
    return "s";
  if (word.rfind("minute", 0) == 0)
    return "min";
  if (word.rfind("hour", 0) == 0)
    return "h";
  if (word.rfind("day", 0) == 0)
    return "d";
  return "";
}

void boundGrid(const std::string& file, const std::string& variable, const unsigned long long samples[3])
{
  const std::string grid = "z " + std::to_string(samples[2]) + ", y " + std::to_string(samples[1]) + ", x " +
                           std::to_string(samples[0]);
  for (int a = 0; a < 3; ++a)
    if (samples[a] > (unsigned long long)maximumSamplesASide)
      throw InputError(file + ": " + variable + ": " + grid + ": more than " + std::to_string(maximumSamplesASide) +
                       " samples along " + "xyz"[a] + ": not a grid this program can hold");
  if (double(samples[0]) * double(samples[1]) * double(samples[2]) > double(maximumSamples))
    throw InputError(file + ": " + variable + ": " + grid + ": more than " + std::to_string(maximumSamples) +
                     " samples in one volume: not a grid this program can hold");
}

void boundTimes(const std::string& file, const std::string& variable, unsigned long long times, long long fileBytes)
{
  if (times > (unsigned long long)maximumTimes)
    throw InputError(file + ": " + variable + ": " + std::to_string(times) + " times: more than " +
                     std::to_string(maximumTimes) + " steps in one file: not a file this program can read");
  if (fileBytes >= 0 && times > (unsigned long long)fileBytes)
    throw InputError(file + ": " + variable + ": " + std::to_string(times) + " times in a file of " +
                     std::to_string(fileBytes) + " bytes: more steps than the file can hold");
}

int planeNormalOf(const int samples[3])
{
  return samples[2] == 1 ? 2 : samples[0] == 1 ? 0 : samples[1] == 1 ? 1 : -1;
}

std::string gridKindText(int normal)
{
  switch (normal) {
  case 2:
    return "a surface (time, y, x)";
  case 1:
    return "a section y = const (time, z, x)";
  case 0:
    return "a section x = const (time, z, y)";
  default:
    return "a volume (time, z, y, x)";
  }
}

void requireKind(const GridVariable& grid, const int samples[3])
{
  const int wanted = planeNormalOf(samples);
  if (grid.normal != wanted)
    throw InputError(grid.file + ": " + grid.format->variableWord() + " " + grid.variable + ": " +
                     gridKindText(grid.normal) + ", where " + gridKindText(wanted) + " is expected");
}

namespace {
// A plane's coordinates: the order of its layers from z where it has z,
// its spacing and origin from both its axes where it has their
// coordinates (the axis it stands across at 0).
void takePlaneCoordinates(GridVariable& g, const std::vector<double> coordinate[3], const std::string& positive)
{
  if (g.normal != 2 && coordinate[2].size() > 1) {
    const bool down = lower(positive) == "down";
    const auto up = [down](double z) { return down ? -z : z; };
    g.surfaceFirst = up(coordinate[2][1]) < up(coordinate[2][0]);
    g.layerOrderKnown = true;
  }
  double spacing = 0;
  for (int a = 0; a < 3; ++a) {
    if (a == g.normal)
      continue;
    const std::vector<double>& c = coordinate[a];
    const std::string axis = std::string(1, "xyz"[a]);
    if (c.size() < 2)
      return;
    const double d = std::fabs(spacingOf(c, g.file, axis));
    if (spacing != 0 && std::fabs(d - spacing) > 1e-6 * spacing)
      throw InputError(g.file + ": axes: spacings " + shortNumber(spacing) + " and " + shortNumber(d) +
                       " m: the grid needs one spacing");
    spacing = d;
    if (const std::string problem = GridBounds::spacingProblem(d); !problem.empty())
      throw InputError(g.file + ": axis " + axis + ": spacing " + problem);
    if (const std::string problem = GridBounds::extentProblem(c.front(), c[1] - c[0], (long long)c.size());
        !problem.empty())
      throw InputError(g.file + ": axis " + axis + ": " + problem);
  }
  g.coordinates = true;
  g.spacing = spacing;
  for (int a = 0; a < 2; ++a)
    g.origin[a] = a == g.normal ? 0 : coordinate[a].front();
  if (g.normal != 2) {
    const bool down = lower(positive) == "down";
    const auto up = [down](double z) { return down ? -z : z; };
    g.origin[2] = g.surfaceFirst ? up(coordinate[2].back()) : up(coordinate[2].front());
  }
}
} // namespace

void takeCoordinates(GridVariable& g, const std::vector<double> coordinate[3], const std::string& positive,
                     const std::vector<double>& times)
{
  // A NaN passes the test of even spacing where it stands first or alone
  // among equal steps: every value finite, and every axis's spacing and
  // positions within a grid on Earth's.
  for (int a = 0; a < 3; ++a)
    for (size_t i = 0; i < coordinate[a].size(); ++i)
      if (!std::isfinite(coordinate[a][i]))
        throw InputError(g.file + ": axis " + std::string(1, "xyz"[a]) + ": coordinate " + shortNumber(coordinate[a][i]) +
                         " at index " + std::to_string(i) + ": not a position");
  if (g.normal >= 0)
    takePlaneCoordinates(g, coordinate, positive);
  else if (!coordinate[2].empty() && coordinate[2].size() > 1) {
    const double dz = spacingOf(coordinate[2], g.file, "z");
    // Depths grow down (positive = "down"); heights up. The layers come
    // from the surface when the first is the highest.
    const bool down = lower(positive) == "down";
    const auto up = [down](double z) { return down ? -z : z; };
    g.surfaceFirst = up(coordinate[2][1]) < up(coordinate[2][0]);
    g.layerOrderKnown = true;
    if (!coordinate[0].empty() && !coordinate[1].empty() && coordinate[0].size() > 1 && coordinate[1].size() > 1) {
      const double dx = spacingOf(coordinate[0], g.file, "x"), dy = spacingOf(coordinate[1], g.file, "y");
      if (std::fabs(dx - dy) > 1e-6 * dx || std::fabs(std::fabs(dz) - dx) > 1e-6 * dx)
        throw InputError(g.file + ": axes x, y and z: spacings " + shortNumber(dx) + ", " + shortNumber(dy) + " and " +
                         shortNumber(std::fabs(dz)) + " m: the grid needs one spacing");
      for (int a = 0; a < 3; ++a) {
        const std::vector<double>& c = coordinate[a];
        const std::string axis = std::string(1, "xyz"[a]);
        if (const std::string problem = GridBounds::spacingProblem(std::fabs(c[1] - c[0])); !problem.empty())
          throw InputError(g.file + ": axis " + axis + ": spacing " + problem);
        if (const std::string problem = GridBounds::extentProblem(c.front(), c[1] - c[0], (long long)c.size());
            !problem.empty())
          throw InputError(g.file + ": axis " + axis + ": " + problem);
      }
      g.coordinates = true;
      g.spacing = dx;
      g.origin[0] = coordinate[0].front();
      g.origin[1] = coordinate[1].front();
      g.origin[2] = g.surfaceFirst ? up(coordinate[2].back()) : up(coordinate[2].front());
    }
  }
  for (size_t i = 0; i < times.size(); ++i)
    if (!std::isfinite(times[i]))
      throw InputError(g.file + ": time: " + shortNumber(times[i]) + " at index " + std::to_string(i) +
                       ": not a time");
  g.timeValues = times;
  for (size_t i = 1; i < times.size(); ++i)
    if (!(times[i] > times[i - 1]))
      throw InputError(g.file + ": time: " + shortNumber(times[i]) + " at index " + std::to_string(i) + " follows " +
                       shortNumber(times[i - 1]) +
                       (times[i] == times[i - 1] ? ": the time repeats" : ": the times go backwards"));
}

void takePlace(GridVariable& g, double metres, const std::string& statedBy)
{
  if (const std::string problem = GridBounds::positionProblem(metres); !problem.empty())
    throw InputError(g.file + ": " + statedBy + ": " + problem + ": not a place on the grid's axis " +
                     std::string(1, "xyz"[g.normal]));
  g.place = metres;
}

bool GridVariable::isFill(float value) const
{
  return hasFill && (value == fill || (std::isnan(value) && std::isnan(fill)));
}

std::string GridVariable::text() const
{
  std::string out = std::string(format->title()) + " " + format->variableWord() + " " + variable + ": " + type + " (";
  if (times > 1)
    out += "time " + std::to_string(times) + ", ";
  // A plane's dimensions without the axis it stands across.
  for (const int a : {2, 1, 0})
    if (a != normal)
      out += std::string(1, "xyz"[a]) + " " + std::to_string(samples[a]) + (a == 0 || (a == 1 && normal == 0) ? ")" : ", ");
  if (place)
    out += std::string(", at ") + "xyz"[normal] + " = " + shortNumber(*place) + " m";
  if (coordinates)
    out += ", spacing " + shortNumber(spacing) + " m from the coordinates";
  if (layerOrderKnown)
    out += surfaceFirst ? ", surface first" : ", surface last";
  if (!timeValues.empty())
    out += timeValues.size() == 1 ? ", time " + shortNumber(timeValues[0])
                                  : ", times " + shortNumber(timeValues.front()) + " to " + shortNumber(timeValues.back());
  return out;
}

void quietHdf5()
{
  // The library's own report of each error on the standard error (NetCDF's
  // files are HDF5 too): the errors are told by the messages here.
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
}

std::mutex& gridLibraryLock()
{
  static std::mutex lock;
  return lock;
}

