// The benchmark's reading of each file layout: the demo world written in
// each layout the generator knows, its volumes read as the scene reads
// them, against a plain read() and byte swap of the same bytes.
#pragma once

#include <string>

// Writes the layouts' data sets under work/layouts (kept for later runs),
// prints a line a layout and its ratio; false when a ratio is over its
// bound.
bool benchLayouts(const std::string& work);
