// Places a run marks on its map: the epicentre, stations and cities, each
// with a name, drawn on the surface wherever the speed sheet shows. A run
// file lists them as [[places]] tables, each at world x, y in metres or at
// a longitude and latitude taken into the grid's plane by the run's
// projection ([projection] crs, a PROJ definition of the grid's x, y;
// LonLatProjection.h).
// The two tables are sections of the run file (sections/Sections.h).
#pragma once

#include "Place.h"

#include <string>

struct RunDescription;

// The places a run may mark. Far more than a map can show readably (a
// thousand labels cover a whole frame), and each place drawn has its own
// label: some 100 KB and a share of every frame's drawing.
constexpr size_t maximumPlaces = 1000;

// Whether a place lies on the grid's surface (its samples' span in x and y).
bool insideGrid(const RunDescription& run, const Place& place);
