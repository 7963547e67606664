/*
 * Maps movie formats to extensions and names; movieFileName and parseMovieFormat both build on the
 * two switches.
 */
#include "MovieFormat.h"

#include <stdexcept>

const char* movieExtension(MovieFormat format)
{
  switch (format) {
  case MovieFormat::Mp4: return ".mp4";
  case MovieFormat::Webm: return ".webm";
  case MovieFormat::Mpeg2: break;
  }
  return ".mpg";
}

const char* movieFormatName(MovieFormat format)
{
  switch (format) {
  case MovieFormat::Mp4: return "mp4";
  case MovieFormat::Webm: return "webm";
  case MovieFormat::Mpeg2: break;
  }
  return "mpeg2";
}

std::string movieFileName(const std::string& mpgName, MovieFormat format)
{
  const std::string::size_type dot = mpgName.rfind('.');
  const std::string::size_type slash = mpgName.find_last_of("/\\");
  // A dot counts only after the last slash: "a.b/part" has them at 1 and 3, so the whole name
  // stays and gains the extension.
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return (hasExtension ? mpgName.substr(0, dot) : mpgName) + movieExtension(format);
}

MovieFormat parseMovieFormat(const std::string& name)
{
  // The match is exact and case-sensitive; a format absent from this list is rejected even if
  // movieFormatName knows it.
  for (MovieFormat f : {MovieFormat::Mpeg2, MovieFormat::Mp4, MovieFormat::Webm}) {
    if (name == movieFormatName(f)) {
      return f;
    }
  }
  throw std::invalid_argument("unknown movie format '" + name + "' (expected mpeg2, mp4 or webm)");
}
