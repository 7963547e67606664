#include "InputCheck.h"

#include "Grid.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkLogger.h>
#include <vtkNew.h>
#include <vtkOutputWindow.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

namespace {
struct stat statOrThrow(const std::string& path)
{
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    throw InputError(path + ": cannot open: " + std::strerror(errno));
  if (!S_ISREG(info.st_mode))
    throw InputError(path + ": not a regular file");
  return info;
}

// The legacy reader trusts the counts in the file: it allocates for them
// and loops over them before it notices that the data is short, so a
// damaged count makes it exhaust memory or run for minutes. Every value
// takes at least one byte (two in ASCII, with its separator), which bounds
// each count by the size of the file.
void checkBorderCounts(const std::string& path, long long fileBytes)
{
  std::ifstream in(path, std::ios::binary);
  std::string line;
  long long bytesPerValue = 1;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    std::string keyword;
    words >> keyword;
    if (keyword == "ASCII")
      bytesPerValue = 2;
    // How many counts follow the keyword, and values per unit of the count.
    int counts = 0;
    long long valuesPerUnit = 1;
    if (keyword == "POINTS")
      counts = 1, valuesPerUnit = 3;
    else if (keyword == "VERTICES" || keyword == "LINES" || keyword == "POLYGONS" || keyword == "TRIANGLE_STRIPS")
      counts = 2; // cells, then the length of their list
    else if (keyword == "POINT_DATA" || keyword == "CELL_DATA")
      counts = 1;
    for (int c = 0; c < counts; ++c) {
      std::string word;
      words >> word;
      char* end = nullptr;
      errno = 0;
      const long long count = std::strtoll(word.c_str(), &end, 10);
      if (word.empty() || *end || errno || count < 0 || count > fileBytes / (valuesPerUnit * bytesPerValue))
        throw InputError(path + ": line " + std::to_string(number) + ": count '" + word + "' of " + keyword +
                         " does not fit a file of " + std::to_string(fileBytes) + " bytes");
    }
  }
}

// Reads the border once and turns the reader's errors and warnings, its
// own and those it reports without naming itself, into one message naming
// the file; nothing of it reaches the console meanwhile.
void readBorder(const std::string& path)
{
  std::string problems;
  vtkNew<vtkCallbackCommand> collect;
  collect->SetClientData(&problems);
  collect->SetCallback([](vtkObject*, unsigned long, void* clientData, void* callData) {
    auto& text = *static_cast<std::string*>(clientData);
    std::string message = callData ? static_cast<const char*>(callData) : "unknown error";
    // Drop the source position and the object's address VTK puts first.
    const auto firstLineEnd = message.find('\n');
    if (firstLineEnd != std::string::npos && message.find(": In ") < firstLineEnd)
      message = message.substr(firstLineEnd + 1);
    const auto address = message.find("): ");
    if (message.rfind("vtk", 0) == 0 && address != std::string::npos)
      message = message.substr(address + 3);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' '))
      message.pop_back();
    if (!message.empty() && text.find(message) == std::string::npos)
      text += (text.empty() ? "" : "; ") + message;
  });

  vtkOutputWindow* console = vtkOutputWindow::GetInstance();
  const int consoleMode = console->GetDisplayMode();
  const auto loggerVerbosity = vtkLogger::GetCurrentVerbosityCutoff();
  console->SetDisplayModeToNever();
  vtkLogger::SetStderrVerbosity(vtkLogger::VERBOSITY_OFF);
  const unsigned long consoleErrors = console->AddObserver(vtkCommand::ErrorEvent, collect);
  const unsigned long consoleWarnings = console->AddObserver(vtkCommand::WarningEvent, collect);

  vtkNew<vtkPolyDataReader> reader;
  reader->AddObserver(vtkCommand::ErrorEvent, collect);
  reader->AddObserver(vtkCommand::WarningEvent, collect);
  reader->SetFileName(path.c_str());
  reader->Update();

  console->RemoveObserver(consoleErrors);
  console->RemoveObserver(consoleWarnings);
  vtkLogger::SetStderrVerbosity(loggerVerbosity);
  console->SetDisplayMode(consoleMode);

  vtkPolyData* border = reader->GetOutput();
  if (problems.empty() && (!border || border->GetNumberOfPoints() == 0 || border->GetNumberOfCells() == 0))
    problems = "no border lines in it";
  if (!problems.empty())
    throw InputError(path + ": not a readable border: " + problems);
}
}

void checkVolumeFile(const std::string& path)
{
  const struct stat info = statOrThrow(path);
  if (info.st_size != volumeFileBytes)
    throw InputError(path + ": " + std::to_string(info.st_size) + " bytes, expected " +
                     std::to_string(volumeFileBytes) +
                     " (750 x 375 x 100 big-endian floats)");
}

void checkBorderFile(const std::string& path)
{
  const struct stat info = statOrThrow(path);
  std::ifstream in(path, std::ios::binary);
  std::string header;
  std::getline(in, header);
  if (header.rfind("# vtk DataFile Version", 0) != 0)
    throw InputError(path + ": not a legacy VTK file (no \"# vtk DataFile Version\" header)");
  checkBorderCounts(path, info.st_size);
  readBorder(path);
}
