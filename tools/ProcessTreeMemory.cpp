#include "ProcessTreeMemory.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every process's parent, from /proc/PID/stat (the field after the name,
// which may itself hold blanks and parentheses, then the state).
std::map<pid_t, pid_t> parents()
{
  std::map<pid_t, pid_t> parent;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos)
      continue;
    std::ifstream in(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const size_t end = text.rfind(')');
    if (end == std::string::npos)
      continue;
    std::istringstream fields(text.substr(end + 1));
    char state = 0;
    long long ppid = 0;
    if (fields >> state >> ppid)
      parent[pid_t(std::atoll(name.c_str()))] = pid_t(ppid);
  }
  return parent;
}

long long pssBytes(pid_t pid)
{
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Pss:", 0) == 0)
      return std::atoll(line.c_str() + 4) * 1024;
  return 0;
}

long long treeBytes(pid_t root)
{
  const std::map<pid_t, pid_t> parent = parents();
  long long bytes = 0;
  for (const auto& [pid, ppid] : parent) {
    // Under root: some ancestor is root.
    pid_t up = pid;
    for (int depth = 0; depth < 64 && up != root && up > 1; ++depth) {
      const auto found = parent.find(up);
      up = found == parent.end() ? 0 : found->second;
    }
    if (up == root)
      bytes += pssBytes(pid);
  }
  return bytes;
}

} // namespace

ProcessTreeMemory::ProcessTreeMemory(pid_t root) : root(root)
{
  sampler = std::thread([this] {
    while (running) {
      const long long now = treeBytes(this->root);
      if (now > peak)
        peak = now;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
}

ProcessTreeMemory::~ProcessTreeMemory()
{
  stop();
}

long long ProcessTreeMemory::stop()
{
  running = false;
  if (sampler.joinable())
    sampler.join();
  return peak;
}
