// What TestSupport.h declares that neither draws nor reads pictures: the
// directories, files and programs of a test. The tests of reading files
// link these alone.
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace testing_support {

std::string demoDataDir()
{
  return ONDALUME_TEST_DATA;
}

std::string freshDirectory(const std::string& name)
{
  const fs::path dir = fs::path(ONDALUME_TEST_WORK) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

namespace {

void snapshotInto(const fs::path& dir, const std::string& prefix, std::map<std::string, std::string>& files)
{
  for (const auto& entry : fs::directory_iterator(dir)) {
    const fs::file_status status = fs::symlink_status(entry.path());
    const std::string name = prefix + entry.path().filename().string();
    if (fs::is_symlink(status))
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (fs::is_regular_file(status))
      files[name] = bytesOf(entry.path().string());
    else if (fs::is_directory(status))
      snapshotInto(entry.path(), name + "/", files);
    else
      files[name] = "kind " + std::to_string(int(status.type()));
  }
}

} // namespace

std::map<std::string, std::string> snapshotOf(const std::string& dir)
{
  std::map<std::string, std::string> files;
  snapshotInto(dir, "", files);
  return files;
}

std::string bytesOf(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> filesIn(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename() != ".ondalume-manifest")
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string edited(std::string text, const TextEdits& edits)
{
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
      text.replace(at, from.size(), to);
  }
  return text;
}

bool contains(const std::string& text, const std::string& part)
{
  return text.find(part) != std::string::npos;
}

std::vector<std::string> partialFilesIn(const std::string& dir)
{
  std::vector<std::string> found;
  for (const std::string& name : filesIn(dir))
    if (contains(name, ".partial"))
      found.push_back(name);
  return found;
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit,
               std::chrono::microseconds interval)
{
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(interval);
  }
  return true;
}

bool processEnded(pid_t pid)
{
  // "pid (comm) S ...": the state follows the last parenthesis.
  const std::string stat = bytesOf("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] == 'Z' || stat[close + 2] == 'X';
}

std::string ondalumeProgram()
{
  return ONDALUME_PROGRAM;
}

RunResult run(const std::vector<std::string>& argv)
{
  return runChild(argv);
}

MovieInfo probeMovie(const std::string& path)
{
  const RunResult r = run({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "format=format_name:stream=codec_name,width,height,nb_read_frames", "-of", "default=noprint_wrappers=1",
                           path});
  MovieInfo info;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    const auto eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "format_name")
      info.container = value;
    else if (key == "codec_name")
      info.codec = value;
    else if (key == "width")
      info.width = std::stoi(value);
    else if (key == "height")
      info.height = std::stoi(value);
    else if (key == "nb_read_frames")
      info.frames = std::stoi(value);
  }
  return info;
}

} // namespace testing_support
