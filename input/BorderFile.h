// The border file, read strictly: the part of the legacy VTK poly-data
// format a border is written in (ASCII or BINARY, POINTS in float or
// double, LINES), checked completely before any VTK object holds it.
// VTK's own legacy reader trusts the counts and indices it reads: a
// negative or too large point index, a cell longer than its list or a file
// cut inside the list made it write out of bounds and crash.
#pragma once

#include <cstddef>
#include <string>

#include <vtkSmartPointer.h>

class vtkPolyData;

// Reads the border file at `path`. Any problem throws InputError with a
// message naming the file, the line (or, in BINARY data, the byte offset)
// and the problem.
vtkSmartPointer<vtkPolyData> readBorderFile(const std::string& path);

// The same for the bytes of a file; `name` stands for the file in messages.
vtkSmartPointer<vtkPolyData> parseBorder(const std::string& bytes, const std::string& name);

// How many border files this process has read, whether they read well or
// not: a recording reads its border once.
size_t borderFilesRead();
