#include "StoryTable.h"

#include "StoryError.h"

#include <cmath>

StoryTable::StoryTable(const std::string& file, std::string name, const toml::table& table, int line)
  : file(file), name(std::move(name)), values(&table), start(line)
{
}

void StoryTable::knownKeys(std::initializer_list<const char*> known) const
{
  for (auto&& [key, value] : *values) {
    bool ok = false;
    for (const char* k : known)
      ok = ok || key.str() == k;
    if (ok)
      continue;
    std::string list;
    for (const char* k : known)
      list += std::string(list.empty() ? "" : ", ") + k;
    failAt(field(std::string(key.str())), int(key.source().begin.line),
           "unknown key (known" + (name.empty() ? std::string() : " in " + name) + ": " + list + ")");
  }
}

int StoryTable::lineOf(const char* key) const
{
  const toml::node* n = node(key);
  return n ? lineOfNode(*n) : start;
}

std::optional<double> StoryTable::number(const char* key) const
{
  const toml::node* n = node(key);
  if (!n)
    return std::nullopt;
  if (!n->is_integer() && !n->is_floating_point())
    fail(key, "expected a number");
  const double value = n->is_integer() ? double(n->as_integer()->get()) : n->as_floating_point()->get();
  if (!std::isfinite(value))
    fail(key, "expected a finite number");
  return value;
}

std::optional<long long> StoryTable::whole(const char* key) const
{
  const toml::node* n = node(key);
  if (!n)
    return std::nullopt;
  if (!n->is_integer())
    fail(key, "expected a whole number");
  return n->as_integer()->get();
}

std::optional<std::string> StoryTable::text(const char* key) const
{
  const toml::node* n = node(key);
  if (!n)
    return std::nullopt;
  if (!n->is_string())
    fail(key, "expected a text in quotes");
  return n->as_string()->get();
}

std::optional<bool> StoryTable::flag(const char* key) const
{
  const toml::node* n = node(key);
  if (!n)
    return std::nullopt;
  if (!n->is_boolean())
    fail(key, "expected true or false");
  return n->as_boolean()->get();
}

std::optional<StoryTable> StoryTable::table(const char* key) const
{
  const toml::node* n = node(key);
  if (!n)
    return std::nullopt;
  if (!n->is_table())
    fail(key, "expected a table: " + std::string(key) + " = { ... }");
  return StoryTable(file, field(key), *n->as_table(), lineOfNode(*n));
}

const toml::array* StoryTable::array(const char* key, const char* expected) const
{
  const toml::node* n = node(key);
  if (!n)
    return nullptr;
  if (!n->is_array())
    fail(key, std::string("expected ") + expected);
  return n->as_array();
}

void StoryTable::fail(const char* key, const std::string& problem) const
{
  failAt(field(key), lineOf(key), problem);
}

void StoryTable::failTable(const std::string& problem) const
{
  failAt(name, start, problem);
}

void StoryTable::failAt(const std::string& field, int line, const std::string& problem) const
{
  throw StoryError(file + ":" + std::to_string(line) + ": " + field + ": " + problem);
}
