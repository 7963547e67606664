#include "RunSummary.h"
#include "ShownText.h"

#include <cstdio>
#include <filesystem>

RunSummary::Directory& RunSummary::of(const std::string& output)
{
  const std::string key = output.empty() ? "." : output;
  const auto found = directories.find(key);
  if (found != directories.end())
    return found->second;
  order.push_back(key);
  return directories[key];
}

void RunSummary::movieWritten(const std::string& output)
{
  ++of(output).movies;
}

void RunSummary::written(const std::string& output, const std::string& what)
{
  of(output).written.push_back(what);
}

std::string RunSummary::shownDirectory(const std::string& output)
{
  return output.empty() || output == "." ? std::filesystem::current_path().string() : output;
}

std::vector<std::string> RunSummary::lines() const
{
  std::vector<std::string> text;
  for (const std::string& key : order) {
    const Directory& d = directories.at(key);
    std::string line = std::to_string(d.movies) + (d.movies == 1 ? " movie in " : " movies in ") + shownDirectory(key);
    for (const std::string& what : d.written)
      line += "; " + what;
    text.push_back(line);
  }
  return text;
}

void RunSummary::print() const
{
  for (const std::string& line : lines())
    std::printf("%s\n", shownText(line).c_str());
  std::fflush(stdout);
}
