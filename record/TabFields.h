// A line of fields separated by tabs, as the manifest and the workers'
// reports write them. A field may hold any text: a backslash, tab or
// newline in it is written as \\, \t or \n, so that a line never holds a
// newline and every tab separates fields.
#pragma once

#include <string>
#include <vector>

// The fields as one line (no newline at its end), and back.
std::string joinFields(const std::vector<std::string>& fields);
std::vector<std::string> splitFields(const std::string& line);
