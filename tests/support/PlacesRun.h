// A small run with places, some given in metres and some in longitude and
// latitude through a projection whose metres are known without PROJ, for
// the tests of reading places and of drawing them.
#pragma once

#include "DemoData.h"
#include "RunFile.h"
#include "SmallRun.h"
#include "TestSupport.h"

#include <fstream>
#include <string>

namespace places_run {

// An equirectangular plane on a sphere: x = R lon, y = R lat (radians), so
// the places' metres are known here without PROJ.
inline const char* const sphere = "+proj=eqc +lat_ts=0 +lat_0=0 +lon_0=0 +x_0=0 +y_0=0 +R=6371000 +units=m +no_defs";
constexpr double radius = 6371000, degree = 3.14159265358979323846 / 180;

inline const std::string places = std::string("\n[projection]\ncrs = \"") + sphere + R"("

[[places]]
name = "Source"
kind = "epicentre"
lon = 0.9
lat = 0.45

[[places]]
name = "West"
kind = "station"
x = -200000
y = -100000

[[places]]
name = "Faraway"
kind = "station"
lon = 10
lat = 10

[[places]]
name = "Harbour"
kind = "city"
x = 150000
y = 100000
)";

inline RunDescription placesRun(const std::string& name, const std::string& extra)
{
  const std::string dir = testing_support::freshDirectory(name);
  std::ofstream(dir + "/run.toml") << smallRun << extra;
  const RunDescription run = loadRun(dir);
  demo::writeDataset(run);
  return run;
}

} // namespace places_run
