/*
 * Looks texts up by id and cuts prompts out of them.
 */
#include "StringTable.h"

QString StringTable::text(int id) const
{
  auto it = texts_.find(id);
  return it == texts_.end() ? QString() : it->second;
}

QString StringTable::prompt(int id) const
{
  // A text without a newline is its own prompt.
  return text(id).section('\n', 0, 0);
}
