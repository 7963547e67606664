// A file's SHA-256, for telling a movie from another of the same size.
#pragma once

#include <string>

// The file's SHA-256 as 64 lowercase hex digits; empty when it cannot be
// read.
std::string sha256OfFile(const std::string& path);
