#include "Place.h"

const char* kindName(Place::Kind kind)
{
  switch (kind) {
  case Place::Kind::Epicentre: return "epicentre";
  case Place::Kind::Station: return "station";
  case Place::Kind::City: return "city";
  }
  return "city";
}
