// Raw volume files read as their layout says (VolumeLayout.h), into the
// grid's order: the reading of the raw format, which SW4 images of one
// patch share, each file's bytes passing once. Plain 32-bit values are
// read straight into the volume and arranged in place (byte swap, layer
// order); other layouts pass through a small buffer a few rows at a time,
// converted, picked and combined on the way, so no second volume is ever
// held.
#pragma once

#include "VolumeRead.h"

#include <cstddef>
#include <string>
#include <vector>

// The volume-th volume of the files (one, or one a velocity component).
bool readRawVolume(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume,
                   const VolumeShape& shape, float* into, std::string& error, size_t& nonFinite);

// Layers [first, first + layers) of the files' volume, their rows alone
// (plain values of one file in one read, arranged in place as a volume's);
// valuesOffset is where the volume's values start.
bool readRawLayers(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume,
                   long long valuesOffset, const VolumeShape& shape, int first, int layers, float* into,
                   std::string& error, size_t& nonFinite);

// One wall (the samples of column x of every row). Narrow rows are read
// whole, 128 KB of them at a time, and one value a row taken: a wall's
// value lies on nearly every page of such a file, and a copy of the pages
// costs less than mapping them. A row wider than 16 KB gives its value
// alone. Components are read file beside file and combined.
bool readRawWall(const std::vector<std::string>& paths, const VolumeLayout& layout, int volume,
                 const VolumeShape& shape, int column, float* into, std::string& error, size_t& nonFinite);

// Reverses the order of layers native 32-bit floats in place: a volume
// that came surface first, put in the grid's order. Returns how many
// samples are NaN or infinite.
size_t reverseLayers(float* values, size_t layerSize, size_t layers);
