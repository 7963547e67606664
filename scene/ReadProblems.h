// What a reader met since it was last asked: its last read failure ("" when
// none) and its warnings, each naming the file. The recording takes them
// after each render: a failure stops it, warnings are shown.
#pragma once

#include <string>
#include <vector>

class ReadProblems {
public:
  std::string TakeFailure()
  {
    std::string failure;
    failure.swap(this->Failure);
    return failure;
  }
  std::vector<std::string> TakeWarnings()
  {
    std::vector<std::string> warnings;
    warnings.swap(this->Warnings);
    return warnings;
  }

protected:
  ~ReadProblems() = default;
  std::string Failure;
  std::vector<std::string> Warnings;
};
