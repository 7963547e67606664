// Reading a run file's [projection] and [[places]] (Places.h); part of
// reading the run file (RunDescription.cpp).
#pragma once

#include <toml++/toml.h>

struct RunDescription;

// Fills run.projection and run.places; throws RunError naming the file,
// the line and the field ("run.toml:12: places[2].kind: ...").
void readPlaces(RunDescription& run, const toml::table& root);
