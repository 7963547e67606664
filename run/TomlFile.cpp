#include "TomlFile.h"

#include "InputFile.h"
#include "RunDescription.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Where the string that opens at text[at] ends: just past its closing
// quotes, or at the end of its line when a one-line string is not closed
// (the parser then tells what is wrong). Counts the lines it passes.
size_t pastString(const std::string& text, size_t at, int& line)
{
  const char quote = text[at];
  const bool escapes = quote == '"';
  const bool multiline = text.compare(at, 3, std::string(3, quote)) == 0;
  size_t i = at + (multiline ? 3 : 1);
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      if (!multiline)
        return i;
      ++line;
    } else if (escapes && c == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
      ++i;
    } else if (c == quote && !multiline) {
      return i + 1;
    } else if (c == quote && text.compare(i, 3, std::string(3, quote)) == 0) {
      // Up to two more quotes belong to the string: """a"""" is 'a"'.
      i += 3;
      for (int more = 0; more < 2 && i < text.size() && text[i] == quote; ++more)
        ++i;
      return i;
    }
    ++i;
  }
  return i;
}

} // namespace

// Refuses a dotted key or table name of more than maximumKeyParts parts
// before the parser sees it: it nests a table per part by recursion, and
// some tens of thousands of parts overflow the stack. Strings and comments
// are passed over. Between two of "=,[]{}" or line ends a value holds one
// dot at most (1.5, a time's fraction of a second), so more dots than a
// key may hold are refused wherever they are.
void checkKeyParts(const std::string& text, const std::string& file, const std::string& kind)
{
  int line = 1;
  int dots = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      i = pastString(text, i, line);
      continue;
    }
    if (c == '#') {
      i = std::min(text.find('\n', i), text.size());
      continue;
    }
    if (c == '\n') {
      ++line;
      dots = 0;
    } else if (c == '.') {
      if (++dots >= maximumKeyParts)
        throw RunError(file + ":" + std::to_string(line) + ": a dotted key or table name of more than " +
                       std::to_string(maximumKeyParts) + " parts: not a " + kind);
    } else if (std::string_view("=,[]{}").find(c) != std::string_view::npos) {
      dots = 0;
    }
    ++i;
  }
}

// Only a regular file is read, and no more of it than a run file may
// hold: a FIFO cannot hang the open (O_NONBLOCK), and
// a device such as /dev/zero is refused before a byte is read.
std::string readTomlFile(const std::string& file, const std::string& kind)
{
  const InputFile input(file);
  if (!input.isOpen()) {
    const int error = input.openError();
    struct stat link;
    if (error == ENOENT && ::lstat(file.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      throw RunError(file + ": a symbolic link to nothing");
    throw RunError(file + ": cannot open the " + kind + ": " + std::strerror(error));
  }
  const int fd = input.fd();
  if (!input.isRegular())
    throw RunError(file + ": " + input.kind() + ", not a " + kind);
  const std::string tooBig = file + ": more than 16 MiB (" + std::to_string(maximumRunFileBytes) +
                             " bytes): not a " + kind;
  if (input.size() > maximumRunFileBytes)
    throw RunError(tooBig);
  // The file may grow while it is read: never more than the limit and a byte.
  std::string text;
  char chunk[65536];
  while (text.size() <= size_t(maximumRunFileBytes)) {
    const size_t want = std::min(sizeof chunk, size_t(maximumRunFileBytes) + 1 - text.size());
    const ssize_t got = ::read(fd, chunk, want);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      throw RunError(file + ": cannot read the " + kind + ": " + std::strerror(errno));
    if (got == 0)
      return text;
    text.append(chunk, size_t(got));
  }
  throw RunError(tooBig);
}

