// A place a run marks on its map, as the run file gives it (Places.h).
#pragma once

#include <string>

struct Place {
  enum class Kind { Epicentre, Station, City };
  std::string name;
  Kind kind = Kind::City;
  double x = 0, y = 0; // world metres in the grid's plane
  bool fromLonLat = false;
  double lon = 0, lat = 0; // degrees, when given so
  int line = 0;            // its table's line in the run file
};

// "epicentre", "station", "city".
const char* kindName(Place::Kind kind);
