// Numbers and grid sizes as the messages about input files write them.
#pragma once

#include <cstdio>
#include <string>

// A number as printf's %g writes it: "800", "2.5", "1e-07".
inline std::string shortNumber(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// "750 x 375 x 100".
inline std::string gridText(long long nx, long long ny, long long nz)
{
  return std::to_string(nx) + " x " + std::to_string(ny) + " x " + std::to_string(nz);
}
