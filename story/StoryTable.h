// One table of a story file as it is read: its keys checked against those
// it may hold, each value checked for its type, and every refusal worded
// "FILE:LINE: field: problem" with the field's path in the story
// ("shots[2].camera[1].azimuth", counted from 0).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>

#include <toml++/toml.h>

class StoryTable {
public:
  // name: the table's path ("" the file's top); line: where it starts.
  StoryTable(const std::string& file, std::string name, const toml::table& table, int line);

  // Refuses a key not among known, naming those known.
  void knownKeys(std::initializer_list<const char*> known) const;

  bool given(const char* key) const { return values->get(key) != nullptr; }
  const toml::node* node(const char* key) const { return values->get(key); }
  // The path of a key of this table.
  std::string field(const std::string& key) const { return name.empty() ? key : name + "." + key; }
  const std::string& path() const { return name; }
  // The line of a key's value, or the table's own when it is not given.
  int lineOf(const char* key) const;
  int line() const { return start; }

  // The value of a key, none when it is not given; a value of another type
  // is refused.
  std::optional<double> number(const char* key) const; // finite
  std::optional<long long> whole(const char* key) const;
  std::optional<std::string> text(const char* key) const;
  std::optional<bool> flag(const char* key) const;
  // A table (inline or not) of a key, its path name.key.
  std::optional<StoryTable> table(const char* key) const;
  const toml::array* array(const char* key, const char* expected) const;

  // Refuses this table's key (at its line, or the table's).
  [[noreturn]] void fail(const char* key, const std::string& problem) const;
  // Refuses the table itself, or any field at a line.
  [[noreturn]] void failTable(const std::string& problem) const;
  [[noreturn]] void failAt(const std::string& field, int line, const std::string& problem) const;

  const std::string& fileName() const { return file; }

private:
  std::string file;
  std::string name;
  const toml::table* values;
  int start;
};

// A node's line, as toml++ counts them (from 1).
inline int lineOfNode(const toml::node& n)
{
  return int(n.source().begin.line);
}
