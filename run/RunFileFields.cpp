#include "RunFileFields.h"

#include <cmath>

namespace {
bool isNumber(const toml::node& n)
{
  return n.is_integer() || n.is_floating_point();
}

double numberOf(const toml::node& n)
{
  return n.is_integer() ? double(n.as_integer()->get()) : n.as_floating_point()->get();
}
} // namespace

void failField(const RunDescription& run, const std::string& field, const std::string& problem, int line)
{
  if (line > 0)
    throw RunError(run.file + ":" + std::to_string(line) + ": " + field + ": " + problem);
  throw RunError(run.where(field) + ": " + problem);
}

void RunTable::fail(const std::string& key, const std::string& problem) const
{
  fields.fail(tableName + "." + key, problem);
}

void RunTable::number(const char* key, double& into) const
{
  const toml::node* n = node(key);
  if (!n)
    return;
  if (!isNumber(*n))
    fail(key, "expected a number");
  into = numberOf(*n);
  if (!std::isfinite(into))
    fail(key, "expected a finite number");
}

void RunTable::whole(const char* key, long long& into) const
{
  const toml::node* n = node(key);
  if (!n)
    return;
  if (!n->is_integer())
    fail(key, "expected a whole number");
  into = n->as_integer()->get();
}

void RunTable::text(const char* key, std::string& into) const
{
  const toml::node* n = node(key);
  if (!n)
    return;
  if (!n->is_string())
    fail(key, "expected a text in quotes");
  into = n->as_string()->get();
}

void RunTable::flag(const char* key, bool& into) const
{
  const toml::node* n = node(key);
  if (!n)
    return;
  if (!n->is_boolean())
    fail(key, "expected true or false");
  into = n->as_boolean()->get();
}

std::vector<double> RunTable::numbers(const char* key, size_t count, bool wholeOnly, const std::string& what) const
{
  const toml::node* n = node(key);
  if (!n)
    return {};
  const toml::array* a = n->as_array();
  if (!a || (count > 0 && a->size() != count) || a->empty())
    fail(key, "expected " + what);
  std::vector<double> values;
  for (const toml::node& e : *a) {
    if (wholeOnly ? !e.is_integer() : !isNumber(e))
      fail(key, "expected " + what);
    values.push_back(numberOf(e));
    if (!std::isfinite(values.back()))
      fail(key, "expected " + what);
  }
  return values;
}

RunTable RunFileFields::table(const std::string& name, const std::vector<std::string>& known)
{
  const toml::node* node = root.get(name);
  if (!node)
    return RunTable(*this, name, nullptr);
  const int line = int(node->source().begin.line);
  if (!node->is_table())
    fail(name, "expected a table ([" + name + "])", line);
  run.lines[name] = line;
  return tableOf(name, *node->as_table(), known);
}

RunTable RunFileFields::tableOf(const std::string& name, const toml::table& t, const std::vector<std::string>& known)
{
  if (!run.lines.count(name))
    run.lines[name] = int(t.source().begin.line);
  for (auto&& [key, value] : t) {
    bool ok = false;
    for (const std::string& k : known)
      ok = ok || key.str() == k;
    if (!ok) {
      std::string list;
      for (const std::string& k : known)
        list += (list.empty() ? "" : ", ") + k;
      fail(name + "." + std::string(key.str()), "unknown key (known in [" + name + "]: " + list + ")",
           int(key.source().begin.line));
    }
    run.lines[name + "." + std::string(key.str())] = int(value.source().begin.line);
  }
  return RunTable(*this, name, &t);
}

void RunFileFields::bound(const std::string& field, size_t length, const char* unit, size_t most,
                          const std::string& what, const std::string& why) const
{
  if (length > most)
    fail(field, std::to_string(length) + " " + unit + ": " + what + " holds at most " + std::to_string(most) + why);
}

void RunFileFields::boundName(const std::string& field, const std::string& name) const
{
  bound(field, name.size(), "bytes", maximumFileNameBytes, "a file name");
}
