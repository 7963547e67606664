// The fields of a parsed run file, read into a run table by table: each
// checked for its type, every key of a table known, and the line of each
// field kept (RunDescription::lines) for the messages.
#pragma once

#include "RunDescription.h"

#include <string>
#include <vector>

#include <toml++/toml.h>

// Refuses a field of the run's file: RunError "FILE:LINE: field: problem",
// the line the field's own (or line, when given; none when unknown). Every
// message refusing a run file's field, read or described, is made here.
[[noreturn]] void failField(const RunDescription& run, const std::string& field, const std::string& problem,
                            int line = 0);

class RunFileFields;

// One table of the run file, or its absence: a key it does not give leaves
// the value read into as it is.
class RunTable {
public:
  RunTable(RunFileFields& fields, std::string name, const toml::table* table)
    : fields(fields), tableName(std::move(name)), table(table)
  {
  }
  const std::string& name() const { return tableName; }
  const toml::node* node(const char* key) const { return table ? table->get(key) : nullptr; }
  bool given(const char* key) const { return node(key) != nullptr; }

  void number(const char* key, double& into) const;  // finite
  void whole(const char* key, long long& into) const;
  void text(const char* key, std::string& into) const;
  void flag(const char* key, bool& into) const;
  // An array of count numbers (count 0: any length, at least one); none
  // when the key is not given.
  std::vector<double> numbers(const char* key, size_t count, bool wholeOnly, const std::string& what) const;
  // Refuses the key "table.key" (its line) with the problem.
  [[noreturn]] void fail(const std::string& key, const std::string& problem) const;

private:
  RunFileFields& fields;
  std::string tableName;
  const toml::table* table;
};

class RunFileFields {
public:
  RunFileFields(RunDescription& run, const toml::table& root) : run(run), root(root) {}

  // The table of that name (absent when the file has none); its keys must
  // be among known.
  RunTable table(const std::string& name, const std::vector<std::string>& known);
  // One table t of an array of tables, named name ("sections[2]") in messages.
  RunTable tableOf(const std::string& name, const toml::table& t, const std::vector<std::string>& known);

  [[noreturn]] void fail(const std::string& field, const std::string& problem, int line = 0) const
  {
    failField(run, field, problem, line);
  }
  // Refuses a text longer than most, its length counted in unit:
  // "20000 characters: a title holds at most 200".
  void bound(const std::string& field, size_t length, const char* unit, size_t most, const std::string& what,
             const std::string& why = "") const;
  // A file name or pattern: as long as the system takes (in bytes).
  void boundName(const std::string& field, const std::string& name) const;

  RunDescription& run;
  const toml::table& root;
};
