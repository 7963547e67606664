// What a worker tells the process that shares out the work, one line per
// event, the fields separated by tabs:
//   begin LABEL MOVIE       a movie was started
//   partial LABEL MOVIE PATH  the movie is being written to the temporary
//                           file PATH (sent with its first frame)
//   frame                   a frame was written
//   end LABEL MOVIE         the movie is complete
//   fail LABEL MOVIE MESSAGE  the movie failed, and why
//   error MESSAGE           the worker failed outside any movie, and why
//   warning LABEL MESSAGE   odd input that did not stop the movie
// LABEL is the job's data directory, empty without a batch. Forked workers
// write the lines to a pipe, MPI ranks send each as a message. The fields
// are escaped as TabFields.h writes them.
#pragma once

#include "TabFields.h"

#include <optional>
#include <string>

struct JobEvent {
  enum class Kind { Begin, Partial, Frame, End, Fail, Error, Warning };
  Kind kind = Kind::Frame;
  std::string label;   // begin, end, fail
  std::string movie;   // begin, end, fail
  std::string message; // fail, error, warning; partial: the temporary file
  bool operator==(const JobEvent& o) const
  {
    return kind == o.kind && label == o.label && movie == o.movie && message == o.message;
  }
};

std::string encodeEvent(const JobEvent& event);
// Nothing for a line that is no event (an unknown word, fields missing).
std::optional<JobEvent> parseEvent(const std::string& line);
