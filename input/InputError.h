// An input file that is missing or not what it must be.
#pragma once

#include <stdexcept>

// The message names the file and the problem.
class InputError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};
