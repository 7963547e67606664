// The container and codec a recording's movies are written in. Movies keep
// their ".mpg" names as identifiers everywhere (tables, jobs, command line);
// only the file written takes the format's extension.
#pragma once

#include <string>

enum class MovieFormat { Mpeg2, Mp4, Webm };

// ".mpg", ".mp4" or ".webm".
const char* movieExtension(MovieFormat format);

// "part0-1.mpg" -> "part0-1.mp4" for Mp4; the name unchanged for Mpeg2.
std::string movieFileName(const std::string& mpgName, MovieFormat format);

// "mpeg2", "mp4" or "webm"; throws std::invalid_argument otherwise.
MovieFormat parseMovieFormat(const std::string& name);

// The name parseMovieFormat accepts for the format.
const char* movieFormatName(MovieFormat format);
