#include "RunFile.h"

#include "FilesDescribe.h"
#include "RunSections.h"
#include "TomlFile.h"

#include <cerrno>

#include <sys/stat.h>
#include <toml++/toml.h>

RunDescription parseRun(const std::string& text, const std::string& file, const std::string& dataDirectory)
{
  RunDescription run = defaultRun(dataDirectory);
  run.file = file;
  checkKeyParts(text, file, "run file");
  toml::table root;
  try {
    root = toml::parse(text, file);
  } catch (const toml::parse_error& e) {
    throw RunError(file + ":" + std::to_string(e.source().begin.line) + ": " + std::string(e.description()));
  }
  readRunSections(run, root);
  return run;
}

RunDescription loadRun(const std::string& dataDirectory, const std::string& runFile)
{
  RunDescription run = loadRunFile(dataDirectory, runFile);
  describeFromFiles(run);
  return run;
}

RunDescription loadRunFile(const std::string& dataDirectory, const std::string& runFile)
{
  std::string file = runFile;
  if (file.empty()) {
    // No run.toml means the defaults; one that is there, even a symbolic
    // link to nothing, must be read.
    file = dataDirectory + "/" + runFileName;
    struct stat link;
    if (::lstat(file.c_str(), &link) != 0 && (errno == ENOENT || errno == ENOTDIR))
      return defaultRun(dataDirectory);
  }
  return parseRun(readTomlFile(file, "run file"), file, dataDirectory);
}
