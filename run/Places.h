// Places a run marks on its map: the epicentre, stations and cities, each
// with a name, drawn on the surface wherever the speed sheet shows. A run
// file lists them as [[places]] tables, each at world x, y in metres or at
// a longitude and latitude taken into the grid's plane by the run's
// projection ([projection] crs, a PROJ definition of the grid's x, y).
// The two tables are sections of the run file (sections/Sections.h).
#pragma once

#include "Place.h"

#include <string>

struct RunDescription;

// Whether a place lies on the grid's surface (its samples' span in x and y).
bool insideGrid(const RunDescription& run, const Place& place);

// Longitude and latitude (degrees) into the plane of a PROJ definition:
// false, with the reason, when PROJ cannot.
bool projectLonLat(const std::string& crs, double lon, double lat, double& x, double& y, std::string& problem);
