// Holds each opening of a file in a directory, by any process, until this
// process lets it through (fanotify's permission events), so that a test
// can act while a program is at that point, however briefly the program
// would have stayed there. Watching needs the right to administer the
// system (CAP_SYS_ADMIN); without it nothing is held.
#pragma once

#include <chrono>
#include <functional>
#include <string>

class OpenGate {
public:
  explicit OpenGate(const std::string& directory);
  // Lets every opening held through.
  ~OpenGate();
  OpenGate(const OpenGate&) = delete;
  OpenGate& operator=(const OpenGate&) = delete;

  bool watching() const { return fd_ >= 0; }

  // Hands the path of each file being opened to isTheOne, then lets the
  // opening through, until isTheOne returns true (true), or keepWaiting
  // returns false or limit passes (false). The test acts inside isTheOne,
  // while that opening is held.
  bool letThroughUntil(const std::function<bool(const std::string& path)>& isTheOne,
                       const std::function<bool()>& keepWaiting,
                       std::chrono::milliseconds limit = std::chrono::seconds(60));

private:
  int fd_ = -1;
};
