// A run of its own for the tests: small enough to write in a moment and
// record in seconds.
#pragma once

// A small run: 12 x 8 x 5 samples at 50 km, six steps, little-endian.
inline const char* const smallRun = R"([grid]
samples = [12, 8, 5]
spacing = 50000
origin = [-300000, -150000, -40000]

[values]
byte_order = "little"

[files]
mesh = "mesh.bin"
speed = "speed_{step:03}.bin"
border = "border.vtk"

[steps]
first = 5
last = 30
stride = 5
time = 0.5
unit = "s"

[region]
title = "Small Region"
)";
